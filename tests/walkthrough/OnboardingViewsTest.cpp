// The notch panel and the lesson card in every state a step shows: the texts
// on screen, what lights up or fills, nothing clipped, and a picture of each
// panel saved for a person to look at.

#include "WalkthroughFixture.h"

#include "support/Artifacts.h"
#include "ui/KeyComboView.h"
#include "ui/Theme.h"
#include "walkthrough/LessonBubble.h"
#include "walkthrough/LessonKeyCap.h"
#include "walkthrough/ModeTile.h"
#include "walkthrough/OnboardingCardView.h"
#include "walkthrough/OnboardingNotchView.h"

#include <QLayout>
#include <QPainter>

#include <functional>

namespace tipwell {
namespace {

using test::WalkthroughFixture;
using Step = OnboardingFlow::Step;

const QString permissionText = QStringLiteral(
    "Tipwell needs the desktop's accessibility on to read the name and shortcut of what you click. It can't see "
    "what you type, and it can't click for you.");
const QString welcomeText = QStringLiteral(
    "That trip took 1.8 seconds. Two keys take 0.2 seconds. Tipwell shows you the keys behind every click, right "
    "where you clicked.");
// Offscreen there is no system tray.
const QString closingText =
    QStringLiteral("Tipwell keeps running. Start it again to see its panel. Go click something.");
const QString practiceSubtitle = QStringLiteral(
    "Each time you press the keys instead of clicking, the hint fades. After five, it's gone for good.");
const QString relaxedTile = QStringLiteral("tile Relaxed: Fewer repeats. Only hints that save real time.");
const QString strictTile = QStringLiteral("tile Strict: Every hint, every time.");

// What a person reads on the view, in order: texts, button labels, key caps
// and mode tiles; a chosen tile is marked with a star.
QStringList visibleTexts(QWidget* root) {
    QStringList texts;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root)) continue;
        if (auto* text = dynamic_cast<BrandText*>(widget)) {
            texts << text->text();
        } else if (auto* tile = dynamic_cast<ModeTile*>(widget)) {
            texts << QStringLiteral("tile %1: %2%3").arg(tile->name(), tile->detail(),
                                                        tile->chosen() ? QStringLiteral(" *") : QString());
        } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
            if (!button->text().isEmpty()) texts << button->text();
        } else if (auto* keys = dynamic_cast<KeyComboView*>(widget)) {
            texts << QStringLiteral("keys ") + keys->caps().join(u' ');
        }
    }
    return texts;
}

// Every text has the room it needs at the width it was given.
void expectNothingClipped(QWidget* root) {
    for (BrandText* text : test::widgetsOf<BrandText>(root)) {
        if (!text->isVisibleTo(root)) continue;
        if (text->style().wrap) {
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        } else {
            EXPECT_GE(text->width(), text->sizeHint().width() * text->style().minimumScale)
                << text->text().toStdString();
            EXPECT_GE(text->height(), text->sizeHint().height()) << text->text().toStdString();
        }
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || dynamic_cast<ModeTile*>(button)) continue;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

// The panel as it stands on a plain desktop.
QImage onDesktop(GlassPanel& panel) {
    const QImage grab = panel.grab().toImage();
    QImage picture(grab.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x6b, 0x74, 0x82));
    QPainter painter(&picture);
    painter.drawImage(0, 0, grab);
    return picture;
}

int colourDistance(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
           std::abs(qBlue(pixel) - colour.blue());
}

class OnboardingViewsTest : public WalkthroughFixture {
protected:
    struct State {
        const char* name;
        const char* start;
        std::function<void(OnboardingController&, AppState&)> setUp;
        QStringList texts;
    };

