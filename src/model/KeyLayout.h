#pragma once
// The process-wide cache of the current keyboard layout: which character a
// virtual key code types when pressed without modifiers. Refreshed on the
// main thread, read on the event-tap thread.

#include "platform/KeyboardLayoutProvider.h"

#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace tipwell {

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

    // The text the key types on the current layout without modifiers; nothing
    // before the first refresh, for dead keys, for keys that type only control
    // characters and for codes outside 0...65535.
    std::optional<QString> character(qint64 keyCode) const;

private:
    // What every key of the virtual key-code range types; null for nothing.
    using Table = std::array<QString, 128>;
    static std::shared_ptr<const Table> compile(const KeyboardLayoutSource& source);

    mutable std::mutex lock_;
    KeyboardLayoutProvider* provider_ = nullptr;
    std::shared_ptr<const Table> layout_;
};

}  // namespace tipwell
