#include "app/PlainKeyWait.h"

#include <algorithm>
#include <cmath>

namespace tipwell::PlainKeyWait {

bool waits(const std::optional<Hint>& hint, MouseAction action, bool waited) {
    return action == MouseAction::click && !waited && hint && hint->isPlainKey();
}

double clickTime(double releaseTime, double now) { return releaseTime > 0 ? releaseTime : now; }

double delay(double clickTime, double doubleClickInterval, double now) {
    const double interval = std::isfinite(doubleClickInterval) ? std::clamp(doubleClickInterval, 0.0, 5.0) : 0.5;
    const double wait = clickTime + interval + grace - now;
    return std::isfinite(wait) ? std::clamp(wait, grace, interval + grace) : grace;
}

bool secondClickFollowed(double clickTime, double now, double secondsSinceMouseDown) {
    return now - clickTime > secondsSinceMouseDown;
}

}  // namespace tipwell::PlainKeyWait
