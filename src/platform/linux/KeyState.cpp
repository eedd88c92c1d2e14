#include "platform/linux/KeyState.h"

#include "platform/EventTapSource.h"

namespace tipwell {

namespace {

// evdev codes of the modifier keys.
constexpr int leftCtrl = 29, rightCtrl = 97;
constexpr int leftShift = 42, rightShift = 54;
constexpr int leftAlt = 56, rightAlt = 100;
constexpr int leftMeta = 125, rightMeta = 126;

bool inRange(int code) { return code >= 0 && code < KeyState::keyLimit; }

}  // namespace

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
    std::uint64_t f = 0;
    if (held_.test(leftShift) || held_.test(rightShift)) f |= EventFlags::shift;
    if (held_.test(leftCtrl) || held_.test(rightCtrl)) f |= EventFlags::control;
    if (held_.test(leftAlt) || held_.test(rightAlt)) f |= EventFlags::option;
    if (held_.test(leftMeta) || held_.test(rightMeta)) f |= EventFlags::command;
    return f;
}

bool KeyState::isModifier(int evdevCode) {
    switch (evdevCode) {
    case leftCtrl: case rightCtrl: case leftShift: case rightShift:
    case leftAlt: case rightAlt: case leftMeta: case rightMeta:
        return true;
    default:
        return false;
    }
}

}  // namespace tipwell
