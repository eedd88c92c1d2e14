#pragma once
// The fake desktop's screen geometry.

#include <QPointF>
#include <QRectF>

namespace tipwell::fake {

// Screen rectangles hold their left and top edges, not their right and
// bottom ones, so that side-by-side rectangles never both hold a point.
inline bool holds(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

}  // namespace tipwell::fake
