#pragma once
// The coordinator's operations that the panel, the pack pages and the
// walkthrough call. Core implements them; view tests drive a recording fake.
// Every operation runs on the main thread and reports only through AppState
// or the log.

#include "store/AppGroup.h"

#include <QString>

#include <optional>

namespace tipwell {

class AppState;

class CoreActions {
public:
    virtual ~CoreActions() = default;

    virtual AppState& state() = 0;

    // Switches and counters.
    virtual void setEnabled(bool enabled) = 0;
    virtual void setMode(bool strict) = 0;
    virtual void mute(const QString& hintKey) = 0;
    virtual void unmuteAll() = 0;
    virtual void saveNow() = 0;
    virtual void refreshSavings() = 0;
    virtual void copyInspected() = 0;
    virtual void openDataFolder() = 0;

    // Pack pages.
    virtual void setGroup(const AppGroup& group, bool enabled) = 0;
    virtual void setShortcut(const ShortcutRow& row, bool enabled) = 0;
    virtual void deleteShortcut(const ShortcutRow& row) = 0;
    virtual void resetGroup(const AppGroup& group) = 0;
    virtual void captureKeys(const ShortcutRow& row) = 0;
    virtual void stopCapturingKeys() = 0;

    // Pack files and the share image.
    virtual void importPack() = 0;
    virtual void removePack(const QString& file) = 0;
    virtual void exportGroup(const AppGroup& group) = 0;
    virtual void saveShareCard() = 0;

    // Teaching.
    virtual void startTeaching() = 0;
    virtual void cancelTeaching(const std::optional<QString>& message) = 0;

    // Walkthrough and permission.
    virtual void showOnboarding() = 0;
    virtual void finishOnboarding() = 0;
    virtual void requestAccessibility() = 0;

    // The footer's Quit: saves, then ends the application.
    virtual void quit() = 0;
};

}  // namespace tipwell
