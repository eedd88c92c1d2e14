#include "ui/TapedMouseGlyph.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tipwell {

namespace {

// A strip of tape centred at `centre`, turned by `degrees`, with notched ends.
QPainterPath strip(QPointF centre, double degrees, double length, double thickness) {
    const double h = length / 2;
    const double t = thickness / 2;
    QPainterPath path;
    path.moveTo(-h, -t);
    path.lineTo(h, -t);
    path.lineTo(h - 1.2, -t / 3);
    path.lineTo(h, t / 3);
    path.lineTo(h - 1.2, t);
    path.lineTo(-h, t);
    path.lineTo(-h + 1.2, t / 3);
    path.lineTo(-h, -t / 3);
    path.closeSubpath();
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees);
    return turn.map(path);
}

void paintStrip(QPainter& painter, const QPainterPath& path) {
    QColor edge = Brand::ink();
    edge.setAlphaF(0.4f);
    painter.setPen(QPen(edge, 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Brand::lemonDeep());
    painter.drawPath(path);
}

}  // namespace

TapedMouseGlyph::TapedMouseGlyph(bool strict, QWidget* parent) : QWidget(parent), strict_(strict) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TapedMouseGlyph::setStrict(bool strict) {
    if (strict == strict_) return;
    strict_ = strict;
    update();
}

void TapedMouseGlyph::paint(QPainter& painter, const QRectF& rect, bool strict) {
    const double scale = std::min(rect.width() / width, rect.height() / height);
    if (scale <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.center().x() - width * scale / 2, rect.center().y() - height * scale / 2);
    painter.scale(scale, scale);

    const QPen ink(Brand::ink(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // The cable, then the body with its two buttons.
    QPainterPath cable;
    cable.moveTo(13, 7);
    cable.cubicTo(13, 3.5, 17, 4.5, 18, 1.2);
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cable);

    const QRectF body(5, 7, 16, 21.5);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, 8, 8);
    painter.drawLine(QPointF(13, 7), QPointF(13, 14));
    painter.drawLine(QPointF(5.4, 14), QPointF(20.6, 14));

    if (strict) {
        paintStrip(painter, strip(QPointF(13, 17.5), 38, 25, 5));
        paintStrip(painter, strip(QPointF(13, 17.5), -38, 25, 5));
    } else {
        paintStrip(painter, strip(QPointF(14, 21), -24, 21, 4.6));
    }
    painter.restore();
}

void TapedMouseGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), strict_);
}

}  // namespace tipwell
