#include "app/BubblePlacement.h"

#include <algorithm>

namespace tipwell::BubblePlacement {

QPointF origin(QSizeF size, QPointF cursor, QRectF visible, double margin) {
    const double d = margin - 16.0;
    const double minX = visible.x();
    const double minY = visible.y();
    const double maxX = visible.x() + visible.width();
    const double maxY = visible.y() + visible.height();

    double x = cursor.x() - d;
    double y = cursor.y() - size.height() + d;
    if (maxX < x + size.width() - margin) x = cursor.x() + d - size.width();
    if (y + margin < minY) y = cursor.y() - d;
    if (x <= minX - margin) x = minX - margin;
    if (y <= minY - margin) y = minY - margin;
    x = std::min(maxX - size.width() + margin, x);
    y = std::min(maxY - size.height() + margin, y);
    return {x, y};
}

namespace {

// A rectangle mirrored between top-left and bottom-left coordinates.
QRectF flipped(const QRectF& r, double flipHeight) {
    return {r.x(), flipHeight - (r.y() + r.height()), r.width(), r.height()};
}

// Containment with the right and bottom edges outside, as a pointer test.
bool holds(const QRectF& r, QPointF p) {
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

}  // namespace

QPointF originFor(QSizeF size, QPointF point, const QList<Screen>& screens, double margin) {
    const double flipHeight = screens.isEmpty() ? 0.0 : screens.front().frame.y() + screens.front().frame.height();
    const QPointF cursor(point.x(), flipHeight - point.y());

    QRectF visible(QPointF(0, 0), size);
    if (!screens.isEmpty()) {
        const Screen* screen = &screens.front();
        for (const Screen& s : screens) {
            if (holds(s.frame, point)) {
                screen = &s;
                break;
            }
        }
        visible = flipped(screen->visible, flipHeight);
    }
    const QPointF up = origin(size, cursor, visible, margin);
    return {up.x(), flipHeight - (up.y() + size.height())};
}

}  // namespace tipwell::BubblePlacement
