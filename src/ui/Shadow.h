#pragma once
// Soft drop shadows painted in code: the shape is blurred once per size,
// colour and blur, and the picture is kept for the next frame.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tipwell::Shadow {

// Paints the shadow of `shape` (painter coordinates), blurred by `radius`
// (the blur's reach; a Gaussian of sigma radius / 2), moved by `offset`.
void paint(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset);

// How far a shadow of `radius` reaches beyond its shape.
inline double reach(double radius) { return radius * 1.5; }

// The rectangle paint() covers for a shape whose bounding rectangle is `box`.
QRectF bounds(const QRectF& box, double radius, QPointF offset);

}  // namespace tipwell::Shadow
