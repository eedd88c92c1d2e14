#pragma once
// Key combinations written three ways, brought to one form so that they can
// be compared: what an application publishes over AT-SPI (GTK's
// "<Primary>s", Qt's "Ctrl+S") and the keys of a hint in the program's debug
// log ("⌃S"). The form is the log's: modifier glyphs in the order ⌃⌥⇧⌘, then
// the key, letters upper-case, named keys as the program names them (↩, Esc,
// ←, PgUp, F5), and a symbol typed with shift on a US keyboard as shift and
// its key ("+" is "⇧=").
// Read here on its own rather than through the program's key-binding reader:
// a fault of that reader must show as a wrong hint, not as the truth.

#include <QString>

#include <optional>

namespace tipwell::bench {

// The accelerator of an AT-SPI key binding: GTK's "mnemonic;path;accelerator"
// (the last part) or a plain binding; nothing when there is none.
std::optional<QString> fromKeyBinding(const QString& binding);

// The keys of a hint as logged ("⌃⇧S", "↩", "Esc"); nothing when empty.
std::optional<QString> fromHintKeys(const QString& keys);

}  // namespace tipwell::bench
