#pragma once
// A menu item's key binding as toolkits publish it over AT-SPI, read into the
// menu-item attributes the program asks for: the command character and the
// menu modifier bits (1 shift, 2 option, 4 control, 8 no command).
//
// GTK publishes "mnemonic;path;accelerator" with accelerators such as
// "<Control><Shift>s" or "<Primary>plus"; Qt publishes "Ctrl+Shift+S" (one
// binding per ';'-separated part).

#include <QString>

#include <optional>

namespace tipwell::AtspiKeyBinding {

inline constexpr int menuShift = 1;
inline constexpr int menuOption = 2;
inline constexpr int menuControl = 4;
inline constexpr int menuNoCommand = 8;

struct MenuKey {
    // One character: the key's own character ("S", "+"), or the character the
    // menu interface uses for a named key ("\r", U+F704 for F1, ...).
    QString commandCharacter;
    int menuModifiers = menuNoCommand;
    friend bool operator==(const MenuKey&, const MenuKey&) = default;
};

// The shortcut of a key-binding text; nothing when it holds no accelerator
// (empty, a bare mnemonic, a key sequence of several chords, an unknown key
// or modifier).
std::optional<MenuKey> parse(const QString& binding);

// Whether a binding is only a mnemonic, which works while its menu or
// popover is open: GTK publishes a button's (a popover's item too) as
// "<Alt>s" alone, and Qt a menu item's without a shortcut as "Alt+S", with
// a letter of the label.
bool isMnemonic(const QString& binding, const QString& label);

// One accelerator ("<Control>s", "Ctrl+S", "F5").
std::optional<MenuKey> parseAccelerator(const QString& accelerator);

}  // namespace tipwell::AtspiKeyBinding
