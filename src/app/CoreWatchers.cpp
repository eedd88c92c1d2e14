// Watching the rule files and the debounced reload.

#include "app/Core.h"
#include "store/Store.h"

namespace tipwell {

namespace {
constexpr double reloadDelay = 0.3;
}  // namespace

void Core::watchRuleFiles() {
    if (!watcher_) {
        watcher_ = std::make_unique<RuleFileWatcher>();
        // Context `this`: no report reaches a coordinator that is gone.
        connect(watcher_.get(), &RuleFileWatcher::changed, this, [this] { scheduleReload(); });
    }
    watcher_->arm(store_->base(), store_->packsDir(), store_->settingsURL());
}

void Core::scheduleReload() {
    reloadWork_.schedule(reloadDelay, [this] {
        // Watch first, read second: a change made between the two is heard
        // and asks for another reload, instead of being missed.
        watchRuleFiles();
        reloadRules();
    });
}

}  // namespace tipwell
