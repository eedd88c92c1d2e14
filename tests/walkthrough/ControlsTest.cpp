// The walkthrough's controls: their sizes, pressed and chosen looks, hit areas
// and the pictures saved for a look.

#include "support/Artifacts.h"
#include "support/Canvas.h"
#include "ui/BrandFont.h"
#include "ui/LinkStyle.h"
#include "ui/Motion.h"
#include "ui/PillStyle.h"
#include "ui/TapedMouseGlyph.h"
#include "ui/Theme.h"
#include "walkthrough/LessonBubble.h"
#include "walkthrough/LessonKeyCap.h"
#include "walkthrough/ModeTile.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace tipwell {
namespace {

using test::canvas;

int distance(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// A widget on a plain background, grabbed whole, for a person to look at.
QString saveOn(QWidget& widget, const QColor& background, const QString& name) {
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, background);
    host.setPalette(palette);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(24, 24, 24, 24);
    widget.setParent(&host);
    layout->addWidget(&widget);
    const QString path = test::grabArtifact(host, name);
    widget.setParent(nullptr);
    return path;
}

// A modifier is shown by its Linux name, on a face as wide as the name needs.
TEST(ControlsTest, KeyCapNamesItsKeyAndWidensForIt) {
    LessonKeyCap super(QStringLiteral("⌘"), false);
    LessonKeyCap alt(QStringLiteral("⌥"), false);
    EXPECT_EQ(super.text(), QStringLiteral("Super"));
    EXPECT_EQ(alt.text(), QStringLiteral("Alt"));
    EXPECT_GE(alt.sizeHint().width(), 48);
    EXPECT_GT(super.sizeHint().width(), alt.sizeHint().width());
    EXPECT_EQ(super.sizeHint().height(), 51);
    // The name has room inside the face's rounded corners.
    const QFontMetricsF fm(BrandFont::font(19, QFont::DemiBold));
    EXPECT_GE(super.sizeHint().width(), fm.horizontalAdvance(super.text()) + 2 * LessonKeyCap::radius);
}

TEST(ControlsTest, LitKeyCapSinksWhileItsBaseStaysPut) {
    // Face and base at rest and pressed.
    EXPECT_EQ(LessonKeyCap::faceRect(0), QRectF(0, 0, 48, 48));
    EXPECT_EQ(LessonKeyCap::faceRect(1), QRectF(0, 2, 48, 48));
    EXPECT_EQ(LessonKeyCap::baseRect(0).bottom(), 51);
    EXPECT_EQ(LessonKeyCap::baseRect(1).bottom(), 51);
    EXPECT_EQ(LessonKeyCap::baseRect(0).bottom() - LessonKeyCap::faceRect(0).bottom(), 3);
    EXPECT_EQ(LessonKeyCap::baseRect(1).bottom() - LessonKeyCap::faceRect(1).bottom(), 1);

    LessonKeyCap unlit(QStringLiteral("["), false);
    LessonKeyCap lit(QStringLiteral("["), true);
    EXPECT_EQ(unlit.sizeHint(), QSize(48, 51));
    const QImage a = unlit.grab().toImage();
    const QImage b = lit.grab().toImage();
    // A point on the face's left side, away from the glyph.
    EXPECT_LT(distance(a.pixel(6, 24), Qt::white), 6);
    EXPECT_LT(distance(b.pixel(6, 24), Brand::lemon()), 6);
    // The band of base under the face: 3 rows unlit, 1 row lit.
    EXPECT_LT(distance(a.pixel(24, 49), Brand::edge()), 6);
    EXPECT_LT(distance(b.pixel(24, 49), Brand::lemonDeep()), 30);  // the face's rim ends just above
    // The pressed face leaves the top row empty.
    EXPECT_EQ(qAlpha(b.pixel(24, 0)), 0);
    EXPECT_GT(qAlpha(a.pixel(24, 0)), 0);
}

TEST(ControlsTest, KeyCapSpringsToItsNewState) {
    const QEasingCurve spring = Motion::spring();
    double peak = 0;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, spring.valueForProgress(i / 100.0));
    EXPECT_GT(peak, 1.02);  // damping 0.6 overshoots
    EXPECT_EQ(spring.valueForProgress(1), 1);

