// The hint bubble: where it goes, how wide it gets, its fade, its window and
// a picture of it.

#include "hint/BubblePlacement.h"
#include "hint/HintBubbleView.h"
#include "hint/HintPanel.h"
#include "hint/HintPresenter.h"
#include "platform/fake/FakePlatform.h"
#include "ui/KeyComboView.h"

#include "support/Artifacts.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QWindow>
#include <QScreen>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

Hint hint(const QString& keys, const QString& text, std::optional<QString> app = std::nullopt) {
    Hint h;
    h.keys = keys;
    h.text = text;
    h.appName = std::move(app);
    h.key = QStringLiteral("rule|test");
    return h;
}

TEST(BubblePlacement, FollowsThePointerAndFlipsAtTheEdges) {
    struct Case {
        const char* name;
        QSizeF size;
        QPointF cursor;
        QRectF visible;
        QPointF origin;
    };
    const QRectF frame(0, 0, 1000, 800);
    const QList<Case> cases{
        {"below right of the pointer", {200, 100}, {100, 400}, frame, {84, 316}},
        {"flips left at the right edge", {200, 100}, {950, 400}, frame, {766, 316}},
        {"flips above at the bottom edge", {200, 100}, {100, 50}, frame, {84, 34}},
        {"above the visible frame: clamped to its top, clear of it", {200, 100}, {100, 830}, frame, {84, 724}},
        {"just below the top: stands", {200, 100}, {100, 790}, frame, {84, 706}},
        {"wider than the frame: the upper clamp wins", {1200, 100}, {100, 400}, frame, {-176, 316}},
        // The card's right edge ends exactly where the gap begins: no flip;
        // a pixel further would touch the edge's gap, so it flips.
        {"right edge exactly at the gap", {200, 100}, {840, 400}, frame, {824, 316}},
        {"right edge into the gap", {200, 100}, {841, 400}, frame, {657, 316}},
        // Self-test geometry: a 200 x 50 card in a 264 x 114 window.
        {"start", {264, 114}, {500, 400}, frame, {484, 302}},
        {"right flip", {264, 114}, {950, 400}, frame, {702, 302}},
        {"bottom flip", {264, 114}, {500, 20}, frame, {484, 4}},
        {"second monitor", {264, 114}, {1790, 590}, QRectF(1000, 0, 800, 600), {1542, 492}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BubblePlacement::origin(c.size, c.cursor, c.visible, 32), c.origin) << c.name;
    }
}

TEST(BubblePlacement, ConvertsFromAndToTopLeftCoordinatesOnTheScreenUnderThePointer) {
    // A 1000 x 800 primary screen with a 25-point panel on top, and a second
    // screen to its right, 600 high, aligned at the top.
    const QList<BubblePlacement::Screen> screens{
        {QRectF(0, 0, 1000, 800), QRectF(0, 25, 1000, 775)},
        {QRectF(1000, 0, 800, 600), QRectF(1000, 0, 800, 600)},
    };
    struct Case {
        const char* name;
        QPointF point;
        QPointF topLeft;
    };
    const QList<Case> cases{
        // Card 16 right of and 16 below the pointer.
        {"primary", {100, 400}, {84, 384}},
        // Near the bottom of the second screen the card goes above the pointer.
        {"second screen, near its bottom", {1500, 590}, {1484, 506}},
        // Under the panel: clamped below the visible frame's top, clear of it.
        {"on the top panel", {100, 5}, {84, 1}},
        // On no screen: the primary one.
        {"on no screen", {1500, 700}, {824, 684}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BubblePlacement::originFor({200, 100}, c.point, screens, 32), c.topLeft) << c.name;
    }
    EXPECT_EQ(BubblePlacement::originFor({200, 100}, {5, 5}, {}, 32), QPointF(-11, -79)) << "no screen at all";
}

