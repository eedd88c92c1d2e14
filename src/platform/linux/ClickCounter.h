#pragma once
// The click count of mouse presses: a press of the same button within the
// double-click interval of the previous press and within the double-click
// distance of it continues the run; anything else starts a new run at 1.

#include <QPointF>

namespace tipwell {

class ClickCounter {
public:
    // The usual desktop defaults (400 ms, 5 pixels).
    static constexpr double defaultInterval = 0.4;
    static constexpr double defaultDistance = 5.0;

    explicit ClickCounter(double interval = defaultInterval, double distance = defaultDistance)
        : interval_(interval), distance_(distance) {}

    // Records a press of `button` at `point` at `time` (seconds of a clock
    // that goes forward; a time before the last press starts a new run) and
    // answers its click count.
    int press(int button, QPointF point, double time);

    // The click count a release of `button` reports: the count of the last
    // press when it was of this button, else 1.
    int release(int button) const;

private:
    double interval_;
    double distance_;
    int button_ = 0;
    QPointF point_;
    double time_ = 0;
    int count_ = 0;
};

}  // namespace tipwell