    LessonKeyCap cap(QStringLiteral("["), false);
    cap.setLit(true);
    EXPECT_TRUE(cap.lit());
    QTest::qWait(Motion::ms(Motion::springSeconds) + 150);
    EXPECT_LT(distance(cap.grab().toImage().pixel(6, 24), Brand::lemon()), 6);
}

TEST(ControlsTest, LessonBubbleFadesAsOnePicture) {
    LessonBubble bubble;
    const QMargins m = LessonBubble::shadowMargins();
    const QSizeF inner = LessonBubble::bubbleSize();
    EXPECT_EQ(bubble.sizeHint(), QSize(qCeil(inner.width()) + m.left() + m.right(),
                                       qCeil(inner.height()) + m.top() + m.bottom()));
    const QPoint face(m.left() + 3, m.top() + static_cast<int>(inner.height()) / 2);  // white, left of the caps
    EXPECT_EQ(qAlpha(bubble.grab().toImage().pixel(face)), 255);
    bubble.setOpacity(0.2);
    const QRgb faded = bubble.grab().toImage().pixel(face);
    EXPECT_NEAR(qAlpha(faded), 0.2 * 255, 3);
    // White over nothing, not white over the shadow.
    EXPECT_NEAR(qRed(faded), qAlpha(faded), 2);
}

TEST(ControlsTest, ModeTileIs96HighUnlessItsDetailWraps) {
    const QString shortDetail = QStringLiteral("Every hint, every time.");
    const QString longDetail = QStringLiteral(
        "Fewer repeats. Only hints that save real time, and only once you have clicked the same button a few times "
        "in a week.");
    EXPECT_EQ(ModeTile::heightFor(shortDetail, 193), 96);
    EXPECT_GT(ModeTile::heightFor(longDetail, 193), 96);
    EXPECT_GT(ModeTile::heightFor(longDetail, 160),
              ModeTile::heightFor(longDetail, 300));
}

TEST(ControlsTest, ChosenTileHasAnInkBorderAndANearlyOpaqueFace) {
    const QSize size(193, 96);
    struct Row {
        double chosen;
        int faceAlpha;
        QColor border;
    };
    for (const Row& row : {Row{1, qRound(0.95 * 255), Brand::ink()}, Row{0, qRound(0.55 * 255), Brand::line()}}) {
        QImage image = canvas(size);
        {
            QPainter p(&image);
            ModeTile::paint(p, QRectF(QPointF(0, 0), size), QStringLiteral("Strict"), QStringLiteral("x"), true,
                            row.chosen);
        }
        // An empty spot of the face, lower right.
        EXPECT_NEAR(qAlpha(image.pixel(size.width() - 30, size.height() - 20)), row.faceAlpha, 2) << row.chosen;
        const QRgb edge = image.pixel(0, size.height() / 2);
        EXPECT_LT(distance(qRgb(qRed(edge) * 255 / std::max(1, qAlpha(edge)),
                                qGreen(edge) * 255 / std::max(1, qAlpha(edge)),
                                qBlue(edge) * 255 / std::max(1, qAlpha(edge))),
                           row.border),
                  12)
            << row.chosen;
    }
}

TEST(ControlsTest, ModeTileRunsItsActionOnAClickInsideItsShape) {
    int runs = 0;
    ModeTile tile(QStringLiteral("Relaxed"), QStringLiteral("Fewer repeats."), false, false, [&] { ++runs; });
    tile.resize(193, 96);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(1, 1));  // the rounded corner
    EXPECT_EQ(runs, 0);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(20, 80));
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(180, 20));  // on the glyph
    EXPECT_EQ(runs, 2);
    tile.setChosen(true);
    EXPECT_TRUE(tile.chosen());
}

