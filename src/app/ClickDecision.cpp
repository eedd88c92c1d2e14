// The click decision: what becomes of each report of the engine, and the
// mute list that decision keeps.

#include "app/ClickDecision.h"

#include "app/AppState.h"
#include "app/CounterSaving.h"
#include "app/DebugLog.h"
#include "app/PlainKeyWait.h"
#include "hint/HintPresenter.h"
#include "model/Settings.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "store/Store.h"

#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>

#include <limits>

namespace tipwell {

namespace {

qint64 plusOne(qint64 value) { return value == std::numeric_limits<qint64>::max() ? value : value + 1; }

// How long after a plain-key hint a double click still takes it away.
constexpr double doubleClickTakesBack = 1.0;
constexpr double inspectSeconds = 4.0;

// The frame of the window a click landed in: the first window front to back
// under the point that is not one of ours.
std::optional<QRectF> clickedWindow(QPointF point) {
    const Platform& p = Platform::current();
    const std::optional<QList<WindowInfo>> windows = p.windowServer->onScreenWindows();
    if (!windows) return std::nullopt;
    const qint32 own = p.workspace->ownPid();
    const qint64 cursorLevel = p.windowServer->windowLevel(WindowLevelKey::cursor);
    for (const WindowInfo& w : *windows) {
        if (!w.bounds || !w.bounds->contains(point)) continue;
        if ((w.alpha && *w.alpha <= 0) || w.ownerPid == own || w.layer == cursorLevel) continue;
        return w.bounds;
    }
    return std::nullopt;
}

}  // namespace

ClickDecision::ClickDecision(Clock& clock, MainThreadScheduler& main, AppState& state, HintPresenter& bubble,
                             Store& store, const Settings& settings, CounterSaving& counters, TeachClick teachClick)
    : clock_(clock),
      state_(state),
      bubble_(bubble),
      store_(store),
      settings_(settings),
      counters_(counters),
      teachClick_(std::move(teachClick)),
      pendingClick_(main),
      lastMouseDown_(-std::numeric_limits<double>::infinity()) {}

void ClickDecision::handle(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point,
                           bool waited) {
    // 1. A teach click is the teach flow's alone.
    if (teachClick_ && teachClick_(info, action, point)) return;

    // 2. The inspector reads this click instead of hinting it.
    if (state_.inspectNext()) {
        state_.setInspectNext(false);
        state_.setLastInspected(info.ruleSnippet());
        Hint inspect;
        inspect.keys = QStringLiteral("?");
        inspect.text = info.described();
        inspect.key = QStringLiteral("inspect");
        bubble_.show(inspect, point, inspectSeconds);
        return;
    }

    // The bubble of an earlier click no longer follows this one.
    if (action != MouseAction::doubleClick && !clickHintId_.isNull()) bubble_.clickedElsewhere(clickHintId_);

    // 3-4. A double click takes a plain-key hint back; a single click on a
    // plain-key hint waits to see whether it is one.
    if (action == MouseAction::doubleClick) {
        doubleClicked();
    } else if (PlainKeyWait::waits(hint, action, waited)) {
        pendingClick_.cancel();
        const double now = clock_.uptime();
        const double t0 = PlainKeyWait::clickTime(info.clickTime, now);
        const double delay = PlainKeyWait::delay(t0, doubleClickInterval(), now);
        pendingClick_.schedule(delay, [this, t0, hint = *hint, info, point] {
            const double now = clock_.uptime();
            if (PlainKeyWait::secondClickFollowed(t0, now, now - lastMouseDown_.load())) {
                debug(MouseAction::click, info,
                      QStringLiteral("[") + hint.keys + QStringLiteral("] dropped: a second click followed"));
            } else {
                handle(hint, info, MouseAction::click, point, true);
            }
        });
        return;
    }

    // 5.
    if (!hint) {
        debug(action, info, QStringLiteral("none"));
        return;
    }

    // 6-8.
    const QString label = QStringLiteral("[") + hint->keys + QStringLiteral("] ") + hint->text;
    if (state_.running() && hint->shortcut) {
        counters_.savings().recordMouse(counters_.todayKey());
        counters_.refreshSavings();
        counters_.scheduleSave();
    }
    const bool strict = settings_.isStrict();
    const QString suffix = strict ? QStringLiteral(", strict") : QString();

    // 9. The repeat filter counts the click even when paused or strict.
    if (const std::optional<RepeatNeed> need = settings_.repeatsNeeded(*hint)) {
        counters_.rollDay();
        const qint64 clicks = counters_.stats().recordClick(hint->key, clock_.now(), need->days);
        counters_.scheduleSave();
        if (clicks < need->count && !strict) {
            debug(action, info,
                  label + QStringLiteral(" (repeat %1/%2 in %3d)").arg(clicks).arg(need->count).arg(need->days));
            return;
        }
    }

    // 10.
    const double now = clock_.uptime();
    auto suppressed = [&](const QString& word) {
        debug(action, info, label + QStringLiteral(" (") + word + suffix + u')');
    };
    if (!state_.enabled()) return suppressed(QStringLiteral("paused"));
    if (counters_.stats().muted.contains(hint->key)) return suppressed(QStringLiteral("muted"));
    if (!strict) {
        if (counters_.stats().used.value(hint->key, 0) >= settings_.graduateAfter) return suppressed(QStringLiteral("learned"));
        const auto shown = lastShown_.constFind(hint->key);
        if (shown != lastShown_.cend() && now - *shown < SettingLimits::cooldownSeconds(settings_)) {
            return suppressed(QStringLiteral("cooldown"));
        }
    }

    // 11. Shown.
    debug(action, info, label + QStringLiteral(" (shown") + suffix + u')');
    lastShown_.insert(hint->key, now);
    counters_.rollDay();
    counters_.stats().shown[hint->key] = plusOne(counters_.stats().shown.value(hint->key, 0));
    counters_.stats().shownToday = plusOne(counters_.stats().shownToday);
    if (hint->shortcut) counters_.stats().shortcuts.insert(hint->key, *hint->shortcut);

    QList<Hint> recent = state_.recent();
    recent.removeIf([&](const Hint& h) { return h.key == hint->key; });
    recent.prepend(*hint);
    while (recent.size() > 5) recent.removeLast();
    state_.setRecent(recent);

    counters_.refreshCounters();
    counters_.scheduleSave();
    bubble_.show(*hint, point, SettingLimits::bubbleSeconds(settings_));
    clickHintId_ = hint->id;
    if (bubble_.followsCursor()) {
        if (const std::optional<QRectF> window = clickedWindow(point)) bubble_.setFollowArea(hint->id, *window);
    }
    plainHintShownAt_ = hint->isPlainKey() ? std::optional<double>(now) : std::nullopt;
}

void ClickDecision::doubleClicked() {
    pendingClick_.cancel();
    if (plainHintShownAt_ && clock_.uptime() - *plainHintShownAt_ < doubleClickTakesBack) {
        bubble_.hide();
        plainHintShownAt_.reset();
    }
}

void ClickDecision::mute(const QString& hintKey) {
    counters_.stats().muted.insert(hintKey);
    QList<Hint> recent = state_.recent();
    recent.removeIf([&](const Hint& h) { return h.key == hintKey; });
    state_.setRecent(recent);
    counters_.refreshCounters();
    counters_.scheduleSave();
}

void ClickDecision::unmuteAll() {
    counters_.stats().muted.clear();
    counters_.refreshCounters();
    counters_.scheduleSave();
}

void ClickDecision::debug(MouseAction action, const ElementInfo& info, const QString& verdict) {
    if (!settings_.debugLog) return;
    // Failures are ignored: decisions never depend on the log.
    DebugLog::append(QDir(store_.stateDir()).filePath(QStringLiteral("debug.log")),
                     DebugLog::line(clock_.now().toLocalTime(), action, info, verdict));
}

double ClickDecision::doubleClickInterval() const {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const int ms = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (ms > 0) return ms / 1000.0;
    }
    return 0.4;
}

}  // namespace tipwell