// The card (200 x 50 in a 264 x 114 window) keeps off the areas it is given:
// another corner of the pointer first, then beside the areas, never off the
// screen; where nothing fits it stays.
TEST(BubblePlacement, KeepsTheCardClearOfTheAreasGiven) {
    const QRectF visible(0, 0, 1000, 800);
    const QSizeF size(264, 114);
    const QPointF pointer(500, 400);
    const QPointF usual(484, 384);  // card at 516,416: right of and below the pointer
    struct Case {
        const char* name;
        QList<QRectF> areas;
        QPointF origin;
    };
    const QList<Case> cases{
        {"nothing to keep clear of", {}, usual},
        {"an area the card misses", {QRectF(0, 0, 100, 100)}, usual},
        {"a key cap under the usual place: left of the pointer", {QRectF(510, 410, 100, 100)}, {252, 384}},
        {"a key cap left and right: above the pointer", {QRectF(510, 410, 100, 100), QRectF(260, 410, 100, 100)},
         {484, 302}},
        {"a wide pill under the pointer: below it", {QRectF(300, 380, 400, 80)}, {484, 436}},
        {"the whole screen: nowhere better, it stays", {visible}, usual},
    };
    for (const Case& c : cases) {
        const QPointF got = BubblePlacement::clearOf(usual, size, pointer, visible, 32, c.areas);
        EXPECT_EQ(got, c.origin) << c.name;
        if (got != usual) {
            const QRectF card(got + QPointF(32, 32), QSizeF(200, 50));
            for (const QRectF& area : c.areas) EXPECT_FALSE(card.intersects(area)) << c.name;
            EXPECT_TRUE(visible.contains(card)) << c.name;
        }
    }
}

TEST(HintBubbleView, CardWithCapsTextAndApplication) {
    HintBubbleView view;
    view.setHint(hint(QStringLiteral("⇧ ⌘ N"), QStringLiteral("New folder"), QStringLiteral("Files")));
    const QSize size = view.sizeHint();
    EXPECT_EQ(view.cardRect().topLeft(), QPointF(32, 32));
    EXPECT_EQ(size.width(), qRound(view.cardRect().width()) + 64);
    EXPECT_EQ(size.height(), qRound(view.cardRect().height()) + 64);
    EXPECT_EQ(view.shownText(), QStringLiteral("New folder"));
    EXPECT_EQ(view.shownAppName(), QStringLiteral("Files"));
    view.resize(size);
    const QImage image = view.grab().toImage();
    const QString path = test::saveArtifact(image, QStringLiteral("hint-bubble"));
    EXPECT_FALSE(path.isEmpty());
    // A see-through margin, a soft shadow under the card, a white card.
    const QRectF card = view.cardRect();
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
    const int below = image.pixelColor(qRound(card.center().x()), qRound(card.bottom()) + 6).alpha();
    EXPECT_GT(below, 0);
    EXPECT_LT(below, 64);
    EXPECT_EQ(image.pixelColor(qRound(card.right()) - 4, qRound(card.center().y())), QColor(Qt::white));

    HintBubbleView plain;
    plain.setHint(hint(QStringLiteral("Space"), QStringLiteral("Play or pause")));
    plain.resize(plain.sizeHint());
    test::saveArtifact(plain.grab().toImage(), QStringLiteral("hint-bubble-plain-key"));
}