TEST(ControlsTest, PicturesOfEachControl) {
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setSpacing(14);
        layout->addWidget(new LinkStyleButton(QStringLiteral("‹ Back"), LinkStyle{true}));
        layout->addStretch();
        layout->addWidget(new LinkStyleButton(QStringLiteral("Skip for now"), LinkStyle{true}));
        layout->addWidget(new PillStyleButton(QStringLiteral("Turn on Accessibility"), {Brand::lemon(), Brand::ink()}));
        auto* pressed = new PillStyleButton(QStringLiteral("Show me"), {Brand::lemon(), Brand::ink()});
        pressed->setDown(true);
        layout->addWidget(pressed);
        EXPECT_FALSE(saveOn(row, QColor(0x2b, 0x2b, 0x33), QStringLiteral("walkthrough-buttons-dark")).isEmpty());
    }
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setSpacing(14);
        layout->addWidget(new LinkStyleButton(QStringLiteral("‹ Previous"), LinkStyle{false}));
        layout->addStretch();
        layout->addWidget(new LinkStyleButton(QStringLiteral("Skip"), LinkStyle{false}));
        layout->addWidget(new PillStyleButton(QStringLiteral("Continue"), {Brand::ink(), Qt::white}));
        layout->addWidget(new PillStyleButton(QStringLiteral("Press ⌥ ←   2/5"), {Brand::lemon(), Brand::ink()}));
        EXPECT_FALSE(saveOn(row, Brand::wash(), QStringLiteral("walkthrough-buttons-light")).isEmpty());
    }
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setSpacing(8);
        layout->addWidget(new LessonKeyCap(QStringLiteral("⌘"), false));
        layout->addWidget(new LessonKeyCap(QStringLiteral("["), false));
        layout->addSpacing(24);
        layout->addWidget(new LessonKeyCap(QStringLiteral("⌥"), true));
        layout->addWidget(new LessonKeyCap(QStringLiteral("["), true));
        EXPECT_FALSE(saveOn(row, Brand::wash(), QStringLiteral("walkthrough-keycaps")).isEmpty());
    }
    {
        QWidget column;
        auto* layout = new QHBoxLayout(&column);
        auto* full = new LessonBubble;
        auto* faded = new LessonBubble;
        faded->setOpacity(0.4);
        layout->addWidget(full);
        layout->addWidget(faded);
        EXPECT_FALSE(saveOn(column, Brand::wash(), QStringLiteral("walkthrough-lesson-bubble")).isEmpty());
    }
    {
        QWidget row;
        row.setFixedWidth(396);
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new ModeTile(QStringLiteral("Relaxed"),
                                       QStringLiteral("Fewer repeats. Only hints that save real time."), false, false,
                                       {}));
        layout->addWidget(new ModeTile(QStringLiteral("Strict"), QStringLiteral("Every hint, every time."), true, true,
                                       {}));
        EXPECT_FALSE(saveOn(row, QColor(0xee, 0xee, 0xf3), QStringLiteral("walkthrough-mode-tiles")).isEmpty());
    }
    {
        // The glyphs at four times their size, to judge the drawing.
        QImage image = canvas(QSize(2 * 26 * 4 + 48, 30 * 4 + 32));
        image.fill(Qt::white);
        QPainter p(&image);
        TapedMouseGlyph::paint(p, QRectF(16, 16, 26 * 4, 30 * 4), false);
        TapedMouseGlyph::paint(p, QRectF(32 + 26 * 4, 16, 26 * 4, 30 * 4), true);
        p.end();
        EXPECT_FALSE(test::saveArtifact(image, QStringLiteral("walkthrough-mode-glyphs")).isEmpty());
    }
}

}  // namespace
}  // namespace tipwell
