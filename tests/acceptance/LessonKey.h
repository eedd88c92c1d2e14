#pragma once
// The walkthrough's lesson key as xdotool names it ("alt+Left"), from the
// lesson's own hint: the key the walkthrough teaches, whatever it is; "" when
// the keyboard has no such key.

#include <QString>

typedef struct _XDisplay Display;

namespace tipwell::testing {

QString lessonKeyForXdotool(Display* dpy);

}  // namespace tipwell::testing
