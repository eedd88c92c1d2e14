#include "walkthrough/DemoTimeline.h"

#include "walkthrough/OnboardingFlow.h"

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace DemoTimeline {

double ease(double s) {
    return s < 0.5 ? 2 * s * s : 1 - (2 - 2 * s) * (2 - 2 * s) / 2;
}

namespace {

// The time into the loop, 0 ≤ x < loopLength.
double intoLoop(double seconds) {
    double x = std::isfinite(seconds) ? std::fmod(seconds, loopLength) : 0.0;
    if (x < 0) x += loopLength;
    if (x >= loopLength) x = 0;  // -tiny + loopLength rounds up to the length itself
    return x;
}

}  // namespace

Frame frame(double seconds, bool reduceMotion) {
    if (reduceMotion) {
        return Frame{1, tripLength, std::nullopt, 1, 1, 1};
    }
    const double x = intoLoop(seconds);
    const double a = std::max(0.0, x - stillTime);
    const double s = std::min(1.0, a / tripLength);
    Frame f;
    f.progress = ease(s);
    f.elapsed = std::min(tripLength, a);
    const double c = a - tripLength;
    if (c >= 0) f.clickAge = c;
    f.fade = x <= fadeStart ? 1.0 : std::max(0.0, (loopLength - x) / fadeLength);
    f.compare = c <= cardDelay ? 0.0 : std::min((c - cardDelay) * cardRate, 1.0) * f.fade;
    const double r = std::clamp((c - barDelay) * barRate, 0.0, 1.0);
    f.bars = 1 - (1 - r) * (1 - r) * (1 - r);
    return f;
}

double nextTick(double seconds) {
    constexpr double moving = 1.0 / 60;
    constexpr double fading = 1.0 / 30;
    const double x = intoLoop(seconds);
    // Frames fall on the loop's own grid, so that a late tick is followed
    // by an early one rather than the rate drifting.
    const auto onGrid = [x](double interval) {
        const double rest = interval - std::fmod(x, interval);
        return rest > 1e-6 ? rest : interval;
    };
    if (x < stillTime) return std::max(stillTime - x, moving);
    if (x < settled) return onGrid(moving);
    if (x < fadeStart) return std::max(fadeStart - x, moving);
    return onGrid(fading);
}

QPointF point(double p, QSizeF size) {
    const double q = 1 - p;
    const double x = 0.80 * q * q * q + 1.02 * 3 * q * q * p + 0.48 * 3 * q * p * p + 0.14 * p * p * p;
    const double y = 0.86 * q * q * q + 0.45 * 3 * q * q * p + 0.66 * 3 * q * p * p + 0.30 * p * p * p;
    return {size.width() * x, size.height() * y};
}

}  // namespace DemoTimeline

namespace DemoCard {

double saving() { return mouseSeconds - keysSeconds; }

QString secondsText(double seconds) { return QString::asprintf("%.1f s", seconds); }

QString caption() {
    return QStringLiteral("Press ") + OnboardingFlow::lessonKeys() + QStringLiteral(" next time · save ") +
           QString::asprintf("%.1f", saving()) + QStringLiteral(" s");
}

}  // namespace DemoCard

}  // namespace tipwell
