#pragma once
// Where the current keyboard layout comes from: either layout names (rules,
// model, layout, variant, options) compiled locally, or a complete keymap
// text. Change notices arrive on the main thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tipwell {

struct KeyboardLayoutNames {
    QString rules;
    QString model;
    QString layout;   // e.g. "us", "fr", "de,us"
    QString variant;
    QString options;
    friend bool operator==(const KeyboardLayoutNames&, const KeyboardLayoutNames&) = default;
};

struct KeyboardLayoutSource {
    std::optional<KeyboardLayoutNames> names;
    QByteArray keymapText;   // used when `names` is absent
    quint32 group = 0;       // the active layout of a multi-layout keymap
    // When the system switched to this layout (uptime in nanoseconds, on the
    // clock of key events' timestamps); 0 when it does not tell.
    std::uint64_t since = 0;

    // The same layout, whenever it was selected.
    bool sameLayout(const KeyboardLayoutSource& other) const {
        return names == other.names && keymapText == other.keymapText && group == other.group;
    }
};

class KeyboardLayoutProvider {
public:
    virtual ~KeyboardLayoutProvider() = default;
    // The current layout; nothing when none can be had (an input method
    // without a layout).
    virtual std::optional<KeyboardLayoutSource> currentLayout() = 0;
    // Called on the main thread when the selected layout changed.
    virtual void setOnChange(std::function<void()> handler) = 0;
};

}  // namespace tipwell
