#pragma once
// Reloading the rules: watching the rule files, reading settings, packs and
// overrides on the pack queue, and putting the newest read in place on the
// main thread. Owns the loaded packs, the user's edits and what the engine
// was given.

#include "app/RuleFileWatcher.h"
#include "model/Rule.h"
#include "model/RuleIndex.h"
#include "model/Settings.h"
#include "platform/DelayedWork.h"
#include "platform/SerialQueue.h"
#include "store/PackOverrides.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tipwell {

class AppState;
class Clock;
class Store;
struct LoadedRules;

class RuleReloading {
public:
    struct Hooks {
        // What settings.json says, to be put in place before the packs.
        std::function<void(Settings settings, const std::optional<QString>& notice)> settingsRead;
        // The packs are in place: what the engine, the tap and the counters
        // see follows them.
        std::function<void()> applied;
        // On/off and mode switches saved by this run: a change means
        // settings.json is to be read again.
        std::function<quint64()> switches;
    };

    // With no pack queue, one is made, with the two threads reloads take
    // turns to read on; with a given one and no readers, a reload reads on
    // the pack queue itself.
    RuleReloading(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store,
                  std::unique_ptr<SerialQueue> packQueue, std::array<std::unique_ptr<SerialQueue>, 2> packReaders,
                  Hooks hooks);
    RuleReloading(const RuleReloading&) = delete;
    RuleReloading& operator=(const RuleReloading&) = delete;

    // Once per process, before the first reload: blocks of a megabyte or
    // more (a large pack's rule list) are mapped apart and unmapped when
    // freed, however large the blocks freed before them were.
    static void prepareHeap();

    // Reads settings, packs and overrides on the pack queue, then puts them
    // in place on the main thread. Clicks meanwhile get the packs in place.
    // The newest reload wins: one begun later makes any still being read or
    // waiting to be put in place be thrown away, and an edit saved before it
    // began is in what it reads.
    void reloadRules();
    void watchRuleFiles();
    // The reload a change of the rule files asks for: 0.3 s after the last
    // change, at most 1 s after the first.
    void scheduleReload();

    // Every pack file as loaded, before any edit.
    const QList<Pack>& packs() const { return packs_; }
    // The loaded packs without the switched-off ones, with the user's edits,
    // as the engine has them, and the indexes of its large packs.
    const QList<Pack>& active() const { return active_; }
    const RuleIndex::Built& activeIndexes() const { return activeIndexes_; }
    PackOverrides& overrides() { return overrides_; }
    const QHash<QString, QSet<QString>>& bareLetters() const { return bareLetters_; }
    const QSet<QString>& webAccessibilityApps() const { return webAccessibilityApps_; }
    // Where every reload reads the rule files; other reads of pack files
    // queue behind them.
    SerialQueue& packQueue() { return *packQueue_; }

private:
    void applyRules(LoadedRules loaded);
    // Lets rules that are no longer needed go on the pack queue.
    void letGo(std::shared_ptr<void> rules);

    // Held strongly only here: queued work holds it weakly.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Clock& clock_;
    MainThreadScheduler& main_;
    AppState& state_;
    Store& store_;
    Hooks hooks_;
    QList<Pack> packs_;
    QList<Pack> active_;  // what the engine was given
    RuleIndex::Built activeIndexes_;  // and the indexes of its large packs
    PackOverrides overrides_;
    QSet<QString> webAccessibilityApps_;
    QHash<QString, QSet<QString>> bareLetters_;
    DelayedWork reloadWork_;
    std::optional<double> firstUnreadChange_;  // uptime of the oldest change the next reload reads
    std::unique_ptr<RuleFileWatcher> watcher_;
    // Before the pack queue: its work reads on them until it ends.
    std::array<std::unique_ptr<SerialQueue>, 2> packReaders_;
    std::unique_ptr<SerialQueue> packQueue_;
    // The number of the latest reload begun; read on the pack queue too.
    std::shared_ptr<std::atomic<quint64>> latestReload_ = std::make_shared<std::atomic<quint64>>(0);
    // Set when a later reload begins: the one reading gives up its indexes.
    std::shared_ptr<std::atomic<bool>> reloadOutdated_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tipwell
