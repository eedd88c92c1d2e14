#pragma once
// A recording stand-in for the coordinator: every call the views make is
// written to `calls` as "name" or "name(argument)"; nothing else happens
// unless a test hooks the call.

#include "app/AppState.h"
#include "app/CoreActions.h"

#include <QStringList>

#include <functional>

namespace tipwell::test {

class FakeCore : public CoreActions {
public:
    AppState appState;
    QStringList calls;
    // Runs inside the named call, after it was recorded.
    std::function<void(const QString&)> onCall;

    AppState& state() override { return appState; }

    void setEnabled(bool enabled) override { record("setEnabled", enabled); }
    void setMode(bool strict) override { record("setMode", strict ? "strict" : "relaxed"); }
    void mute(const QString& hintKey) override { record("mute", hintKey); }
    void unmuteAll() override { record("unmuteAll"); }
    void saveNow() override { record("saveNow"); }
    void refreshSavings() override { record("refreshSavings"); }
    void copyInspected() override { record("copyInspected"); }
    void openDataFolder() override { record("openDataFolder"); }
    void setGroup(const AppGroup& group, bool enabled) override { record("setGroup", group.id); }
    void setShortcut(const ShortcutRow& row, bool enabled) override { record("setShortcut", row.id()); }
    void deleteShortcut(const ShortcutRow& row) override { record("deleteShortcut", row.id()); }
    void resetGroup(const AppGroup& group) override { record("resetGroup", group.id); }
    void captureKeys(const ShortcutRow& row) override { record("captureKeys", row.id()); }
    void stopCapturingKeys() override { record("stopCapturingKeys"); }
    void importPack() override { record("importPack"); }
    void removePack(const QString& file) override { record("removePack", file); }
    void exportGroup(const AppGroup& group) override { record("exportGroup", group.id); }
    void saveShareCard() override { record("saveShareCard"); }
    void startTeaching() override { record("startTeaching"); }
    void cancelTeaching(const std::optional<QString>& message) override {
        record("cancelTeaching", message.value_or(QStringLiteral("nil")));
    }
    void showOnboarding() override { record("showOnboarding"); }
    void finishOnboarding() override { record("finishOnboarding"); }
    void requestAccessibility() override { record("requestAccessibility"); }
    void quit() override { record("quit"); }

    int count(const QString& name) const {
        int n = 0;
        for (const QString& call : calls) {
            if (call == name || call.startsWith(name + QLatin1Char('('))) ++n;
        }
        return n;
    }

private:
    void record(const char* name) { add(QLatin1String(name)); }
    void record(const char* name, bool value) { record(name, value ? "true" : "false"); }
    void record(const char* name, const char* value) { record(name, QLatin1String(value)); }
    void record(const char* name, const QString& value) {
        add(QLatin1String(name) + QLatin1Char('(') + value + QLatin1Char(')'));
    }
    void add(const QString& call) {
        calls.append(call);
        if (onCall) onCall(call);
    }
};

}  // namespace tipwell::test