// Packs and the bubble's hint keep their glyphs; the card names the keys as
// Linux does, and the longer names still fit the card.
TEST(HintBubbleView, KeysAndTextAreShownByTheirLinuxNames) {
    HintBubbleView view;
    const Hint saved = hint(QStringLiteral("⌃ S"), QStringLiteral("Save. ⌃⇧S saves a copy"), QStringLiteral("Editor"));
    view.setHint(saved);
    EXPECT_EQ(view.shownCaps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("S")}));
    EXPECT_EQ(view.shownText(), QStringLiteral("Save. Ctrl+Shift+S saves a copy"));
    EXPECT_EQ(view.hint().keys, saved.keys);
    EXPECT_EQ(view.hint().text, saved.text);

    // The widest combination: its caps and the text inside the capped card.
    HintBubbleView wide;
    wide.setHint(hint(QStringLiteral("⌃⌥⇧⌘ ⌫"), QStringLiteral("Delete everything to the start of the line")), 400);
    EXPECT_EQ(wide.shownCaps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"),
                                             QStringLiteral("Super"), QStringLiteral("Backspace")}));
    EXPECT_LE(wide.cardRect().width(), 400);
    const QSizeF caps = KeyComboPainter::size(wide.shownCaps(), false);
    EXPECT_LT(caps.width(), wide.cardRect().width());
    wide.resize(wide.sizeHint());
    test::saveArtifact(wide.grab().toImage(), QStringLiteral("hint-bubble-linux-keys"));
}

// The program's own news comes without keys: its text sits between equal
// paddings, with no room left for keys that are not there.
TEST(HintBubbleView, ABubbleWithoutKeysStartsItsTextAtThePadding) {
    HintBubbleView view;
    view.setHint(hint(QString(), QStringLiteral("Tipwell turned on accessibility"),
                      QStringLiteral("Restart apps that were already open")));
    view.resize(view.sizeHint());
    const QImage image = view.grab().toImage();
    test::saveArtifact(image, QStringLiteral("hint-bubble-news"));
    const QRect card = view.cardRect().toAlignedRect();
    int first = card.right();
    int last = card.left();
    // Inside the card, clear of its edge and its rounded corners: any opaque
    // pixel that is not white is text.
    for (int y = card.top() + 3; y < card.bottom() - 3; ++y) {
        for (int x = card.left() + 3; x < card.right() - 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && (c.red() < 200 || c.green() < 200 || c.blue() < 200)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    ASSERT_LT(first, last);
    const int left = first - card.left();
    const int right = card.right() - last;
    EXPECT_LE(left, 15);
    EXPECT_LE(std::abs(left - right), 3) << left << " " << right;
}

TEST(HintBubbleView, ALongTextIsElidedToTheWidthAllowed) {
    const QString longText = QString(QStringLiteral("Export the selection as a portable document ")).repeated(8);
    HintBubbleView view;
    view.setHint(hint(QStringLiteral("⌘ E"), longText, QStringLiteral("Editor")), 400);
    EXPECT_LE(view.cardRect().width(), 400);
    EXPECT_NE(view.shownText(), longText);
    EXPECT_TRUE(view.shownText().endsWith(QChar(0x2026))) << view.shownText().toStdString();

    // Markup from another program is shown as it is written.
    HintBubbleView markup;
    markup.setHint(hint(QStringLiteral("⌘ B"), QStringLiteral("<b>Bold</b>\nnext line")), 0);
    EXPECT_EQ(markup.shownText(), QStringLiteral("<b>Bold</b>\nnext line"));
    view.resize(view.sizeHint());
    test::saveArtifact(view.grab().toImage(), QStringLiteral("hint-bubble-capped"));
}

// A pack's hint text of a megabyte is cut before it is measured, at the end
// of a character, with or without a width to fit.
TEST(HintBubbleView, AHugeTextIsCutBeforeItIsLaidOut) {
    const QString accented = QStringLiteral("e\u0301");  // one character, two code units
    const QString huge = accented.repeated(600 * 1024);
    for (const double width : {0.0, 400.0}) {
        SCOPED_TRACE(width);
        HintBubbleView view;
        view.setHint(hint(QStringLiteral("⌘ E"), huge, huge), width);
        EXPECT_LE(view.shownText().size(), 1200);
        EXPECT_TRUE(view.shownText().endsWith(QChar(0x2026)));
        // Never half a character: the text before the ellipsis is whole ones.
        const QString kept = view.shownText().chopped(1);
        EXPECT_EQ(kept.size() % 2, 0);
        EXPECT_TRUE(kept.startsWith(accented));
        EXPECT_LE(view.accessibleName().size(), 1300);
        EXPECT_LE(view.accessibleDescription().size(), 1200);
        if (width > 0) {
            EXPECT_LE(view.cardRect().width(), width);
        }
    }
}

class Presenter : public ::testing::Test {
protected:
    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
};

TEST_F(Presenter, AShowDuringTheFadeKeepsTheNewBubble) {
    HintPresenter presenter;
    presenter.setFollowsCursor(false);
    presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 5);
    HintPanel* panel = presenter.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(presenter.opacity(), 1.0);

    presenter.hide();
    EXPECT_TRUE(presenter.isFading());
    QTest::qWait(HintPresenter::fadeMilliseconds / 2);
    presenter.show(hint(QStringLiteral("⌘ O"), QStringLiteral("Open")), QPointF(100, 100), 5);
    EXPECT_FALSE(presenter.isFading());
    EXPECT_EQ(presenter.opacity(), 1.0);
    QTest::qWait(HintPresenter::fadeMilliseconds * 2);
    EXPECT_TRUE(panel->isVisible()) << "the old fade does not take the new bubble";

    // Without a show in between the fade ends with the window gone.
    presenter.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 2000));
    EXPECT_EQ(presenter.opacity(), 0.0);
}

