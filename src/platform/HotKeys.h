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

class HotKeys {
public:
    virtual ~HotKeys() = default;
    // Registers (or replaces) the combination of `id`; false when the system
    // refuses it (for example when another program holds it).
    virtual bool registerHotKey(std::uint32_t id, int keyCode, std::uint32_t modifiers) = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    // One handler for every id; called on the main thread.
    virtual void setOnPress(std::function<void(std::uint32_t id)> handler) = 0;
};

}  // namespace tipwell
