#pragma once
// Pack and shortcut editing from the pack pages: switching groups and
// shortcuts on and off, deleting, resetting, new keys for a shortcut, and
// copying the inspector's reading. Every edit is saved, then reloaded.

#include "app/KeyCapture.h"
#include "model/Shortcut.h"
#include "store/AppGroup.h"
#include "store/PackOverrides.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace tipwell {

class AppState;
class RuleReloading;
class Store;

class PackEditing {
public:
    PackEditing(AppState& state, Store& store, RuleReloading& rules);
    PackEditing(const PackEditing&) = delete;
    PackEditing& operator=(const PackEditing&) = delete;

    void setGroup(const AppGroup& group, bool enabled);
    void setShortcut(const ShortcutRow& row, bool enabled);
    void deleteShortcut(const ShortcutRow& row);
    void resetGroup(const AppGroup& group);
    void captureKeys(const ShortcutRow& row);
    void stopCapturingKeys();
    bool capturingKeys() const { return keyMonitor_ != nullptr; }
    void copyInspected();
    // Edits one pack's entry of the overrides, saves them and reloads.
    void editOverrides(const QString& file, const std::function<void(PackOverride&)>& change);

    // A key press as a shortcut: none for an auto-repeat, a lone modifier or
    // a whitespace character. No modifier is required.
    static std::optional<Shortcut> shortcut(const QKeyEvent& event);

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    AppState& state_;
    Store& store_;
    RuleReloading& rules_;
    std::unique_ptr<KeyCapture> keyMonitor_;
};

}  // namespace tipwell
