#pragma once
// The counters: crediting pressed shortcuts, the day roll, the figures the
// home page shows, and saving stats.json and savings.json a little after
// each change. Main thread only.

#include "model/Savings.h"
#include "model/Settings.h"
#include "model/Shortcut.h"
#include "platform/DelayedWork.h"

#include <QString>

#include <optional>

namespace tipwell {

class AppState;
class Clock;
class GlobalHotKey;
class MainThreadScheduler;
class Store;

class CounterSaving {
public:
    // `modeKey` and `teachKey`: the program's own hot keys, never credited.
    CounterSaving(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store, const Settings& settings,
                  const GlobalHotKey& modeKey, const GlobalHotKey& teachKey);
    CounterSaving(const CounterSaving&) = delete;
    CounterSaving& operator=(const CounterSaving&) = delete;

    // Reads the saved counters: only from then on are they written.
    void load();
    bool started() const { return started_; }

    Stats& stats() { return stats_; }
    const Stats& stats() const { return stats_; }
    Savings& savings() { return savings_; }
    const Savings& savings() const { return savings_; }

    void shortcutUsed(const Shortcut& shortcut);
    void rollDay();
    // The shown, learned and muted figures of the home page.
    void refreshCounters();
    void refreshSavings();
    // Saves 2 s after the latest change, but never later than 30 s after the
    // first change not yet saved.
    void scheduleSave();
    void saveNow();
    // Today's day key ("yyyy-MM-dd", local time).
    QString todayKey() const;
    static constexpr double saveDelay = 2.0;
    static constexpr double longestUnsaved = 30.0;

private:
    void writeState();

    Clock& clock_;
    AppState& state_;
    Store& store_;
    const Settings& settings_;
    const GlobalHotKey& modeKey_;
    const GlobalHotKey& teachKey_;
    Stats stats_;
    Savings savings_;
    DelayedWork saveWork_;
    std::optional<double> firstUnsaved_;  // uptime of the oldest unsaved change
    // A quit before the start must not write empty counters over the saved ones.
    bool started_ = false;
};

}  // namespace tipwell