    // Brings the walkthrough into the state, lets it settle, checks the texts
    // and saves the picture; answers the panel's view.
    QWidget* check(const State& state, GlassPanelKind kind) {
        SCOPED_TRACE(state.name);
        this->state.setTrusted(false);
        this->state.setStrict(false);
        this->state.setTeachShortcut(std::nullopt);
        this->state.setModeShortcut(std::nullopt);
        OnboardingController& c = shown(QString::fromLatin1(state.start));
        if (state.setUp) state.setUp(c, this->state);
        settle();
        GlassPanel* panel = panelOf(kind);
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(visibleTexts(panel->content()), state.texts);
        expectNothingClipped(panel->content());
        // The panel fits its content.
        EXPECT_EQ(panel->panelGeometry().height(), panel->fittingHeight());
        EXPECT_FALSE(test::saveArtifact(onDesktop(*panel), QStringLiteral("walkthrough-") +
                                                               QString::fromLatin1(state.name))
                         .isEmpty());
        return panel->content();
    }
};

TEST_F(OnboardingViewsTest, NotchPanelInEveryState) {
    const auto skipPermission = [](OnboardingController& c, AppState&) {
        c.skip();         // "Skip for now": tryIt
        c.skipLessons();  // "Skip": done
    };
    const std::vector<State> states = {
        {"welcome", "welcome", {},
         {QStringLiteral("Meet Tipwell"), QStringLiteral("Watch the pointer on your screen"), welcomeText,
          QStringLiteral("Offline. Never stores what you type."), QStringLiteral("Skip"), QStringLiteral("Show me")}},
        {"permission", "permission", {},
         {QStringLiteral("One permission"), permissionText, QStringLiteral("The button turns it on for your desktop."),
          QStringLiteral("Apps already open need a restart."), QStringLiteral("‹ Back"), QStringLiteral("Skip for now"),
          QStringLiteral("Turn on Accessibility")}},
        {"permission-trusted", "permission", [](OnboardingController&, AppState& s) { s.setTrusted(true); },
         {QStringLiteral("Allowed. Thank you"), QStringLiteral("Starting your first lesson…")}},
        {"done", "done", {},
         {QStringLiteral("You're all set"), QStringLiteral("Relaxed mode"), closingText, QStringLiteral("‹ Back"),
          QStringLiteral("Start clicking")}},
        {"done-notice-teach", "permission",
         [&](OnboardingController& c, AppState& s) {
             skipPermission(c, s);
             s.setStrict(true);
             s.setTeachShortcut(QStringLiteral("⌃ + ⌥ + ⌘ + T"));
         },
         {QStringLiteral("You're all set"), QStringLiteral("Strict mode"), closingText,
          QStringLiteral("Hints start once Accessibility is on."), QStringLiteral("Teach a shortcut for any button"),
          QStringLiteral("keys Ctrl Alt Super T"), QStringLiteral("‹ Back"), QStringLiteral("Start clicking")}},
        // Granted after it was skipped: no notice. The symbols written next
        // to each other give the same caps.
        {"done-granted-later", "permission",
         [&](OnboardingController& c, AppState& s) {
             skipPermission(c, s);
             s.setTrusted(true);
             s.setTeachShortcut(QStringLiteral("⌃⌥⌘T"));
         },
         {QStringLiteral("You're all set"), QStringLiteral("Relaxed mode"), closingText,
          QStringLiteral("Teach a shortcut for any button"), QStringLiteral("keys Ctrl Alt Super T"), QStringLiteral("‹ Back"),
          QStringLiteral("Start clicking")}},
    };
    for (const State& state : states) {
        QWidget* view = check(state, GlassPanelKind::notch);
        if (!view) continue;
        if (QByteArray(state.name) == "permission-trusted") {
            auto* mark = view->findChild<QWidget*>(QStringLiteral("checkMark"));
            ASSERT_NE(mark, nullptr);
            EXPECT_TRUE(mark->isVisibleTo(view));
        }
        controller.reset();
        flushDeletes();
    }
}

