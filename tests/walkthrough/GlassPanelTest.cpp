// The glass panels: what depends on the kind, placement, fitting to the
// content, the fades, and the opaque form without a compositing manager.

#include "hint/HintPanel.h"
#include "support/Artifacts.h"
#include "ui/BrandFont.h"
#include "ui/Motion.h"
#include "ui/Theme.h"
#include "walkthrough/FloatingWindow.h"
#include "walkthrough/GlassPanel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace tipwell {
namespace {

using Kind = GlassPanel::Kind;

// Content of a fixed height at any width.
class Block : public QWidget {
public:
    explicit Block(int height) : height_(height) {}
    QSize sizeHint() const override { return {100, height_}; }
    int height_;
};

QLabel* wrappingLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(BrandFont::font(13.5));
    return label;
}

QWidget* contentOf(QLabel* label) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(label);
    return content;
}

TEST(GlassPanelTest, WhatDependsOnTheKind) {
    struct Row {
        Kind kind;
        int width;
        qint64 level;
        double radius;
        bool squareTop;
        bool movable;
        double fadeIn;
        bool dark;
    };
    for (const Row& row : {Row{Kind::notch, 400, 101, 28, true, false, 0.42, true},
                           Row{Kind::card, 448, 21, 24, false, true, 0.25, false}}) {
        EXPECT_EQ(GlassPanel::width(row.kind), row.width);
        EXPECT_EQ(GlassPanel::level(row.kind), row.level);
        EXPECT_EQ(GlassPanel::cornerRadius(row.kind), row.radius);
        EXPECT_EQ(GlassPanel::squareTop(row.kind), row.squareTop);
        EXPECT_EQ(GlassPanel::movable(row.kind), row.movable);
        EXPECT_EQ(GlassPanel::fadeInSeconds(row.kind), row.fadeIn);
        EXPECT_EQ(GlassPanel::dark(row.kind), row.dark);
        GlassPanel panel(row.kind, new Block(100), true);
        EXPECT_EQ(FloatingWindow::level(&panel), row.level);
        EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(panel.windowFlags() & Qt::X11BypassWindowManagerHint);
        EXPECT_FALSE(panel.isVisible());
    }
    // The notch's top corners are square, the card's rounded.
    const QRectF rect(0, 0, 400, 200);
    EXPECT_TRUE(GlassPanel::shape(Kind::notch, rect).contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(GlassPanel::shape(Kind::card, rect).contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(GlassPanel::shape(Kind::notch, rect).contains(QPointF(0.5, 199.5)));
}

TEST(GlassPanelTest, Placement) {
    struct Row {
        const char* what;
        Kind kind;
        int height;
        QRect frame;
        QRect visible;
        QRect panel;
    };
    const std::vector<Row> rows = {
        // Top edge on the work area's top, under a bar that reserves its
        // strip, centred on the work area.
        {"notch", Kind::notch, 180, {0, 0, 1440, 900}, {80, 25, 1360, 800}, {560, 25, 400, 180}},
        {"notch on a second screen", Kind::notch, 180, {1440, -200, 1920, 1080}, {1440, -175, 1920, 1000},
         {2200, -175, 400, 180}},
        // 40 above the visible frame's middle (4 % of 1000).
        {"card", Kind::card, 300, {0, 0, 1600, 1100}, {0, 50, 1600, 1000}, {576, 360, 448, 300}},
        {"card on a left screen", Kind::card, 201, {-1280, 0, 1280, 800}, {-1280, 30, 1280, 700},
         {-864, 252, 448, 201}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GlassPanel::placement(row.kind, row.height, row.frame, row.visible), row.panel) << row.what;
    }
}

TEST(GlassPanelTest, PanelFitsItsContentAndKeepsTheShadowOutside) {
    for (Kind kind : {Kind::notch, Kind::card}) {
        GlassPanel panel(kind, new Block(180), true);
        EXPECT_EQ(panel.fittingHeight(), 180);
        const QRect frame(0, 0, 1440, 900);
        panel.place(frame, frame, false);
        EXPECT_EQ(panel.panelGeometry(), GlassPanel::placement(kind, 180, frame, frame));
        EXPECT_EQ(panel.geometry(), panel.panelGeometry().marginsAdded(GlassPanel::shadowMargins(kind, true)));
        EXPECT_EQ(panel.content()->geometry(), panel.rect().marginsRemoved(GlassPanel::shadowMargins(kind, true)));
    }
    EXPECT_EQ(GlassPanel::shadowMargins(Kind::notch, true).top(), 0);  // it hangs from the screen's edge
    EXPECT_EQ(GlassPanel::shadowMargins(Kind::card, false), QMargins());
}

TEST(GlassPanelTest, TextThatWrapsAtThePanelsWidthSetsItsHeight) {
    auto* label = wrappingLabel(QStringLiteral("Short."));
    GlassPanel panel(Kind::card, contentOf(label), true);
    const int one = panel.fittingHeight();
    label->setText(QString(QStringLiteral("A sentence that needs room. ")).repeated(12));
    const int many = panel.fittingHeight();
    EXPECT_GT(many, one + 30);
    const QRect frame(0, 0, 1440, 900);
    panel.place(frame, frame, false);
    EXPECT_EQ(panel.panelGeometry().height(), many);
    EXPECT_EQ(panel.panelGeometry().width(), 448);
}

TEST(GlassPanelTest, PlacingAVisiblePanelAnimatesAndStopsWhereItBelongs) {
    auto* label = wrappingLabel(QStringLiteral("Short."));
    GlassPanel panel(Kind::notch, contentOf(label), true);
    const QRect frame(0, 0, 1440, 900);
    panel.place(frame, frame, false);
    panel.show();
    const QRect before = panel.panelGeometry();
    label->setText(QString(QStringLiteral("Grows downwards. ")).repeated(12));
    panel.place(frame, frame, true);
    EXPECT_EQ(panel.panelGeometry(), before);  // the move has only begun
    QTest::qWait(Motion::ms(0.22) + 120);
    EXPECT_EQ(panel.panelGeometry().top(), 0);
    EXPECT_GT(panel.panelGeometry().height(), before.height());
}

TEST(GlassPanelTest, PresentingTheNotchSlidesItDownWhileItFadesIn) {
    GlassPanel panel(Kind::notch, new Block(180), true);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    panel.present(screen);
    const QRect target = GlassPanel::placement(Kind::notch, 180, screen->geometry(), screen->availableGeometry());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alpha(), 0);
    EXPECT_EQ(panel.panelGeometry(), target.translated(0, -180));
    EXPECT_TRUE(panel.animating());
    // However late a busy machine runs the animation: where it ends counts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.animating(); }, 10000));
    EXPECT_EQ(panel.alpha(), 1);
    EXPECT_EQ(panel.panelGeometry(), target);
}

TEST(GlassPanelTest, PresentingTheCardOnlyFadesIt) {
    GlassPanel panel(Kind::card, new Block(200), true);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    panel.present(screen);
    const QRect target = GlassPanel::placement(Kind::card, 200, screen->geometry(), screen->availableGeometry());
    EXPECT_EQ(panel.panelGeometry(), target);
    EXPECT_EQ(panel.alpha(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.animating(); }, 10000));
    EXPECT_EQ(panel.alpha(), 1);
}

