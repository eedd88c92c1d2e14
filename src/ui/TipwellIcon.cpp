#include "ui/TipwellIcon.h"

#include "ui/DrawnIcon.h"
#include "ui/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tipwell {

namespace TipwellIcon {

void paint(QPainter& painter, const QRectF& rect) {
    const double s = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Ink tile.
    QPainterPath tile;
    tile.addRoundedRect(box.adjusted(s * 0.02, s * 0.02, -s * 0.02, -s * 0.02), s * 0.22, s * 0.22);
    painter.fillPath(tile, Brand::ink());

    // Key cap: a deep lemon base with a lighter top face.
    const QRectF cap(box.left() + s * 0.2, box.top() + s * 0.2, s * 0.6, s * 0.56);
    QPainterPath base;
    base.addRoundedRect(cap, s * 0.12, s * 0.12);
    painter.fillPath(base, Brand::lemonDeep());
    QPainterPath face;
    face.addRoundedRect(cap.adjusted(s * 0.05, s * 0.04, -s * 0.05, -s * 0.1), s * 0.09, s * 0.09);
    QLinearGradient shine(cap.topLeft(), cap.bottomLeft());
    shine.setColorAt(0, Qt::white);
    shine.setColorAt(1, Brand::lemon());
    painter.fillPath(face, shine);

    // Pointer arrow resting on the cap's lower right.
    const QPointF tip(box.left() + s * 0.52, box.top() + s * 0.46);
    const double a = s * 0.34;
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(0, a));
    arrow.lineTo(tip + QPointF(a * 0.27, a * 0.76));
    arrow.lineTo(tip + QPointF(a * 0.45, a * 1.08));
    arrow.lineTo(tip + QPointF(a * 0.6, a * 1.0));
    arrow.lineTo(tip + QPointF(a * 0.43, a * 0.7));
    arrow.lineTo(tip + QPointF(a * 0.75, a * 0.68));
    arrow.closeSubpath();
    painter.setPen(QPen(Brand::ink(), std::max(1.0, s * 0.035), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    painter.restore();
}

QPixmap pixmap(int size, qreal devicePixelRatio) {
    const int side = std::max(1, qRound(size * devicePixelRatio));
    QPixmap map(side, side);
    map.fill(Qt::transparent);
    {
        QPainter painter(&map);
        paint(painter, QRectF(0, 0, side, side));
    }
    map.setDevicePixelRatio(devicePixelRatio);
    return map;
}

QIcon icon() {
    return DrawnIcon::make({16, 22, 24, 32, 48, 64, 128, 256}, [](int size) { return pixmap(size).toImage(); });
}

}  // namespace TipwellIcon

TipwellIconView::TipwellIconView(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TipwellIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TipwellIcon::paint(painter, QRectF(rect()));
}

}  // namespace tipwell
