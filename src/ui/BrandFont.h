#pragma once
// The faces the views draw with. Sizes are in logical pixels (the design's
// points), so a layout measures the same on every screen.
//
// Text face: Inter (Regular, Medium, SemiBold); display face: Inter Display
// ExtraBold; DejaVu Sans fills in glyphs Inter lacks (⌘ ⌥ ⌃ ⇧ ⎋ …).

#include <QFont>
#include <QString>

namespace tipwell {

namespace BrandFont {
// Registers the .woff2 files of the resources folder "Fonts", once; later
// calls do nothing, failures are not retried.
void registerFonts();
// For tests: the folder registerFonts() would read and whether it ran.
QString fontsFolder();
bool registered();

// The walkthrough's text face: SemiBold for semibold and bold, Medium for
// medium, Regular otherwise.
QFont font(double size, QFont::Weight weight = QFont::Normal);
// The walkthrough's title face.
QFont display(double size);
}  // namespace BrandFont

// The panel's and the bubble's "system font". `rounded` is the same face:
// no rounded design is installed with the program.
namespace SystemFont {
QFont font(double size, QFont::Weight weight = QFont::Normal);
QFont rounded(double size, QFont::Weight weight = QFont::Normal);
}  // namespace SystemFont

}  // namespace tipwell