// Linux desktops give no blur behind a window: the glass there is all but
// opaque, so that nothing behind it reads through its text.
TEST(GlassPanelTest, GlassWithoutBlurHidesWhatLiesBehind) {
    for (Kind kind : {Kind::notch, Kind::card}) {
        GlassPanel panel(kind, new Block(120), true);
        const QRect frame(0, 0, 1440, 900);
        panel.place(frame, frame, false);
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QPoint middle = panel.panelGeometry().center() - panel.geometry().topLeft();
        EXPECT_GE(qAlpha(image.pixel(middle)), 245) << (kind == Kind::notch ? "notch" : "card");
    }
}

TEST(GlassPanelTest, DismissHidesUnlessThePanelIsShownAgainMeanwhile) {
    QScreen* screen = QGuiApplication::primaryScreen();
    GlassPanel gone(Kind::card, new Block(200), true);
    GlassPanel kept(Kind::card, new Block(200), true);
    for (GlassPanel* panel : {&gone, &kept}) {
        panel->present(screen);
    }
    QTest::qWait(Motion::ms(0.25) + 100);
    gone.dismiss();
    kept.dismiss();
    EXPECT_TRUE(kept.dismissing());
    QTest::qWait(60);
    kept.reshow(screen);  // the step came back within the fade
    EXPECT_FALSE(kept.dismissing());
    QTest::qWait(Motion::ms(0.18) + 150);
    EXPECT_FALSE(gone.isVisible());
    EXPECT_EQ(gone.alpha(), 0);
    EXPECT_TRUE(kept.isVisible());
    EXPECT_EQ(kept.alpha(), 1);

    // Presented again after it went: back at full strength.
    gone.present(screen);
    QTest::qWait(Motion::ms(0.25) + 150);
    EXPECT_TRUE(gone.isVisible());
    EXPECT_EQ(gone.alpha(), 1);
}

