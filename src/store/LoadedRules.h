#pragma once
// What one reload of the rules reads from the store and derives from it: the
// settings, every pack file, the pack pages' rows and what the engine and the
// event tap are given. Built without touching the coordinator, so that the
// slow part of a reload can run off the main thread.

#include "model/Pack.h"
#include "model/RuleIndex.h"
#include "model/Settings.h"
#include "store/AppGroup.h"
#include "store/PackOverrides.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace tipwell {

class Store;

struct LoadedRules {
    Settings settings;
    // What settings.json held that was not used, for the user; nothing when
    // it read whole or is not there.
    std::optional<QString> settingsNotice;
    QList<Pack> packs;  // every pack file, in file-name order
    QStringList errors;  // one line per pack file that failed
    PackOverrides overrides;
    QList<AppGroup> groups;
    QList<Pack> active;  // enabled packs with the user's edits
    // The index of each large pack of `active`, built here so that no click
    // after the swap scans a large pack while its index is being built.
    RuleIndex::Built indexes;
    QHash<QString, QSet<QString>> bareLetters;
    QSet<QString> webAccessibilityApps;

    // Reads settings.json and the pack files through the store's readers,
    // which change nothing (any thread may call it with a Store of its own),
    // and lays the overrides, read by the caller, over them.
    // `stop` set gives up the indexes (a later reload makes them useless).
    static LoadedRules read(const Store& store, PackOverrides overrides, const std::atomic<bool>& stop = noStop);
    static const std::atomic<bool> noStop;

    // The packs without the switched-off ones, with the user's edits.
    static QList<Pack> activePacks(const QList<Pack>& packs, const Settings& settings,
                                   const PackOverrides& overrides);
};

}  // namespace tipwell