// The notch hangs from the work area's top, below a desktop's top bar, so its
// content needs no room of its own for that bar.
TEST_F(OnboardingViewsTest, TheNotchHangsFromTheTopOfTheWorkArea) {
    OnboardingController& c = shown(QStringLiteral("welcome"));
    settle();
    QWidget* view = c.notch()->content();
    EXPECT_EQ(c.notch()->panelGeometry().top(), QGuiApplication::primaryScreen()->availableGeometry().top());
    EXPECT_EQ(view->layout()->contentsMargins().top(), 14);
    EXPECT_EQ(view->layout()->contentsMargins().left(), 24);
    EXPECT_EQ(view->layout()->contentsMargins().bottom(), 20);
    EXPECT_EQ(c.notch()->panelGeometry().width(), 400);
}

// Without a compositing manager no demo plays: the welcome speaks of a trip
// in general instead of one the user could not watch, and still fits.
TEST_F(OnboardingViewsTest, TheWelcomeWithoutTheDemoLayerSaysWhatTheUserCanSee) {
    OnboardingController& c = shown(QStringLiteral("welcome"));
    auto* view = dynamic_cast<OnboardingNotchView*>(c.notch()->content());
    ASSERT_NE(view, nullptr);
    view->setDemoShown(false);
    settle();
    const QStringList texts = visibleTexts(c.notch()->content());
    EXPECT_FALSE(texts.contains(QStringLiteral("Watch the pointer on your screen")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Clicks cost more than keys")));
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "A trip to a button takes about 1.8 seconds. Two keys take 0.2 seconds. Tipwell shows you the keys behind "
        "every click, right where you clicked.")));
    expectNothingClipped(c.notch()->content());
    EXPECT_EQ(c.notch()->panelGeometry().height(), c.notch()->fittingHeight());
    EXPECT_FALSE(test::saveArtifact(onDesktop(*c.notch()), QStringLiteral("walkthrough-welcome-no-demo")).isEmpty());
}

TEST_F(OnboardingViewsTest, PermissionPanelShrinksWhenTrustArrives) {
    OnboardingController& c = shown(QStringLiteral("permission"));
    settle();
    const int asking = c.notch()->panelGeometry().height();
    state.setTrusted(true);
    settle();
    EXPECT_LT(c.notch()->panelGeometry().height(), asking);
    EXPECT_EQ(c.notch()->panelGeometry().height(), c.notch()->fittingHeight());
    EXPECT_EQ(c.notch()->panelGeometry().top(), QGuiApplication::primaryScreen()->geometry().top());
}

TEST_F(OnboardingViewsTest, LessonCardInEveryState) {
    const auto press = [](OnboardingController& c, int times) {
        for (int i = 0; i < times; ++i) c.practiceOnce();
    };
    const std::vector<State> states = {
        {"tryit", "tryIt", {},
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("Click Back with your mouse"),
          QStringLiteral("Like you would in any app."), QStringLiteral("‹ Back"),
          QStringLiteral("Waiting for your click")}},
        {"tryit-clicked", "tryIt", [](OnboardingController& c, AppState&) { c.tryHint(); },
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("Now press Alt+← instead"),
          QStringLiteral("The bubble by your pointer shows the key. Hold Alt and tap ←."), QStringLiteral("‹ Back"),
          QStringLiteral("Waiting for Alt+←")}},
        {"tryit-tried", "tryIt",
         [](OnboardingController& c, AppState&) {
             c.tryHint();
             c.globalKeyDown(123, EventFlags::option, false);  // ⌥←
         },
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("Same click. No mouse."),
          QStringLiteral("That's the whole idea. You'll see hints like that in every app."), QStringLiteral("‹ Back"),
          QStringLiteral("Continue")}},
        {"practice-0", "practice", {},
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("Use it five times"), practiceSubtitle,
          QStringLiteral("Press Alt+←   0/5")}},
        {"practice-2", "practice", [&](OnboardingController& c, AppState&) { press(c, 2); },
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("Use it five times"), practiceSubtitle,
          QStringLiteral("Press Alt+←   2/5")}},
        {"practice-5", "practice", [&](OnboardingController& c, AppState&) { press(c, 5); },
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("Learned. It goes quiet now"),
          practiceSubtitle, QStringLiteral("Continue")}},
        {"mode", "mode", {},
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("How much should Tipwell talk?"),
          QStringLiteral("You can switch any time from the tray icon."), relaxedTile + QStringLiteral(" *"), strictTile,
          QStringLiteral("Continue")}},
        {"mode-key-strict", "mode",
         [](OnboardingController& c, AppState& s) {
             s.setModeShortcut(QStringLiteral("⌃ + ⌥ + M"));
             c.chooseMode(true);
         },
         {QStringLiteral("‹ Previous"), QStringLiteral("Skip"), QStringLiteral("How much should Tipwell talk?"),
          QStringLiteral("Switch any time with"), QStringLiteral("keys Ctrl Alt M"), relaxedTile,
          strictTile + QStringLiteral(" *"), QStringLiteral("Continue")}},
    };
    for (const State& state : states) {
        QWidget* view = check(state, GlassPanelKind::card);
        if (!view) continue;
        const QByteArray name(state.name);
        const bool tried = name == "tryit-tried";
        for (auto* cap : test::widgetsOf<LessonKeyCap>(view)) {
            if (cap->isVisibleTo(view)) {
                EXPECT_EQ(cap->lit(), tried) << state.name;
            }
        }
        if (name.startsWith("practice")) {
            ASSERT_EQ(test::widgetsOf<LessonBubble>(view).size(), 1);
            LessonBubble* bubble = test::widgetsOf<LessonBubble>(view).first();
            EXPECT_NEAR(bubble->opacity(), OnboardingCardView::bubbleOpacity(controller->practiced()), 1e-9);
        }
        controller.reset();
        flushDeletes();
    }
}

