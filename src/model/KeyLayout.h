#pragma once
// The process-wide cache of the current keyboard layout: which character a
// virtual key code types when pressed without modifiers, and which keys are
// modifiers and of what kind. Refreshed on the main thread, read on the
// event-tap thread.

#include "model/KeyboardLayoutProvider.h"
#include "model/Shortcut.h"

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tipwell {

// What a key does while it is held, on a layout.
struct ModifierKey {
    Modifiers modifiers;      // the ⌃ ⌥ ⇧ ⌘ it sets
    bool levelShift = false;  // it selects another level or group (AltGr, Mode_switch): never ⌥
};

// How a character is typed on a layout: the key, named by what it types
// alone, and whether Shift or a level key (AltGr) must be held with it.
struct KeyStroke {
    QString key;
    bool shift = false;
    bool levelShift = false;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The modifier keys of a layout by X key code (the evdev code + 8); a key that
// is no modifier is absent.
using ModifierKeys = QHash<int, ModifierKey>;

class KeyLayout {
public:
    // Layout names from the environment (XKB_DEFAULT_*), "us" when none.
    static KeyboardLayoutNames environmentNames();

    // The shared instance; until a provider is set it reads the names from
    // the environment.
    static KeyLayout& shared();

    // A provider of nothing uses environmentNames(). Not owned.
    explicit KeyLayout(KeyboardLayoutProvider* provider = nullptr);
    void setProvider(KeyboardLayoutProvider* provider);

    // Reloads the layout. When there is no layout or it cannot be compiled the
    // answers of the last good layout stay.
    void refresh();

    // The text the key types without modifiers; nothing before the first
    // refresh, for dead keys, for keys that type only control characters and
    // for codes outside 0...65535. On the current layout, or with `typedAt`
    // (uptime in nanoseconds) on the layout in force then: a key read after a
    // switch, typed before it, was typed on the layout before.
    std::optional<QString> character(qint64 keyCode, std::uint64_t typedAt = 0) const;

    // Whether a layout has been read.
    bool isLoaded() const;

    // What the key types with Shift held; nothing as for character().
    std::optional<QString> shiftedCharacter(qint64 keyCode, std::uint64_t typedAt = 0) const;

    // The key that types a character on the current layout, preferring the
    // fewest keys held (alone, then Shift, then AltGr) and leaving out the
    // keypad; nothing before the first refresh or when no key types it.
    std::optional<KeyStroke> strokeFor(const QString& character) const;

    // The modifier keys of the current layout, as its keymap defines them;
    // nothing before the first refresh.
    std::shared_ptr<const ModifierKeys> modifierKeys() const;

private:
    struct Compiled {
        // What every key of the virtual key-code range types; null for nothing.
        std::array<QString, 128> characters;
        std::array<QString, 128> shifted;
        QHash<QString, KeyStroke> strokes;
        std::shared_ptr<const ModifierKeys> modifiers;
    };
    static std::shared_ptr<const Compiled> compile(const KeyboardLayoutSource& source);
    std::shared_ptr<const Compiled> layoutAt(std::uint64_t typedAt) const;

    // A layout and the uptime from which it was in force.
    struct Era {
        std::uint64_t since = 0;
        std::shared_ptr<const Compiled> layout;
    };
    // Switches back and forth are quick; a key is read well within four.
    static constexpr int erasKept = 4;

    mutable std::mutex lock_;
    KeyboardLayoutProvider* provider_ = nullptr;
    std::shared_ptr<const Compiled> layout_;
    std::optional<KeyboardLayoutSource> source_;  // what layout_ was compiled from
    std::vector<Era> eras_;                       // oldest first; the last is layout_
};

}  // namespace tipwell
