#pragma once
// Keys as a Linux desktop names them on screen: "Ctrl" "Shift" "T" as caps,
// "Ctrl+Shift+T" inline. Packs, overrides and stats keep the glyph notation
// (⌃⌥⇧⌘ ↩ ⌫ …); these functions only change what is drawn or written for the
// user, so they run where a view takes a keys text or a hint text.

#include "model/Shortcut.h"

namespace tipwell {
class KeyLayout;
}

#include <QString>
#include <QStringList>

namespace tipwell::KeyDisplay {

// The Linux name of one key cap: "⌃" gives "Ctrl", "↩" gives "Enter";
// arrows, letters, F-keys and names already in Linux form are unchanged.
QString capName(const QString& cap);

// True for a modifier cap, in either notation (⌘ or Super, fn or Fn).
bool isModifier(const QString& cap);

// The caps drawn for a keys text ("⇧ ⌘ T", "⌃⌥⌘ + K"): Linux names, the
// leading modifiers in the order Ctrl, Alt, Shift, Super, no "+" caps
// between them, and a symbol named by the keys that type it on the current
// layout (onLayout).
QStringList caps(const QString& keys);

// Shown caps with a symbol key named by the keys to press on a layout. Keys
// texts keep the US keyboard's form ("⌃⇧=" is Ctrl and +), so Shift with the
// key under a US symbol stands for that symbol: on German "Ctrl" "Shift" "="
// becomes "Ctrl" "+", and "Ctrl" "=" becomes "Ctrl" "Shift" "0". A symbol
// the layout types only with AltGr or not at all is shown as itself. Letters,
// digits, named keys, symbols not in the US form ("?" for a key still to be
// pressed) and caps of any other shape are unchanged.
QStringList onLayout(const QStringList& shownCaps, const KeyLayout& layout);
// The same for caps already split.
QStringList shownCaps(const QStringList& caps);

// A keys text in one line: "⌃⇧T" gives "Ctrl+Shift+T".
QString inlineText(const QString& keys);
QString inlineText(const Shortcut& shortcut);

// A free text (a hint, a notice) with every key written in glyphs turned into
// the inline form: "Close tab. ⌃⇧T reopens it" gives "Close tab. Ctrl+Shift+T
// reopens it", "Hold ⌘ and tap [." gives "Hold Super and tap [.". Text
// without glyphs comes back unchanged.
QString prose(const QString& text);

}  // namespace tipwell::KeyDisplay