TEST_F(OnboardingViewsTest, TheBubbleFadesByAFifthPerPressDownToATenth) {
    const double expected[] = {1, 0.8, 0.6, 0.4, 0.2, 0.1, 0.1};
    for (int practiced = 0; practiced < 7; ++practiced) {
        EXPECT_NEAR(OnboardingCardView::bubbleOpacity(practiced), expected[practiced], 1e-9) << practiced;
    }
}

TEST_F(OnboardingViewsTest, ProgressShowsTheLessonAndTheCount) {
    // The header's long capsule: first, second or third.
    const struct {
        const char* step;
        int longStart;
    } lessons[] = {{"tryIt", 0}, {"practice", 11}, {"mode", 22}};
    for (const auto& lesson : lessons) {
        SCOPED_TRACE(lesson.step);
        OnboardingController& c = shown(QString::fromLatin1(lesson.step));
        auto* dots = c.card()->content()->findChild<QWidget*>(QStringLiteral("lessonDots"));
        ASSERT_NE(dots, nullptr);
        const QImage image = dots->grab().toImage();
        const int y = image.height() / 2;
        int start = -1;
        for (int x = 0; x + 14 < image.width() && start < 0; ++x) {
            bool dark = true;
            for (int i = 0; i < 14 && dark; ++i) dark = qAlpha(image.pixel(x + i, y)) > 200;
            if (dark) start = x;
        }
        EXPECT_EQ(start, lesson.longStart);
        controller.reset();
        flushDeletes();
    }

    // The practice capsules fill one by one.
    OnboardingController& c = shown(QStringLiteral("practice"));
    c.practiceOnce();
    c.practiceOnce();
    c.practiceOnce();
    settle();
    auto* bar = c.card()->content()->findChild<QWidget*>(QStringLiteral("practiceBar"));
    ASSERT_NE(bar, nullptr);
    const QImage image = bar->grab().toImage();
    const double width = (image.width() - 20 - 4 * 6) / 5.0;
    int filled = 0;
    for (int i = 0; i < 5; ++i) {
        const int x = static_cast<int>(10 + i * (width + 6) + width / 2);
        if (colourDistance(image.pixel(x, image.height() / 2), Brand::lemonDeep()) < 24) ++filled;
    }
    EXPECT_EQ(filled, 3);
}

}  // namespace
}  // namespace tipwell
