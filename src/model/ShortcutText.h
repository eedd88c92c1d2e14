#pragma once
// Finds a shortcut written inside free text ("Bold (⌘B)", "Press Ctrl+Shift+P").

#include "model/Shortcut.h"

#include <QString>

#include <optional>

namespace tipwell::ShortcutText {

struct Match {
    Shortcut shortcut;  // normalized
    QString label;      // the text without the shortcut, cleaned

    friend bool operator==(const Match& a, const Match& b) {
        return a.shortcut == b.shortcut && a.label == b.label;
    }
};

// The first shortcut written in the text and the label that remains.
std::optional<Match> find(const QString& text);

// A key written alone in square brackets after a label ("Divide [/]",
// "Clear Display [Escape]"), as GNOME's calculator publishes the keys typed
// into it: that key with no modifier (shift where a US keyboard needs it),
// and the label. Nothing for a text that is only the brackets, or whose
// brackets hold words or modifiers.
std::optional<Match> findBracketedKey(const QString& text);

}  // namespace tipwell::ShortcutText
