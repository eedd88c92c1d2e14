#pragma once
// The walkthrough's timing curves, in Qt's easing vocabulary.

#include <QEasingCurve>

namespace tipwell::Motion {

QEasingCurve easeOut();
QEasingCurve easeInOut();
// A damped spring of response 0.25 s and damping fraction 0.6, run over
// `springSeconds`; it overshoots once before it settles.
QEasingCurve spring();
inline constexpr double springSeconds = 0.45;
// The panels' fade-in: control points (0.2, 0.9) and (0.3, 1.1), a slight
// overshoot before it settles.
QEasingCurve panelIn();

// Milliseconds of a duration in seconds.
inline int ms(double seconds) { return static_cast<int>(seconds * 1000 + 0.5); }

}  // namespace tipwell::Motion
