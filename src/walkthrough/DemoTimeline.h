#pragma once
// The pure timing of the walkthrough's pointer demo: a time since the demo
// began becomes one frame, a progress becomes a point on the pointer's path.
// Also the comparison card's two row times and the saving its caption states.
// No clock, no view: callable from any thread.

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <optional>

namespace tipwell {

namespace DemoTimeline {

struct Frame {
    double progress = 0;              // eased position along the path, 0…1
    double elapsed = 0;               // the timer's seconds, 0…1.8
    std::optional<double> clickAge;   // seconds since the click; absent before it
    double fade = 1;                  // end-of-loop fade of pointer, trail and card
    double compare = 0;               // visibility of the comparison card
    double bars = 0;                  // growth of the card's bars

    bool operator==(const Frame&) const = default;
};

inline constexpr double loopLength = 7.5;
inline constexpr double stillTime = 0.6;
inline constexpr double tripLength = 1.8;
inline constexpr double fadeStart = 6.8;
inline constexpr double fadeLength = 0.7;
inline constexpr double cardDelay = 0.25;
inline constexpr double cardRate = 4.0;
inline constexpr double barDelay = 0.35;
inline constexpr double barRate = 2.2;
// The click's ripple and the timer last this long after the click.
inline constexpr double clickMark = 0.5;
// Points on the path up to the target: the trail has at most this many after
// its start.
inline constexpr int trailPoints = 90;
// From here on the scene is held: the card is up, its bars are grown and the
// click has left no mark, until the fade begins.
inline constexpr double settled =
    stillTime + tripLength + std::max({clickMark, cardDelay + 1 / cardRate, barDelay + 1 / barRate});

// `seconds` since the demo began; a negative time wraps into the loop.
Frame frame(double seconds, bool reduceMotion);
// How long after `seconds` the picture next needs drawing: the next of 60
// frames a second (on the loop's grid) while something travels, grows or
// rises, of 30 while everything only fades out, and in the still start and
// the held scene the time until the next motion begins.
double nextTick(double seconds);
// The point of the path at `progress` (not clamped) in `size`, top-left origin.
QPointF point(double progress, QSizeF size);
// The quadratic ease in and out of the trip.
double ease(double fraction);

}  // namespace DemoTimeline

// The comparison card's figures: the mouse trip is the demo's trip.
namespace DemoCard {
inline constexpr double mouseSeconds = DemoTimeline::tripLength;
inline constexpr double keysSeconds = 0.2;
// What the shortcut saves over the mouse trip.
double saving();
// "1.8 s": one decimal, C locale.
QString secondsText(double seconds);
// "Press ⌥ ← next time · save 1.6 s".
QString caption();
}  // namespace DemoCard

}  // namespace tipwell
