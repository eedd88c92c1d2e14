#include "app/ModeKey.h"

#include <cmath>
#include <limits>

namespace tipwell {

qint64 secondsToMs(double seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    const double ms = std::round(seconds * 1000.0);
    if (ms >= static_cast<double>(std::numeric_limits<qint64>::max())) {
        return std::numeric_limits<qint64>::max();
    }
    if (ms <= static_cast<double>(std::numeric_limits<qint64>::min())) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(ms);
}

bool TriplePress::press(qint64 atMs) {
    // A press before the first one (a clock step back) still counts as inside.
    if (firstMs && (atMs <= *firstMs || atMs - *firstMs <= windowMs)) {
        ++count;
        if (count >= 3) {
            firstMs.reset();
            count = 0;
            return true;
        }
        return false;
    }
    firstMs = atMs;
    count = 1;
    return false;
}

bool TriplePress::press(double atSeconds) {
    return press(secondsToMs(atSeconds));
}

ModeKeyAction ModeKey::press(bool enabled, qint64 atMs) {
    if (presses.press(atMs)) {
        return enabled ? ModeKeyAction::turnOff : ModeKeyAction::turnOn;
    }
    return enabled ? ModeKeyAction::switchMode : ModeKeyAction::remindOff;
}

ModeKeyAction ModeKey::press(bool enabled, double atSeconds) {
    return press(enabled, secondsToMs(atSeconds));
}

}  // namespace tipwell
