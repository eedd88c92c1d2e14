#pragma once
// The mode key's triple-press rule. Times are integer milliseconds of a
// monotonic clock, so the inclusive one-second boundary is exact and a change
// of the wall clock never opens or closes a burst.

#include <QtGlobal>

#include <optional>

namespace tipwell {

struct TriplePress {
    qint64 windowMs = 1000;
    std::optional<qint64> firstMs;  // the first press of the current burst
    int count = 0;

    // True on the press that completes a triple press (which ends the burst).
    bool press(qint64 atMs);
    // The same with seconds, rounded to the nearest millisecond.
    bool press(double atSeconds);
};

enum class ModeKeyAction { switchMode, turnOff, turnOn, remindOff };

struct ModeKey {
    TriplePress presses;

    ModeKeyAction press(bool enabled, qint64 atMs);
    ModeKeyAction press(bool enabled, double atSeconds);
};

// Whole milliseconds of a time in seconds (saturating; NaN counts as 0).
qint64 secondsToMs(double seconds);

}  // namespace tipwell
