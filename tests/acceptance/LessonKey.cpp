#include "LessonKey.h"

#include "app/GlobalHotKey.h"
#include "model/ElementInfo.h"
#include "model/KeyCodes.h"
#include "walkthrough/OnboardingController.h"

#include <QStringList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tipwell::testing {

QString lessonKeyForXdotool(Display* dpy) {
    const std::optional<Shortcut> shortcut = OnboardingController::lessonHint().shortcut;
    if (!shortcut) return {};
    QStringList parts;
    if (shortcut->modifiers.contains(Modifiers::control())) parts << QStringLiteral("ctrl");
    if (shortcut->modifiers.contains(Modifiers::option())) parts << QStringLiteral("alt");
    if (shortcut->modifiers.contains(Modifiers::shift())) parts << QStringLiteral("shift");
    if (shortcut->modifiers.contains(Modifiers::command())) parts << QStringLiteral("super");
    const std::optional<int> virtualKey = GlobalHotKey::keyCode(shortcut->key);
    if (!virtualKey) return {};
    const std::optional<int> code = KeyCodes::xkbFromVirtual(*virtualKey);
    if (!code) return {};
    const KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(*code), 0, 0);
    const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
    if (!name) return {};
    parts << QString::fromLatin1(name);
    return parts.join(u'+');
}

}  // namespace tipwell::testing
