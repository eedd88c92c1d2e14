#pragma once
// Colour tokens: Theme for the bubble, the panel and the pack pages; Brand for
// the walkthrough. Each is built once.

#include <QColor>

class QPalette;

namespace tipwell {

namespace Theme {
QColor ink();        // sRGB 0.11, 0.11, 0.12
QColor secondary();  // sRGB 0.43, 0.43, 0.45
QColor surface();    // sRGB 0.96, 0.96, 0.97
QColor hairline();   // black at 0.08
QColor accent();     // sRGB 0, 0.44, 0.89
// The one error red of the panel.
QColor error();      // sRGB 0.8, 0.15, 0.1
// The panel's light palette, for every window of the program's own.
QPalette palette();
}  // namespace Theme

// Colour arithmetic the painters share.
namespace Colors {
// The colour with its opacity multiplied by `alpha`.
QColor withAlpha(QColor color, double alpha);
// From `from` (t = 0) to `to` (t = 1), t clamped, every channel alike.
QColor mix(const QColor& from, const QColor& to, double t);
}  // namespace Colors

namespace Brand {
QColor ink();              // #15151C
QColor lemon();            // #FFF3B3
QColor lemonDeep();        // #F2DC5D
QColor accent();           // #3B55F6
QColor mint();             // #D3F6E4
QColor muted();            // #6A6A7C
QColor edge();             // #D9D9E4
QColor line();             // #E9E9F1
QColor wash();             // #F6F6FA
QColor onDark();           // white at 0.92
QColor onDarkSecondary();  // #C9C9D4
QColor mouseBar();         // #FFB899
QColor keysBar();          // #7FDCAA
}  // namespace Brand

}  // namespace tipwell