// Without a compositing manager a window's opacity shows nothing: the fade
// draws no frames, lasts as long, and ends with the window gone; a show
// during it still keeps the new bubble.
TEST_F(Presenter, WithoutCompositingTheFadeIsAWaitWithoutFrames) {
    HintPanel::setCompositingOverride(false);
    {
        HintPresenter presenter;
        presenter.setFollowsCursor(false);
        presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 5);
        HintPanel* panel = presenter.panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_FALSE(panel->isTranslucent());

        presenter.hide();
        EXPECT_TRUE(presenter.isFading());
        QTest::qWait(HintPresenter::fadeMilliseconds / 2);
        EXPECT_EQ(presenter.opacity(), 1.0) << "no frame drawn mid-fade";
        presenter.show(hint(QStringLiteral("⌘ O"), QStringLiteral("Open")), QPointF(100, 100), 5);
        EXPECT_FALSE(presenter.isFading());
        QTest::qWait(HintPresenter::fadeMilliseconds * 2);
        EXPECT_TRUE(panel->isVisible()) << "the old fade does not take the new bubble";

        QElapsedTimer took;
        took.start();
        presenter.hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 2000));
        EXPECT_GE(took.elapsed(), HintPresenter::fadeMilliseconds - 20) << "gone as late as a fade would end";
        EXPECT_EQ(presenter.opacity(), 0.0);
        EXPECT_FALSE(presenter.isFading());
    }
    HintPanel::setCompositingOverride(std::nullopt);
}

// News is a notification a screen reader speaks as it shows; a hint that
// follows in the same bubble is none.
TEST_F(Presenter, AnAnnouncedBubbleIsANotificationAndTheNextHintIsNot) {
    HintPresenter presenter;
    presenter.setFollowsCursor(false);
    const auto role = [&] {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(presenter.view());
        return made ? made->role() : QAccessible::NoRole;
    };
    const auto name = [&] {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(presenter.view());
        return made ? made->text(QAccessible::Name) : QString();
    };
    presenter.show(hint(QString(), QStringLiteral("Accessibility is on. Hints are ready.")), QPointF(100, 100), 5);
    presenter.announce();
    EXPECT_EQ(role(), QAccessible::Notification);
    EXPECT_EQ(name(), QStringLiteral("Accessibility is on. Hints are ready."));

    presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 5);
    EXPECT_NE(role(), QAccessible::Notification);
    EXPECT_EQ(name(), QStringLiteral("Super+S Save"));
    // Announced again, news again.
    presenter.announce();
    EXPECT_EQ(role(), QAccessible::Notification);
}

