// Reloading the rules: settings, packs and overrides into the running
// program, and the watch on their files that asks for it.

#include "app/RuleReloading.h"

#include "app/AppState.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "store/AppGroup.h"
#include "store/LoadedRules.h"
#include "store/Store.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>

namespace tipwell {

namespace {
// A reload waits for a burst of writes to end, but never longer than this
// after its first change: a file rewritten without pause is read all the same.
constexpr double reloadDelay = 0.3;
constexpr double reloadWaitsAtMost = 1.0;
}  // namespace

void RuleReloading::watchRuleFiles() {
    if (!watcher_) {
        watcher_ = std::make_unique<RuleFileWatcher>();
        // Context the watcher: no report outlives it.
        QObject::connect(watcher_.get(), &RuleFileWatcher::changed, watcher_.get(), [this] { scheduleReload(); });
    }
    watcher_->arm(store_.base(), store_.packsDir(), store_.settingsURL());
}

void RuleReloading::scheduleReload() {
    const double now = clock_.uptime();
    if (!firstUnreadChange_) firstUnreadChange_ = now;
    const double delay = std::clamp(*firstUnreadChange_ + reloadWaitsAtMost - now, 0.0, reloadDelay);
    reloadWork_.schedule(delay, [this] {
        firstUnreadChange_.reset();
        // Watch first, read second: a change made between the two is heard
        // and asks for another reload, instead of being missed.
        watchRuleFiles();
        reloadRules();
    });
}

namespace {

// glibc gives each thread a heap of its own. Read by turns on two threads,
// one generation of the packs fills one heap and the next the other, so
// the pages of the packs a reload replaces come free whole and go back to
// the system, instead of staying pinned between the newer packs' blocks.
std::array<std::unique_ptr<SerialQueue>, 2> defaultPackReaders() {
    QueueFactory& queues = *Platform::current().queues;
    return {queues.makeQueue(QStringLiteral("Tipwell.packs.read.1"), QualityOfService::utility),
            queues.makeQueue(QStringLiteral("Tipwell.packs.read.2"), QualityOfService::utility)};
}

}  // namespace

RuleReloading::RuleReloading(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store,
                             std::unique_ptr<SerialQueue> packQueue,
                             std::array<std::unique_ptr<SerialQueue>, 2> packReaders, Hooks hooks)
    : clock_(clock),
      main_(main),
      state_(state),
      store_(store),
      hooks_(std::move(hooks)),
      reloadWork_(main),
      packReaders_(packQueue ? std::move(packReaders) : defaultPackReaders()),
      packQueue_(packQueue ? std::move(packQueue)
                           : Platform::current().queues->makeQueue(QStringLiteral("Tipwell.packs"),
                                                                   QualityOfService::utility)) {}

void RuleReloading::prepareHeap() {
#ifdef __GLIBC__
    // glibc raises its threshold to the largest block freed so far, so a
    // reload's new rule list would land inside a thread's heap, where its
    // pages stay resident after it is freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

void RuleReloading::reloadRules() {
    // Whatever an earlier reload has read, or is reading, is older than this.
    const quint64 generation = ++*latestReload_;
    reloadOutdated_->store(true);
    reloadOutdated_ = std::make_shared<std::atomic<bool>>(false);
    // The overrides on this thread: reading them keeps the store's record of
    // which state files this run knows. An edit saved them just now, so the
    // read has it; a save that failed is undone by it.
    PackOverrides overrides = store_.loadOverrides().value_or(PackOverrides());
    MainThreadScheduler& main = main_;
    const std::weak_ptr<int> weak = alive_;
    const std::shared_ptr<std::atomic<quint64>> latest = latestReload_;
    const quint64 switches = hooks_.switches();
    packQueue_->async([this, &main, weak, latest, generation, switches, base = store_.base(),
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
            if (switches != hooks_.switches()) {
                letGo(std::move(loaded));
                reloadRules();
                return;
            }
            applyRules(std::move(*loaded));
        });
    });
}

void RuleReloading::letGo(std::shared_ptr<void> rules) {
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

void RuleReloading::applyRules(LoadedRules loaded) {
    auto replaced = std::make_shared<Replaced>();
    hooks_.settingsRead(std::move(loaded.settings), loaded.settingsNotice);
    replaced->packs = std::exchange(packs_, std::move(loaded.packs));
    replaced->active = std::exchange(active_, std::move(loaded.active));
    replaced->indexes = std::exchange(activeIndexes_, std::move(loaded.indexes));
    replaced->overrides = std::exchange(overrides_, std::move(loaded.overrides));

    state_.setPackErrors(loaded.errors);
    replaced->groups = state_.groups();
    state_.setGroups(loaded.groups);
    const QList<AppGroup>& groups = state_.groups();
    if (const std::optional<QString> open = state_.openGroup()) {
        const bool found = std::any_of(groups.cbegin(), groups.cend(), [&](const AppGroup& g) { return g.id == *open; });
        if (!found) state_.setOpenGroup(std::nullopt);
    }

    webAccessibilityApps_ = std::move(loaded.webAccessibilityApps);
    bareLetters_ = std::move(loaded.bareLetters);
    hooks_.applied();

    letGo(std::move(replaced));
}

}  // namespace tipwell
