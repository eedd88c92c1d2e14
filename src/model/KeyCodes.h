#pragma once
// The one fixed table between the platform's virtual key codes (the ones
// events and rules use) and Linux evdev key codes. XKB key codes are the evdev
// codes plus 8. Header-only: the keyboard layout of the model and the Linux
// backend both read it.

#include <array>
#include <optional>
#include <utility>

namespace tipwell::KeyCodes {

inline constexpr int xkbOffset = 8;

namespace detail {

// (virtual key code, evdev key code) of every key both sides know.
inline constexpr std::pair<int, int> pairs[] = {
    // Letters, digits and punctuation of the main block.
    {0x00, 30},  {0x01, 31},  {0x02, 32},  {0x03, 33},  {0x04, 35},  {0x05, 34},  {0x06, 44},
    {0x07, 45},  {0x08, 46},  {0x09, 47},  {0x0A, 86},  {0x0B, 48},  {0x0C, 16},  {0x0D, 17},
    {0x0E, 18},  {0x0F, 19},  {0x10, 21},  {0x11, 20},  {0x12, 2},   {0x13, 3},   {0x14, 4},
    {0x15, 5},   {0x16, 7},   {0x17, 6},   {0x18, 13},  {0x19, 10},  {0x1A, 8},   {0x1B, 12},
    {0x1C, 9},   {0x1D, 11},  {0x1E, 27},  {0x1F, 24},  {0x20, 22},  {0x21, 26},  {0x22, 23},
    {0x23, 25},  {0x24, 28},  {0x25, 38},  {0x26, 36},  {0x27, 40},  {0x28, 37},  {0x29, 39},
    {0x2A, 43},  {0x2B, 51},  {0x2C, 53},  {0x2D, 49},  {0x2E, 50},  {0x2F, 52},  {0x30, 15},
    {0x31, 57},  {0x32, 41},  {0x33, 14},  {0x35, 1},
    // Modifiers.
    {0x36, 126}, {0x37, 125}, {0x38, 42},  {0x39, 58},  {0x3A, 56},  {0x3B, 29},  {0x3C, 54},
    {0x3D, 100}, {0x3E, 97},  {0x3F, 464},
    // Keypad.
    {0x41, 83},  {0x43, 55},  {0x45, 78},  {0x47, 69},  {0x4B, 98},  {0x4C, 96},  {0x4E, 74},
    {0x51, 117}, {0x52, 82},  {0x53, 79},  {0x54, 80},  {0x55, 81},  {0x56, 75},  {0x57, 76},
    {0x58, 77},  {0x59, 71},  {0x5B, 72},  {0x5C, 73},
    // Volume.
    {0x48, 115}, {0x49, 114}, {0x4A, 113},
    // Japanese keys.
    {0x5D, 124}, {0x5E, 89},  {0x5F, 95},  {0x66, 123}, {0x68, 122},
    // Function keys.
    {0x7A, 59},  {0x78, 60},  {0x63, 61},  {0x76, 62},  {0x60, 63},  {0x61, 64},  {0x62, 65},
    {0x64, 66},  {0x65, 67},  {0x6D, 68},  {0x67, 87},  {0x6F, 88},  {0x69, 183}, {0x6B, 184},
    {0x71, 185}, {0x6A, 186}, {0x40, 187}, {0x4F, 188}, {0x50, 189}, {0x5A, 190},
    // Navigation; Help sits where PC keyboards have Insert.
    {0x72, 110}, {0x73, 102}, {0x74, 104}, {0x75, 111}, {0x77, 107}, {0x79, 109},
    {0x7B, 105}, {0x7C, 106}, {0x7D, 108}, {0x7E, 103},
};

inline constexpr int virtualCount = 128;
inline constexpr int evdevCount = 512;

struct Tables {
    std::array<short, virtualCount> toEvdev{};
    std::array<short, evdevCount> toVirtual{};
};

constexpr Tables makeTables() {
    Tables t{};
    for (auto& v : t.toEvdev) v = -1;
    for (auto& e : t.toVirtual) e = -1;
    for (const auto& [v, e] : pairs) {
        t.toEvdev[static_cast<std::size_t>(v)] = static_cast<short>(e);
        t.toVirtual[static_cast<std::size_t>(e)] = static_cast<short>(v);
    }
    return t;
}

inline constexpr Tables tables = makeTables();

}  // namespace detail

constexpr std::optional<int> evdevFromVirtual(int virtualKeyCode) {
    if (virtualKeyCode < 0 || virtualKeyCode >= detail::virtualCount) return std::nullopt;
    const int e = detail::tables.toEvdev[static_cast<std::size_t>(virtualKeyCode)];
    if (e < 0) return std::nullopt;
    return e;
}

constexpr std::optional<int> virtualFromEvdev(int evdevKeyCode) {
    if (evdevKeyCode < 0 || evdevKeyCode >= detail::evdevCount) return std::nullopt;
    const int v = detail::tables.toVirtual[static_cast<std::size_t>(evdevKeyCode)];
    if (v < 0) return std::nullopt;
    return v;
}

constexpr std::optional<int> xkbFromVirtual(int virtualKeyCode) {
    const auto e = evdevFromVirtual(virtualKeyCode);
    if (!e) return std::nullopt;
    return *e + xkbOffset;
}

constexpr std::optional<int> virtualFromXkb(int xkbKeyCode) { return virtualFromEvdev(xkbKeyCode - xkbOffset); }

// Every virtual key code is listed once and every evdev code once.
static_assert([] {
    std::array<int, detail::virtualCount> v{};
    std::array<int, detail::evdevCount> e{};
    for (const auto& [a, b] : detail::pairs) {
        if (++v[static_cast<std::size_t>(a)] > 1 || ++e[static_cast<std::size_t>(b)] > 1) return false;
    }
    return true;
}());

}  // namespace tipwell::KeyCodes