TEST(GlassPanelTest, WithoutCompositingThePanelIsOpaqueAndMaskedToItsCorners) {
    GlassPanel card(Kind::card, new Block(200), false);
    GlassPanel notch(Kind::notch, new Block(200), false);
    const QRect frame(0, 0, 1440, 900);
    card.place(frame, frame, false);
    notch.place(frame, frame, false);
    card.show();
    notch.show();
    EXPECT_FALSE(card.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(card.geometry(), card.panelGeometry());
    EXPECT_FALSE(card.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(card.mask().contains(QPoint(224, 100)));
    EXPECT_TRUE(notch.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(notch.mask().contains(QPoint(0, 199)));
    const QImage image = card.grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(224, 100)), 255);
}

TEST(GlassPanelTest, ClosingEmptiesThePanel) {
    QPointer<QWidget> content = new Block(100);
    GlassPanel panel(Kind::card, content, true);
    panel.clearContent();
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(panel.content(), nullptr);
    EXPECT_EQ(panel.fittingHeight(), 0);
}

// A panel's look: a dark notch and a light card with text on them, over a
// plain desktop colour so that the translucency shows.
TEST(GlassPanelTest, PicturesOfBothPanels) {
    struct Row {
        Kind kind;
        bool translucent;
        const char* name;
    };
    for (const Row& row : {Row{Kind::notch, true, "walkthrough-glass-notch"},
                           Row{Kind::card, true, "walkthrough-glass-card"},
                           Row{Kind::notch, false, "walkthrough-glass-notch-opaque"},
                           Row{Kind::card, false, "walkthrough-glass-card-opaque"}}) {
        auto* label = wrappingLabel(QStringLiteral("Tipwell shows you the keys behind every click, right where you "
                                                   "clicked. The panel's height follows this text."));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, row.kind == Kind::notch ? Brand::onDarkSecondary() : Brand::ink());
        label->setPalette(palette);
        GlassPanel panel(row.kind, contentOf(label), row.translucent);
        const QRect frame(0, 0, 1440, 900);
        panel.place(frame, frame, false);
        const QImage glass = panel.grab().toImage();
        QImage picture(glass.size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(0x7a, 0x9c, 0xc6));
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, picture.width() / 2, picture.height()), QColor(0xe8, 0xd5, 0xb5));
        if (!row.translucent) {
            // The window shows only what its mask lets through.
            p.setClipRegion(panel.mask().translated(20, 20));
        }
        p.drawImage(QPoint(20, 20), glass);
        p.end();
        EXPECT_FALSE(test::saveArtifact(picture, QString::fromLatin1(row.name)).isEmpty());
    }
}

TEST(FloatingWindowTest, RaisesVisibleWindowsInLevelOrder) {
    QWidget demo, card, notch, hidden;
    FloatingWindow::setLevel(&demo, WindowLevel::demoLayer);
    FloatingWindow::setLevel(&card, WindowLevel::lessonCard);
    FloatingWindow::setLevel(&notch, WindowLevel::notchPanel);
    FloatingWindow::setLevel(&hidden, WindowLevel::hintBubble);
    for (QWidget* w : {&demo, &card, &notch}) w->show();
    EXPECT_EQ(FloatingWindow::raiseInLevelOrder({&notch, &hidden, &demo, &card}),
              (QList<QWidget*>{&demo, &card, &notch}));
    EXPECT_LT(WindowLevel::demoLayer, WindowLevel::lessonCard);
    EXPECT_LT(WindowLevel::lessonCard, WindowLevel::notchPanel);
    EXPECT_LT(WindowLevel::notchPanel, WindowLevel::hintBubble);
}

TEST(FloatingWindowTest, AHintBubblesWindowGoesAboveTheLessonCard) {
    // The lesson's bubble is a hint bubble's own window: its level is its
    // panel's, not a recorded one.
    QWidget demo, card;
    FloatingWindow::setLevel(&demo, WindowLevel::demoLayer);
    FloatingWindow::setLevel(&card, WindowLevel::lessonCard);
    HintPanel bubble(WindowLevel::hintBubble, true);
    for (QWidget* w : {static_cast<QWidget*>(&bubble), &demo, &card}) w->show();
    EXPECT_EQ(FloatingWindow::level(&bubble), WindowLevel::hintBubble);
    EXPECT_EQ(FloatingWindow::raiseInLevelOrder({&bubble, &demo, &card}),
              (QList<QWidget*>{&demo, &card, &bubble}));
}

}  // namespace
}  // namespace tipwell
