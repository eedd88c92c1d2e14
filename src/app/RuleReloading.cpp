// Loading the rules: settings, packs and overrides into the running program.

#include "app/AppState.h"
#include "app/Core.h"
#include "app/HotKeySwitches.h"
#include "app/HintPresenter.h"
#include "engine/Engine.h"
#include "engine/EventTap.h"
#include "model/Log.h"
#include "platform/Platform.h"
#include "store/AppGroup.h"
#include "store/LoadedRules.h"
#include "store/Store.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <memory>

namespace tipwell {

QList<Pack> Core::activePacks() const { return active_; }

void Core::prepareHeap() {
#ifdef __GLIBC__
    // glibc raises its threshold to the largest block freed so far, so a
    // reload's new rule list would land inside a thread's heap, where its
    // pages stay resident after it is freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void Core::reloadRules() {
    // Whatever an earlier reload has read, or is reading, is older than this.
    const quint64 generation = ++*latestReload_;
    reloadOutdated_->store(true);
    reloadOutdated_ = std::make_shared<std::atomic<bool>>(false);
    // The overrides on this thread: reading them keeps the store's record of
    // which state files this run knows. An edit saved them just now, so the
    // read has it; a save that failed is undone by it.
    PackOverrides overrides = store_->loadOverrides().value_or(PackOverrides());
    MainThreadScheduler& main = main_;
    const std::weak_ptr<int> weak = alive_;
    const std::shared_ptr<std::atomic<quint64>> latest = latestReload_;
    const quint64 switches = hotKeys_->switches();
    packQueue_->async([this, &main, weak, latest, generation, switches, base = store_->base(),
                       overrides = std::move(overrides), outdated = reloadOutdated_]() mutable {
        // A later reload began: this one would be thrown away.
        if (latest->load() != generation) return;
        // The large packs' indexes are built here too, before the swap:
        // reloads in a row would otherwise leave clicks scanning them.
        std::shared_ptr<LoadedRules> loaded;
        const auto read = [&] {
            loaded = std::make_shared<LoadedRules>(LoadedRules::read(Store(base), std::move(overrides), *outdated));
        };
        if (SerialQueue* reader = packReaders_[generation % 2].get()) reader->sync(read);
        else read();
        main.async([this, weak, latest, generation, switches, loaded]() mutable {
            if (weak.expired()) return;
            if (latest->load() != generation) {
                letGo(std::move(loaded));
                return;
            }
            // A switch saved to settings.json meanwhile may be missing from
            // what was read: read again rather than undo it.
            if (switches != hotKeys_->switches()) {
                letGo(std::move(loaded));
                reloadRules();
                return;
            }
            applyRules(std::move(*loaded));
        });
    });
}

void Core::letGo(std::shared_ptr<void> rules) {
    // Freeing a large pack's rules and rows takes the main thread tens of
    // milliseconds.
    packQueue_->async([rules = std::move(rules)]() mutable {
        rules.reset();
#ifdef __GLIBC__
        // glibc keeps freed pages mapped inside its heaps, so without this
        // each reload of a large pack leaves the resident size higher.
        malloc_trim(0);
#endif
    });
}

Store::SettingsRead Core::readLook(const Store& store, AppState& state) {
    Store::SettingsRead read = store.readSettings();
    state.setStrict(read.settings.isStrict());
    state.setEnabled(read.settings.enabled);
    return read;
}

void Core::applySettings(Settings settings, const std::optional<QString>& notice) {
    // What settings.json held that was not used is said once, until it
    // changes.
    settings_ = std::move(settings);
    if (notice != settingsNotice_) {
        if (notice) logLine(*notice);
        settingsNotice_ = notice;
        refreshNotices();
    }
    state_->setStrict(settings_.isStrict());
    state_->setEnabled(settings_.enabled);
    hotKeys_->registerKeys();
    tap_->acceptSyntheticClicks = settings_.acceptSyntheticClicks;
    bubble_->setFollowsCursor(settings_.bubbleFollowsCursor);
}

namespace {

// What a swap replaces.
struct Replaced {
    QList<Pack> packs;
    QList<Pack> active;
    RuleIndex::Built indexes;
    QList<AppGroup> groups;
    PackOverrides overrides;
};

}  // namespace

void Core::applyRules(LoadedRules loaded) {
    auto replaced = std::make_shared<Replaced>();
    // 1-3.
    applySettings(std::move(loaded.settings), loaded.settingsNotice);
    replaced->packs = std::exchange(packs_, std::move(loaded.packs));
    replaced->active = std::exchange(active_, std::move(loaded.active));
    replaced->indexes = std::exchange(activeIndexes_, std::move(loaded.indexes));
    replaced->overrides = std::exchange(overrides_, std::move(loaded.overrides));

    // 4-8.
    state_->setPackErrors(loaded.errors);
    replaced->groups = state_->groups();
    state_->setGroups(loaded.groups);
    const QList<AppGroup>& groups = state_->groups();
    if (const std::optional<QString> open = state_->openGroup()) {
        const bool found = std::any_of(groups.cbegin(), groups.cend(), [&](const AppGroup& g) { return g.id == *open; });
        if (!found) state_->setOpenGroup(std::nullopt);
    }

    // 13-16. What the engine and the tap see.
    webAccessibilityApps_ = std::move(loaded.webAccessibilityApps);
    bareLetters_ = std::move(loaded.bareLetters);
    const std::optional<RunningApplication> front = Platform::current().workspace->frontmostApplication();
    const QString frontBundle = front && front->bundleId ? *front->bundleId : QString();
    tap_->setLetters(bareLetters_.value(frontBundle));
    engine_->configure(settings_, active_, activeIndexes_);

    // 17-19.
    refreshSavings();
    refreshCounters();

    // 20.
    switchWebAccessibility(Platform::current().workspace->runningApplications(), true);

    if (const std::optional<QString> imported = std::exchange(importedFile_, std::nullopt)) tellImported(*imported);

    letGo(std::move(replaced));
}

}  // namespace tipwell
