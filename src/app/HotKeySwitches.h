#pragma once
// The program's two hot keys, the mode key and the teach key, registered
// from the settings; the on/off switch and the mode they and the panel set,
// saved to settings.json; and the mode key's own bubbles. Main thread only.

#include "app/GlobalHotKey.h"
#include "app/ModeKey.h"
#include "model/Settings.h"
#include "platform/DelayedWork.h"

#include <QString>

#include <functional>

namespace tipwell {

class AppState;
class Clock;
class HintPresenter;
class MainThreadScheduler;
class Store;

class HotKeySwitches {
public:
    // `reconfigure`: gives the engine the settings again after a mode switch.
    // `noticesChanged`: a key's problem may have come or gone.
    HotKeySwitches(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store, Settings& settings,
            HintPresenter& bubble, std::function<void()> reconfigure, std::function<void()> noticesChanged);
    HotKeySwitches(const HotKeySwitches&) = delete;
    HotKeySwitches& operator=(const HotKeySwitches&) = delete;

    GlobalHotKey& modeKey() { return modeKey_; }
    const GlobalHotKey& modeKey() const { return modeKey_; }
    GlobalHotKey& teachKey() { return teachKey_; }
    const GlobalHotKey& teachKey() const { return teachKey_; }

    // Registers both keys as the settings name them. While teaching, the mode
    // key stays unregistered.
    void registerKeys();
    void setEnabled(bool enabled);
    void setMode(bool strict);
    void toggleModeFromHotKey();
    void remindOffAtLaunch();
    // The on/off and mode switches saved by this run: a reload that began
    // before one must read settings.json again.
    quint64 switches() const { return switches_; }

private:
    // A mode or on/off switch that could not be written to settings.json.
    void switchSaved(bool saved);
    // The mode key's combination as the mode bubble shows it, or "?".
    QString modeKeysText() const;
    void showModeBubble(const QString& text, double seconds);

    Clock& clock_;
    AppState& state_;
    Store& store_;
    Settings& settings_;
    HintPresenter& bubble_;
    std::function<void()> reconfigure_;
    std::function<void()> noticesChanged_;
    GlobalHotKey modeKey_{1, QStringLiteral("mode")};
    GlobalHotKey teachKey_{2, QStringLiteral("teach")};
    ModeKey presses_;
    DelayedWork launchReminder_;
    quint64 switches_ = 0;
    bool unsavedSwitchTold_ = false;
};

}  // namespace tipwell
