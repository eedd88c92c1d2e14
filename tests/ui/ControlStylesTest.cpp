// The drawn controls the windows share: pills and links, pressed and not,
// their sizes and hit areas, and the mode tiles' glyph.

#include "support/Canvas.h"
#include "ui/LinkStyle.h"
#include "ui/PillStyle.h"
#include "ui/TapedMouseGlyph.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace tipwell {
namespace {

using test::canvas;

int maxAlpha(const QImage& image) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) best = std::max(best, qAlpha(image.pixel(x, y)));
    return best;
}

// Whether the picture has anything drawn in the columns [from, to).
bool drawnInColumns(const QImage& image, int from, int to) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(0, from); x < std::min(image.width(), to); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

TEST(ControlsTest, PillNeverWrapsSoALongLabelWidensIt) {
    const QString shortLabel = QStringLiteral("Show me");
    const QString longLabel = QStringLiteral("Turn on Accessibility and restart the apps you use");
    PillStyleButton shortPill(shortLabel, {Brand::lemon(), Brand::ink()});
    PillStyleButton longPill(longLabel, {Brand::lemon(), Brand::ink()});
    const QFontMetricsF fm(PillStyle::font());
    EXPECT_GE(longPill.sizeHint().width(), fm.horizontalAdvance(longLabel) + 40);
    EXPECT_EQ(shortPill.sizeHint().height(), longPill.sizeHint().height());
    EXPECT_GE(shortPill.sizeHint().height(), fm.height() + 18);
    EXPECT_EQ(longPill.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(ControlsTest, PressedPillDimsItsFillAndShrinks) {
    const PillStyle style{Brand::ink(), Qt::white};
    const QSize size = PillStyle::size(QStringLiteral("Continue")).toSize();
    QImage up = canvas(size);
    QImage down = canvas(size);
    {
        QPainter p(&up);
        style.paint(p, QRectF(QPointF(0, 0), size), QStringLiteral("Continue"), false);
    }
    {
        QPainter p(&down);
        style.paint(p, QRectF(QPointF(0, 0), size), QStringLiteral("Continue"), true);
    }
    // A point of the fill away from the label and the rounded ends.
    const QPoint fill(size.width() / 2, 3);
    EXPECT_EQ(qAlpha(up.pixel(fill)), 255);
    EXPECT_NEAR(qAlpha(down.pixel(fill)), 0.85 * 255, 3);
    // Shrunk about the centre: the top edge row loses coverage.
    EXPECT_LT(qAlpha(down.pixel(size.width() / 2, 0)), qAlpha(up.pixel(size.width() / 2, 0)));
}

TEST(ControlsTest, PillTakesClicksOnTheCapsuleOnly) {
    PillStyleButton pill(QStringLiteral("Continue"), {Brand::ink(), Qt::white});
    pill.resize(pill.sizeHint());
    int clicks = 0;
    QObject::connect(&pill, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(1, 1));  // outside the rounded end
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
    EXPECT_EQ(clicks, 1);
}

TEST(ControlsTest, LinkColourFollowsTheSurfaceAndDimsWhenPressed) {
    EXPECT_EQ(LinkStyle{true}.color(), Brand::onDarkSecondary());
    EXPECT_EQ(LinkStyle{false}.color(), Brand::muted());

    const QString label = QStringLiteral("Skip");
    const QSize size = LinkStyle::size(label).toSize();
    EXPECT_GE(size.height(), QFontMetricsF(LinkStyle::font()).height() + 8);
    QImage up = canvas(size);
    QImage down = canvas(size);
    {
        QPainter p(&up);
        LinkStyle{false}.paint(p, QRectF(QPointF(0, 0), size), label, false);
    }
    {
        QPainter p(&down);
        LinkStyle{false}.paint(p, QRectF(QPointF(0, 0), size), label, true);
    }
    EXPECT_EQ(maxAlpha(up), 255);
    EXPECT_NEAR(maxAlpha(down), 0.6 * 255, 3);

    // The padding above the glyphs takes clicks too.
    LinkStyleButton link(label, LinkStyle{false});
    link.resize(link.sizeHint());
    int clicks = 0;
    QObject::connect(&link, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(link.width() - 1, 1));
    EXPECT_EQ(clicks, 1);
}

TEST(ControlsTest, GlyphsDifferAndKeepTheirAspect) {
    QImage strict = canvas(QSize(26, 30));
    QImage relaxed = canvas(QSize(26, 30));
    {
        QPainter p(&strict);
        TapedMouseGlyph::paint(p, QRectF(0, 0, 26, 30), true);
    }
    {
        QPainter p(&relaxed);
        TapedMouseGlyph::paint(p, QRectF(0, 0, 26, 30), false);
    }
    EXPECT_NE(strict, relaxed);
    EXPECT_TRUE(drawnInColumns(strict, 0, 26));

    // In a frame twice as wide, the drawing stays 26 wide, centred.
    QImage wide = canvas(QSize(52, 30));
    {
        QPainter p(&wide);
        TapedMouseGlyph::paint(p, QRectF(0, 0, 52, 30), true);
    }
    EXPECT_FALSE(drawnInColumns(wide, 0, 12));
    EXPECT_FALSE(drawnInColumns(wide, 40, 52));
    EXPECT_TRUE(drawnInColumns(wide, 13, 39));
}

}  // namespace
}  // namespace tipwell
