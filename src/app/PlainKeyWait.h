#pragma once
// The wait before a plain-key hint (one without ⌘, ⌥ or ⌃): a click on such
// an element may be the first half of a double click, so its hint shows only
// once the double-click interval has passed without another press. Pure
// rules, in seconds of the monotonic clock.

#include "model/ElementInfo.h"

#include <optional>

namespace tipwell::PlainKeyWait {

// Waited past the double-click interval, and the shortest wait.
inline constexpr double grace = 0.05;

// Whether a reported click waits instead of showing at once: a single click
// with a plain-key hint that has not waited yet.
bool waits(const std::optional<Hint>& hint, MouseAction action, bool waited);

// The click's time: the release time when known (above 0), else now.
double clickTime(double releaseTime, double now);

// How long the hint waits from now: until the interval plus the grace after
// the click, but never less than the grace (a late report still waits a
// moment for a press already under way).
double delay(double clickTime, double doubleClickInterval, double now);

// Whether a mouse press came after the click, given the seconds since the
// latest press (infinite when there was none): the hint is then dropped,
// also when that press came before the engine's report arrived.
bool secondClickFollowed(double clickTime, double now, double secondsSinceMouseDown);

}  // namespace tipwell::PlainKeyWait
