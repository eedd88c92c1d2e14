// Crediting pressed shortcuts, the day roll and the saving of the counters.

#include "app/CounterSaving.h"

#include "app/AppState.h"
#include "app/GlobalHotKey.h"
#include "platform/Clock.h"
#include "store/Store.h"

#include <algorithm>
#include <limits>

namespace tipwell {

namespace {

int toInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

CounterSaving::CounterSaving(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store,
                             const Settings& settings, const GlobalHotKey& modeKey, const GlobalHotKey& teachKey)
    : clock_(clock),
      state_(state),
      store_(store),
      settings_(settings),
      modeKey_(modeKey),
      teachKey_(teachKey),
      saveWork_(main) {}

void CounterSaving::load() {
    stats_ = store_.loadStats().value_or(Stats());
    savings_ = store_.loadSavings().value_or(Savings());
    started_ = true;
}

QString CounterSaving::todayKey() const { return DayKey::of(clock_.now()); }

void CounterSaving::shortcutUsed(const Shortcut& shortcut) {
    // The program's own hot keys are never a hint's shortcut being used.
    for (const GlobalHotKey* own : {&modeKey_, &teachKey_}) {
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
    if (state_.running()) {
        savings_.recordPress(shortcut.modifiers.symbols() + shortcut.key, todayKey(), settings_.savings);
        refreshSavings();
    }
    refreshCounters();
    scheduleSave();
}

void CounterSaving::rollDay() {
    const QString today = todayKey();
    if (today == stats_.day) return;
    stats_.day = today;
    stats_.shownToday = 0;
    stats_.pruneClicks(clock_.now(), settings_.worthItDays);
}

void CounterSaving::refreshCounters() {
    rollDay();
    state_.setShownToday(toInt(stats_.shownToday));
    qint64 learned = 0;
    for (auto it = stats_.used.cbegin(); it != stats_.used.cend(); ++it) {
        if (it.value() >= settings_.graduateAfter) ++learned;
    }
    state_.setLearnedCount(toInt(learned));
    state_.setMutedCount(toInt(stats_.muted.size()));
}

void CounterSaving::scheduleSave() {
    const double now = clock_.uptime();
    if (!firstUnsaved_) firstUnsaved_ = now;
    // Debounced, but a steady stream of changes is still written in time.
    const double delay = std::clamp(*firstUnsaved_ + longestUnsaved - now, 0.0, saveDelay);
    saveWork_.schedule(delay, [this] { writeState(); });
}

void CounterSaving::saveNow() {
    saveWork_.cancel();
    writeState();
}

void CounterSaving::writeState() {
    firstUnsaved_.reset();
    if (!started_) return;
    // A failure keeps the values in memory for the next save; the store says
    // it once per failing streak.
    store_.save(stats_);
    store_.save(savings_);
}

void CounterSaving::refreshSavings() { state_.setSavings(SavingsSummary(savings_, clock_.now(), settings_.savings)); }

}  // namespace tipwell
