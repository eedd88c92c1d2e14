#pragma once
// What raw key presses and releases tell: which keys are held (so that a key
// pressed again without a release is an auto-repeat) and the modifier flags
// in the event vocabulary. Key codes are Linux evdev codes.

#include <bitset>
#include <cstdint>

namespace tipwell {

class KeyState {
public:
    static constexpr int keyLimit = 768;  // evdev key codes end below this

    // Records a press; answers whether it is an auto-repeat (the key was
    // already held).
    bool press(int evdevCode);
    void release(int evdevCode);
    // Forgets every held key (the listener lost track, for example after a
    // restart of its connection).
    void clear() { held_.reset(); }

    bool isHeld(int evdevCode) const;

    // Shift, control, option (Alt) and command (Super) flag bits of the keys
    // held now, left and right alike.
    std::uint64_t flags() const;

    // Whether the key is one of the modifier keys flags() looks at.
    static bool isModifier(int evdevCode);

private:
    std::bitset<keyLimit> held_;
};

}  // namespace tipwell
