#include "platform/linux/KeyState.h"

#include "model/KeyCodes.h"

namespace tipwell {

namespace {

bool inRange(int code) { return code >= 0 && code < KeyState::keyLimit; }

// The modifier keys when no layout is known, by X key code.
const ModifierKeys& withoutLayout() {
    static const ModifierKeys keys = [] {
        // evdev codes of the modifier keys
        constexpr int leftCtrl = 29, rightCtrl = 97, leftShift = 42, rightShift = 54;
        constexpr int leftAlt = 56, rightAlt = 100, leftMeta = 125, rightMeta = 126;
        ModifierKeys k;
        const auto add = [&](int evdev, Modifiers modifiers, bool levelShift = false) {
            k.insert(evdev + KeyCodes::xkbOffset, ModifierKey{modifiers, levelShift});
        };
        add(leftShift, Modifiers::shift());
        add(rightShift, Modifiers::shift());
        add(leftCtrl, Modifiers::control());
        add(rightCtrl, Modifiers::control());
        add(leftAlt, Modifiers::option());
        add(rightAlt, Modifiers{}, true);
        add(leftMeta, Modifiers::command());
        add(rightMeta, Modifiers::command());
        return k;
    }();
    return keys;
}

}  // namespace

const ModifierKeys& KeyState::modifierKeys() const { return modifierKeys_ ? *modifierKeys_ : withoutLayout(); }

std::optional<KeyState::KeyEvent> KeyState::handle(int evdevCode, bool press) {
    const bool repeat = press ? this->press(evdevCode) : false;
    if (!press) release(evdevCode);
    KeyEvent e;
    e.flags = flags();
    if (isModifier(evdevCode)) {
        if (repeat) return std::nullopt;
        e.type = EventType::flagsChanged;
    } else {
        e.type = press ? EventType::keyDown : EventType::keyUp;
        e.autorepeat = repeat;
    }
    // A key the table does not know still counts as a key press; its code
    // (-1) names no key.
    const auto virtualCode = KeyCodes::virtualFromEvdev(evdevCode);
    e.keyCode = virtualCode ? *virtualCode : -1;
    if (e.type != EventType::flagsChanged && levelShifted()) e.keyCode = -1;
    return e;
}

bool KeyState::press(int evdevCode) {
    if (!inRange(evdevCode)) return false;
    const bool repeat = held_.test(evdevCode);
    held_.set(evdevCode);
    return repeat;
}

void KeyState::release(int evdevCode) {
    if (inRange(evdevCode)) held_.reset(evdevCode);
}

bool KeyState::isHeld(int evdevCode) const {
    return inRange(evdevCode) && held_.test(evdevCode);
}

std::uint64_t KeyState::flags() const {
    Modifiers held;
    const ModifierKeys& keys = modifierKeys();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (isHeld(it.key() - KeyCodes::xkbOffset)) held.insert(it->modifiers);
    }
    std::uint64_t f = 0;
    if (held.contains(Modifiers::shift())) f |= EventFlags::shift;
    if (held.contains(Modifiers::control())) f |= EventFlags::control;
    if (held.contains(Modifiers::option())) f |= EventFlags::option;
    if (held.contains(Modifiers::command())) f |= EventFlags::command;
    return f;
}

bool KeyState::levelShifted() const {
    const ModifierKeys& keys = modifierKeys();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (it->levelShift && isHeld(it.key() - KeyCodes::xkbOffset)) return true;
    }
    return false;
}

bool KeyState::isModifier(int evdevCode) const {
    return inRange(evdevCode) && modifierKeys().contains(evdevCode + KeyCodes::xkbOffset);
}

}  // namespace tipwell
