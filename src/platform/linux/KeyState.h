#pragma once
// What raw key presses and releases tell: which keys are held (so that a key
// pressed again without a release is an auto-repeat), the modifier flags in
// the event vocabulary, and the key event the tap reports. Key codes are
// Linux evdev codes. Which keys are modifiers, and of what kind, comes from
// the keyboard layout's keymap.

#include "model/KeyLayout.h"
#include "platform/EventTapSource.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>

namespace tipwell {

class KeyState {
public:
    static constexpr int keyLimit = 768;  // evdev key codes end below this

    struct KeyEvent {
        EventType type = EventType::null;  // keyDown, keyUp or flagsChanged
        std::uint64_t flags = 0;
        std::int64_t keyCode = -1;         // virtual key code; -1 names no key
        bool autorepeat = false;
    };

    // The modifier keys of the current layout (KeyLayout::modifierKeys).
    // Without them: both Shift, Control and Super keys, the left Alt key as
    // ⌥, and the right Alt key as a level shift, which it is on most layouts
    // (AltGr).
    void setModifierKeys(std::shared_ptr<const ModifierKeys> keys) { modifierKeys_ = std::move(keys); }

    // A raw press or release as the tap reports it: a modifier key gives
    // flagsChanged (nothing while it is held down and repeats), any other key
    // keyDown or keyUp. A key pressed while a level shift is held types
    // something its code does not name: it names no key.
    std::optional<KeyEvent> handle(int evdevCode, bool press);

    // Records a press; answers whether it is an auto-repeat (the key was
    // already held).
    bool press(int evdevCode);
    void release(int evdevCode);
    // Forgets every held key (the listener lost track, for example after a
    // restart of its connection).
    void clear() { held_.reset(); }

    bool isHeld(int evdevCode) const;

    // Shift, control, option (Alt) and command (Super) flag bits of the keys
    // held now.
    std::uint64_t flags() const;
    // Whether a key held now selects another level (AltGr and the like).
    bool levelShifted() const;

    // Whether the key is a modifier key (a level shift included).
    bool isModifier(int evdevCode) const;

private:
    const ModifierKeys& modifierKeys() const;

    std::bitset<keyLimit> held_;
    std::shared_ptr<const ModifierKeys> modifierKeys_;
};

}  // namespace tipwell
