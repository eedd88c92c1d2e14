#pragma once
// Wall time and monotonic uptime. Elapsed times are always measured on the
// uptime, never on the wall clock.

#include <QDateTime>

namespace tipwell {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
    // Seconds since an arbitrary fixed start, never going back.
    virtual double uptime() = 0;
};

// std::chrono::steady_clock and the system's wall clock.
class SystemClock final : public Clock {
public:
    QDateTime now() override;
    double uptime() override;
};

}  // namespace tipwell
