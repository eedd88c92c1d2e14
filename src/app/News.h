#pragma once
// What the coordinator tells the user of its own doing, on the panel's home
// page and in bubbles without keys. The texts live here once, for the
// coordinator, its tests and the README's pictures.

#include "model/ElementInfo.h"

#include <QString>

namespace tipwell::News {

// The home page's line once Tipwell has switched the desktop's accessibility
// on: toolkits publish their trees only when they start with it on.
QString accessibilitySwitchedOn();
// The same as a bubble: two short lines.
Hint accessibilityBubble();

// A result the user asked for in the panel, as a bubble signed "Tipwell".
Hint resultBubble(const QString& text);

}  // namespace tipwell::News
