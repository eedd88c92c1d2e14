#include "platform/linux/ClickCounter.h"

#include <climits>
#include <cmath>

namespace tipwell {

int ClickCounter::press(int button, QPointF point, double time) {
    const double elapsed = time - time_;
    const bool continues = count_ > 0 && button == button_ && elapsed >= 0 && elapsed <= interval_ &&
                           std::hypot(point.x() - point_.x(), point.y() - point_.y()) <= distance_;
    count_ = continues ? (count_ == INT_MAX ? INT_MAX : count_ + 1) : 1;
    button_ = button;
    point_ = point;
    time_ = time;
    return count_;
}

int ClickCounter::release(int button) const {
    return (count_ > 0 && button == button_) ? count_ : 1;
}

}  // namespace tipwell
