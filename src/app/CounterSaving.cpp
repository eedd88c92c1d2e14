// Crediting pressed shortcuts, the day roll and the saving of the counters.

#include "app/AppState.h"
#include "app/Core.h"
#include "app/GlobalHotKey.h"
#include "model/Log.h"
#include "platform/Clock.h"
#include "store/Store.h"

#include <algorithm>
#include <limits>

namespace tipwell {

QString Core::todayKey() const { return DayKey::of(clock_.now()); }

void Core::shortcutUsed(const Shortcut& shortcut) {
    // The program's own hot keys are never a hint's shortcut being used.
    for (const GlobalHotKey* own : {hotKey_.get(), teachHotKey_.get()}) {
        if (own->shortcut() && *own->shortcut() == shortcut) return;
    }
    QStringList keys;
    for (auto it = stats_.shortcuts.cbegin(); it != stats_.shortcuts.cend(); ++it) {
        if (it.value() == shortcut) keys.append(it.key());
    }
    if (keys.isEmpty()) return;

    for (const QString& key : keys) {
        qint64& used = stats_.used[key];
        if (used < std::numeric_limits<qint64>::max()) ++used;
    }
    if (state_->running()) {
        savings_.recordPress(shortcut.modifiers.symbols() + shortcut.key, todayKey(), settings_.savings);
        refreshSavings();
    }
    refreshCounters();
    scheduleSave();
}

void Core::rollDay() {
    const QString today = todayKey();
    if (today == stats_.day) return;
    stats_.day = today;
    stats_.shownToday = 0;
    stats_.pruneClicks(clock_.now(), settings_.worthItDays);
}

void Core::scheduleSave() {
    const double now = clock_.uptime();
    if (!firstUnsaved_) firstUnsaved_ = now;
    // Debounced, but a steady stream of changes is still written in time.
    const double delay = std::clamp(*firstUnsaved_ + longestUnsaved - now, 0.0, saveDelay);
    saveWork_.schedule(delay, [this] { writeState(); });
}

void Core::saveNow() {
    saveWork_.cancel();
    writeState();
}

void Core::writeState() {
    firstUnsaved_.reset();
    if (!started_) return;
    // A failure keeps the values in memory for the next save; the store says
    // it once per failing streak.
    store_->save(stats_);
    store_->save(savings_);
}

void Core::refreshSavings() { state_->setSavings(SavingsSummary(savings_, clock_.now(), settings_.savings)); }

}  // namespace tipwell