// Prepared ahead, the window is made but shows nothing until a hint comes,
// and then is the one that shows it; a bubble already made is left as it is.
TEST_F(Presenter, PreparingMakesTheWindowHiddenAndLeavesAShownBubbleAlone) {
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing);
        HintPanel::setCompositingOverride(compositing);
        {
            HintPresenter presenter;
            presenter.setFollowsCursor(false);
            presenter.prepare();
            HintPanel* panel = presenter.panel();
            ASSERT_NE(panel, nullptr);
            EXPECT_NE(panel->windowHandle(), nullptr) << "the native window is made";
            EXPECT_FALSE(panel->isVisible());
            EXPECT_EQ(panel->isTranslucent(), compositing);
            EXPECT_TRUE(presenter.view()->hint().text.isEmpty()) << "no sample hint left in the bubble";
            EXPECT_TRUE(presenter.view()->accessibleName().isEmpty());

            presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 5);
            EXPECT_EQ(presenter.panel(), panel);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(presenter.view()->shownText(), QStringLiteral("Save"));

            presenter.prepare();
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(presenter.view()->shownText(), QStringLiteral("Save"));
            EXPECT_FALSE(presenter.isFading());
        }
        {
            // A bubble shown before any preparation: preparing changes nothing.
            HintPresenter presenter;
            presenter.setFollowsCursor(false);
            presenter.show(hint(QStringLiteral("⌘ O"), QStringLiteral("Open")), QPointF(100, 100), 5);
            HintPanel* panel = presenter.panel();
            presenter.prepare();
            EXPECT_EQ(presenter.panel(), panel);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(presenter.view()->shownText(), QStringLiteral("Open"));
        }
    }
    HintPanel::setCompositingOverride(std::nullopt);
}

TEST_F(Presenter, HidesAfterItsSecondsAndOnlyTheLatestShowsHideCounts) {
    HintPresenter presenter;
    presenter.setFollowsCursor(false);
    presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 3);
    os.time.advance(2);
    presenter.show(hint(QStringLiteral("⌘ O"), QStringLiteral("Open")), QPointF(100, 100), 3);
    os.time.advance(1.5);  // the first show's hide would have been due
    EXPECT_FALSE(presenter.isFading());
    os.time.advance(1.5);
    EXPECT_TRUE(presenter.isFading());
}

TEST_F(Presenter, FollowsThePointerOnlyWhenAsked) {
    HintPresenter presenter;
    presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 3);
    EXPECT_TRUE(presenter.isFollowing());
    presenter.hide();
    EXPECT_FALSE(presenter.isFollowing());
    presenter.setFollowsCursor(false);
    presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 3);
    EXPECT_FALSE(presenter.isFollowing());
}

// A following bubble belongs to the element clicked: it ends at the next
// click and when the pointer leaves that element's window, and nothing ends a
// bubble it was not asked about.
TEST_F(Presenter, AFollowingBubbleEndsAtTheNextClickOrOutsideTheClickedWindow) {
    HintPresenter presenter;
    QCursor::setPos(100, 100);
    const Hint find = hint(QStringLiteral("⌃ F"), QStringLiteral("Find"));
    presenter.show(find, QPointF(100, 100), 30);
    ASSERT_TRUE(presenter.isFollowing());

    presenter.clickedElsewhere(QUuid::createUuid());
    EXPECT_TRUE(presenter.isFollowing()) << "another bubble's click";
    presenter.clickedElsewhere(find.id);
    EXPECT_FALSE(presenter.isFollowing());
    EXPECT_TRUE(presenter.isFading());

    // The pointer inside the window keeps it; leaving the window ends it.
    presenter.show(find, QPointF(100, 100), 30);
    presenter.setFollowArea(find.id, QRectF(50, 50, 200, 200));
    QTest::qWait(HintPresenter::followMilliseconds * 4);
    EXPECT_TRUE(presenter.isFollowing());
    QCursor::setPos(400, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !presenter.isFollowing(); }, 2000));
    EXPECT_TRUE(presenter.isFading());

    // A bubble that stays put is not ended by a click: it says what it says.
    presenter.setFollowsCursor(false);
    presenter.show(find, QPointF(100, 100), 30);
    presenter.clickedElsewhere(find.id);
    EXPECT_FALSE(presenter.isFading());
}

