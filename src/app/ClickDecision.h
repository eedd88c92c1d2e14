#pragma once
// The click decision: what becomes of each report of the engine. The teach
// step, the inspector, the wait before a plain-key hint, the repeat filter,
// the paused, muted, learned and cooldown tests, then the bubble; and the
// mute list that decision keeps. Main thread only, but for mouseDown().

#include "model/ElementInfo.h"
#include "model/Settings.h"
#include "platform/DelayedWork.h"

#include <QHash>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <optional>

namespace tipwell {

class AppState;
class Clock;
class CounterSaving;
class HintPresenter;
class MainThreadScheduler;
class Store;

class ClickDecision {
public:
    // Whether the teach flow took the click for itself.
    using TeachClick = std::function<bool(const ElementInfo& info, MouseAction action, QPointF point)>;

    ClickDecision(Clock& clock, MainThreadScheduler& main, AppState& state, HintPresenter& bubble, Store& store,
                  const Settings& settings, CounterSaving& counters, TeachClick teachClick);
    ClickDecision(const ClickDecision&) = delete;
    ClickDecision& operator=(const ClickDecision&) = delete;

    void handle(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point,
                bool waited);
    void doubleClicked();
    void mute(const QString& hintKey);
    void unmuteAll();
    // A left press the tap saw, on the tap thread: a plain-key hint waiting
    // for its double click hears it.
    void mouseDown(double uptime) { lastMouseDown_.store(uptime); }

private:
    void debug(MouseAction action, const ElementInfo& info, const QString& verdict);
    // The double-click interval the plain-key wait allows for, in seconds.
    double doubleClickInterval() const;

    Clock& clock_;
    AppState& state_;
    HintPresenter& bubble_;
    Store& store_;
    const Settings& settings_;
    CounterSaving& counters_;
    TeachClick teachClick_;
    QHash<QString, double> lastShown_;  // hint key → uptime
    DelayedWork pendingClick_;
    std::optional<double> plainHintShownAt_;  // uptime
    QUuid clickHintId_;  // the last hint shown for a click
    // Uptime of the latest left press the tap saw (tap thread writes).
    std::atomic<double> lastMouseDown_;
};

}  // namespace tipwell
