#include "ui/Motion.h"

#include <QPointF>

#include <cmath>
#include <numbers>

namespace tipwell::Motion {

namespace {

// The step response of a damped spring, with the animation's progress mapped
// onto springSeconds of spring time; the last step lands exactly on 1.
qreal springValue(qreal progress) {
    if (progress >= 1) return 1;
    constexpr double response = 0.25;
    constexpr double damping = 0.6;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    const double t = progress * springSeconds;
    return 1 - std::exp(-decay * t) * (std::cos(omegaD * t) + decay / omegaD * std::sin(omegaD * t));
}

}  // namespace

QEasingCurve easeOut() { return QEasingCurve(QEasingCurve::OutQuad); }

QEasingCurve easeInOut() { return QEasingCurve(QEasingCurve::InOutQuad); }

QEasingCurve spring() {
    QEasingCurve curve;
    curve.setCustomType(springValue);
    return curve;
}

QEasingCurve panelIn() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.1), QPointF(1, 1));
    return curve;
}

}  // namespace tipwell::Motion
