#include "platform/linux/WindowChoice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tipwell {

namespace {

bool sameSize(const QRect& a, const QRect& b) {
    return std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

}  // namespace

std::optional<qsizetype> chooseWindow(const QList<QRect>& placed, QPoint point, const std::optional<QRect>& top,
                                      const QList<QRect>& beneath) {
    std::optional<qsizetype> best;
    std::int64_t bestScore = -1;
    bool matchesTop = false;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const QRect& rect = placed[i];
        const std::int64_t area = std::int64_t(rect.width()) * rect.height();
        std::int64_t score;
        // The window of the X window on top at the point has its size, even
        // where GTK still tells the place it had before the window manager
        // moved it (a dialog over its parent, which may be the smaller of
        // the two and hold the point as well): the nearest such one.
        if (top && sameSize(rect, *top))
            score = (std::int64_t(1) << 62) - (rect.topLeft() - top->topLeft()).manhattanLength();
        else if (!rect.contains(point)) continue;
        else if (top && top->adjusted(-2, -2, 2, 2).contains(rect)) score = (std::int64_t(1) << 61) + area;
        else score = (std::int64_t(1) << 60) - area;
        if (score > bestScore) {
            bestScore = score;
            best = i;
            matchesTop = top && sameSize(rect, *top);
        }
    }
    if (!best || matchesTop) return best;
    const QRect& chosen = placed[*best];
    if (std::any_of(beneath.begin(), beneath.end(), [&](const QRect& b) { return sameSize(chosen, b); }))
        return std::nullopt;
    return best;
}

}  // namespace tipwell
