#include "hint/BubblePlacement.h"

#include <algorithm>

namespace tipwell::BubblePlacement {

QPointF origin(QSizeF size, QPointF cursor, QRectF visible, double margin) {
    const double d = margin - 16.0;
    // The card keeps clear of the visible frame's edges instead of touching them.
    const double minX = visible.x() + edgeGap;
    const double minY = visible.y() + edgeGap;
    const double maxX = visible.x() + visible.width() - edgeGap;
    const double maxY = visible.y() + visible.height() - edgeGap;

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

QPointF clearOf(QPointF origin, QSizeF size, QPointF point, const QRectF& visible, double margin,
                const QList<QRectF>& keepClear) {
    const QSizeF card(std::max(0.0, size.width() - 2 * margin), std::max(0.0, size.height() - 2 * margin));
    const auto covers = [&](QPointF o) {
        const QRectF r(o + QPointF(margin, margin), card);
        return std::any_of(keepClear.cbegin(), keepClear.cend(), [&](const QRectF& a) { return r.intersects(a); });
    };
    if (keepClear.isEmpty() || !covers(origin)) return origin;

    const auto fits = [&](QPointF o) {
        const QRectF r(o + QPointF(margin, margin), card);
        return visible.adjusted(edgeGap, edgeGap, -edgeGap, -edgeGap).contains(r);
    };
    QRectF areas;
    for (const QRectF& a : keepClear) areas = areas.united(a);
    // Card corners 16 from the pointer, as the bubble's own rule places it.
    const double right = point.x() + 16 - margin;
    const double left = point.x() - 16 - card.width() - margin;
    const double below = point.y() + 16 - margin;
    const double above = point.y() - 16 - card.height() - margin;
    const double gap = edgeGap;
    const QPointF candidates[] = {
        {left, below},
        {right, above},
        {left, above},
        {origin.x(), areas.bottom() + gap - margin},
        {origin.x(), areas.top() - gap - card.height() - margin},
        {areas.right() + gap - margin, origin.y()},
        {areas.left() - gap - card.width() - margin, origin.y()},
    };
    for (const QPointF& c : candidates) {
        if (fits(c) && !covers(c)) return c;
    }
    return origin;
}

}  // namespace tipwell::BubblePlacement
