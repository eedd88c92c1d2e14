// Watching the rule files and the debounced reload.

#include "app/Core.h"
#include "platform/Clock.h"
#include "store/Store.h"

#include <algorithm>

namespace tipwell {

namespace {
// A reload waits for a burst of writes to end, but never longer than this
// after its first change: a file rewritten without pause is read all the same.
constexpr double reloadDelay = 0.3;
constexpr double reloadWaitsAtMost = 1.0;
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

}  // namespace tipwell
