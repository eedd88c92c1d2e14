#pragma once
// Global key combinations by virtual key code and modifier mask. Presses are
// delivered on the main thread with the id they were registered under.

#include <cstdint>
#include <functional>

namespace tipwell {

namespace HotKeyModifiers {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace HotKeyModifiers

// What became of a registration. The user is told the cause, so the
// refusals stay apart.
enum class HotKeyResult {
    registered,
    heldElsewhere,     // another program holds the combination
    noModifierKey,     // a modifier of it has no key on this keyboard (no Super mapped)
    noSuchKey,         // the key is not on this keyboard
    failed,            // anything else the system answered
};

class HotKeys {
public:
    virtual ~HotKeys() = default;
    // Registers (or replaces) the combination of `id`; on a refusal `id`
    // holds nothing.
    virtual HotKeyResult registerHotKey(std::uint32_t id, int keyCode, std::uint32_t modifiers) = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    // One handler for every id; called on the main thread.
    virtual void setOnPress(std::function<void(std::uint32_t id)> handler) = 0;
};

}  // namespace tipwell
