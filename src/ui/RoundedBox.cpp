#include "ui/RoundedBox.h"

#include <QPainter>
#include <QPainterPath>

namespace tipwell {

RoundedBox::RoundedBox(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, style_.radius, style_.radius);
    painter.fillPath(shape, style_.fill);
    if (style_.stroke) {
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), style_.radius - 0.5, style_.radius - 0.5);
        painter.setPen(QPen(*style_.stroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
    }
}

}  // namespace tipwell
