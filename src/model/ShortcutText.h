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

}  // namespace tipwell::ShortcutText
