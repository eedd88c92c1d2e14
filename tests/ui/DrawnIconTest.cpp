// An icon drawn when asked answers as the same drawings held as pixmaps did.

#include "ui/DrawnIcon.h"
#include "ui/TipwellIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

// Each size drawn in its own colour, so that the size picked shows.
QImage sample(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((pixels * 37) % 360, 200, 200));
    QPainter p(&image);
    p.setPen(Qt::black);
    p.drawLine(0, 0, pixels - 1, pixels - 1);
    return image;
}

QIcon held(const QList<int>& sizes, const DrawnIcon::Draw& draw) {
    QIcon icon;
    for (int s : sizes) icon.addPixmap(QPixmap::fromImage(draw(s)));
    return icon;
}

TEST(DrawnIcon, AnswersAsTheIconHoldingEverySize) {
    const QList<int> sizes{16, 22, 32, 64};
    const QIcon drawn = DrawnIcon::make(sizes, sample);
    const QIcon reference = held(sizes, sample);
    EXPECT_EQ(drawn.availableSizes(), reference.availableSizes());
    EXPECT_TRUE(drawn.availableSizes(QIcon::Disabled).isEmpty());
    // Exact sizes, between them, below the smallest, above the largest, not square.
    const QList<QSize> asked{{16, 16}, {22, 22}, {20, 20}, {24, 24}, {8, 8}, {100, 100}, {16, 40}, {40, 16}};
    for (const QSize& size : asked) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        EXPECT_EQ(drawn.actualSize(size), reference.actualSize(size));
        EXPECT_EQ(drawn.pixmap(size).toImage(), reference.pixmap(size).toImage());
        EXPECT_EQ(drawn.pixmap(size, QIcon::Disabled).toImage(), reference.pixmap(size, QIcon::Disabled).toImage());
    }
}

TEST(DrawnIcon, PaintsCentredAsTheIconHoldingEverySize) {
    const QIcon drawn = DrawnIcon::make({16, 32}, sample);
    const QIcon reference = held({16, 32}, sample);
    for (const QRect& rect : {QRect(0, 0, 24, 24), QRect(3, 5, 40, 20), QRect(0, 0, 12, 12)}) {
        QImage a(48, 48, QImage::Format_ARGB32_Premultiplied);
        QImage b = a;
        a.fill(Qt::transparent);
        b.fill(Qt::transparent);
        {
            QPainter pa(&a);
            drawn.paint(&pa, rect);
            QPainter pb(&b);
            reference.paint(&pb, rect);
        }
        EXPECT_EQ(a, b) << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    }
}

}  // namespace
}  // namespace tipwell
