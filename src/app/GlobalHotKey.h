#pragma once
// One system-wide key combination of the program ("mode" id 1, "teach" id 2),
// registered through the platform's hot keys. Main thread only.

#include "model/Shortcut.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tipwell {

class GlobalHotKey {
public:
    GlobalHotKey(std::uint32_t id, QString name);
    ~GlobalHotKey();
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;

    // Called when the registered combination is pressed.
    std::function<void()> onPress;

    std::uint32_t id() const { return id_; }
    const QString& name() const { return name_; }
    // The combination registered now; absent when none is.
    const std::optional<Shortcut>& shortcut() const { return shortcut_; }

    // Makes `shortcut` the registered combination (absent: none). True when
    // the hot key ends in the requested state.
    bool registerShortcut(const std::optional<Shortcut>& shortcut);

private:
    std::uint32_t id_;
    QString name_;
    std::optional<Shortcut> shortcut_;
};

}  // namespace tipwell