TEST_F(Presenter, TheWindowNeverTakesFocusOrInputAndTellsItsLevel) {
    QList<QPair<quint64, qint64>> levels;
    HintPanel::setLevelRegistry([&](quint64 id, qint64 level) { levels.append({id, level}); }, {});
    {
        HintPresenter presenter;
        presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 3);
        HintPanel* panel = presenter.panel();
        ASSERT_NE(panel, nullptr);
        const Qt::WindowFlags flags = panel->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::ToolTip);
        EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
        EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_FALSE(panel->isActiveWindow());
        ASSERT_EQ(levels.size(), 1);
        EXPECT_EQ(levels[0].first, static_cast<quint64>(panel->winId()));
        EXPECT_EQ(levels[0].second, os.windows.bubbleLevel());
    }
    HintPanel::setLevelRegistry({}, {});
}

// The window is made with one small icon, not the application's every size:
// converting and sending those is most of making the window.
TEST_F(Presenter, TheWindowCarriesOneSmallIconNotTheApplicationsEverySize) {
    const QIcon before = QGuiApplication::windowIcon();
    QIcon many;
    for (int size : {16, 32, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::red);
        many.addPixmap(pixmap);
    }
    QGuiApplication::setWindowIcon(many);
    {
        HintPresenter presenter;
        presenter.setFollowsCursor(false);
        presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save")), QPointF(100, 100), 3);
        ASSERT_NE(presenter.panel(), nullptr);
        const QWindow* window = presenter.panel()->windowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
    }
    QGuiApplication::setWindowIcon(before);
}

TEST_F(Presenter, TheCardIsNeverWiderThanTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    HintPresenter presenter;
    presenter.setFollowsCursor(false);
    presenter.show(hint(QStringLiteral("⌘ E"), QString(QStringLiteral("Very long words ")).repeated(200)),
                   QPointF(100, 100), 3);
    EXPECT_LE(presenter.view()->cardRect().width(), screen->availableGeometry().width());
    const QRect window = presenter.panel()->geometry();
    const QRectF card = presenter.view()->cardRect().translated(window.topLeft());
    EXPECT_GE(card.left(), screen->availableGeometry().left());
    EXPECT_LE(card.right(), screen->availableGeometry().right() + 1);
}

// Without a compositing manager the window is opaque and shaped like the
// card, so no black margin shows.
TEST_F(Presenter, WithoutCompositingTheWindowTakesTheCardsShape) {
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing);
        HintPanel::setCompositingOverride(compositing);
        HintPresenter presenter;
        presenter.setFollowsCursor(false);
        presenter.show(hint(QStringLiteral("⌘ S"), QStringLiteral("Save"), QStringLiteral("Editor")), QPointF(300, 300),
                       3);
        HintPanel* panel = presenter.panel();
        EXPECT_EQ(panel->isTranslucent(), compositing);
        EXPECT_EQ(panel->testAttribute(Qt::WA_TranslucentBackground), compositing);
        const QRect card = presenter.view()->cardRect().toAlignedRect();
        if (compositing) {
            EXPECT_TRUE(panel->mask().isEmpty());
        } else {
            EXPECT_TRUE(panel->mask().contains(card.center()));
            EXPECT_FALSE(panel->mask().contains(QPoint(2, 2)));
            EXPECT_FALSE(panel->mask().contains(card.topLeft())) << "rounded corners";
        }
        const QImage image = panel->grab().toImage();
        test::saveArtifact(image, compositing ? QStringLiteral("hint-bubble-window")
                                              : QStringLiteral("hint-bubble-window-no-compositor"));
    }
    HintPanel::setCompositingOverride(std::nullopt);
}

}  // namespace
}  // namespace tipwell
