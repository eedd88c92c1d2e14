#include "store/LoadedRules.h"

#include "store/Store.h"

namespace tipwell {

const std::atomic<bool> LoadedRules::noStop{false};

LoadedRules LoadedRules::read(const Store& store, PackOverrides overrides, const std::atomic<bool>& stop) {
    LoadedRules out;
    // A settings.json that is missing or is no JSON object gives the
    // defaults, a value of the wrong type its own default; the file is left
    // alone.
    const Store::SettingsRead settings = store.readSettings();
    out.settings = settings.settings;
    out.settingsNotice = settings.notice();
    auto [packs, errors] = store.loadPacks();
    out.packs = std::move(packs);
    out.errors = std::move(errors);
    out.overrides = std::move(overrides);

    out.groups = AppGroup::build(out.packs, out.settings.disabledPacks, out.overrides);
    out.active = activePacks(out.packs, out.settings, out.overrides);
    for (const Pack& pack : out.active) {
        if (!pack.enableWebAccessibility.value_or(false) || !pack.apps) continue;
        for (const QString& app : *pack.apps) out.webAccessibilityApps.insert(app);
    }
    out.bareLetters = Pack::bareLetters(out.active);
    out.indexes = RuleIndex::forPacks(out.active, stop);
    return out;
}

QList<Pack> LoadedRules::activePacks(const QList<Pack>& packs, const Settings& settings,
                                     const PackOverrides& overrides) {
    QList<Pack> active;
    for (const Pack& pack : packs) {
        if (settings.disabledPacks.contains(pack.file)) continue;
        active.append(overrides.apply(pack));
    }
    return active;
}

}  // namespace tipwell
