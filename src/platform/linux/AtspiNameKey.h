#pragma once
// A menu item whose key is written at the end of its name, as Chromium's
// menus publish theirs ("Reload Ctrl+R", "Back Alt+Left Arrow"): the name
// without the key, and the key.

#include "platform/linux/AtspiKeyBinding.h"

#include <QString>

#include <optional>

namespace tipwell::AtspiNameKey {

struct Split {
    QString label;
    AtspiKeyBinding::MenuKey key;
    friend bool operator==(const Split&, const Split&) = default;
};

// Nothing when the name does not end in a key with Ctrl, Alt or Super after
// a label: a name that is only a key, or plain words, stays as it is.
std::optional<Split> split(const QString& name);

}  // namespace tipwell::AtspiNameKey
