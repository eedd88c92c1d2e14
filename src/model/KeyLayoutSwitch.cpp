#include "model/KeyLayoutSwitch.h"

#include "model/KeyLayout.h"
#include "model/KeyboardLayoutProvider.h"

namespace tipwell {

KeyLayoutSwitch& KeyLayoutSwitch::instance() {
    static KeyLayoutSwitch notifier;
    return notifier;
}

void KeyLayoutSwitch::switched() {
    KeyLayout::shared().refresh();
    Q_EMIT instance().changed();
}

void KeyLayoutSwitch::follow(KeyboardLayoutProvider* provider) {
    KeyLayout::shared().setProvider(provider);
    if (provider) provider->setOnChange([] { switched(); });
    switched();
}

}  // namespace tipwell
