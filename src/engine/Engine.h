#pragma once
// The engine: turns one classified click into at most one hint. Its input
// side classifies presses and releases, keeps the focus bookkeeping and hands
// each gesture to evaluation on the engine queue; the evaluation itself (the
// fixed order of packs, menus, dialog buttons, tooltips, focus rules and
// Neru) is the HintSearch the engine owns. Results reach the coordinator on
// the main thread.

#include "engine/HintSearch.h"
#include "engine/OutsideSources.h"
#include "engine/RunningApps.h"
#include "model/AXElement.h"
#include "model/ElementInfo.h"
#include "model/Pack.h"
#include "model/Settings.h"
#include "platform/SerialQueue.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tipwell {

class Engine {
public:
    using ResultHandler =
        std::function<void(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point)>;

    static inline const QString queueLabel = QStringLiteral("Tipwell.engine");
    static inline const QString focusQueueLabel = QStringLiteral("Tipwell.focus");
    static inline const QString lateQueueLabel = QStringLiteral("Tipwell.late");

    // Role sets.
    static const QSet<QString>& buttonRoles();
    static const QSet<QString>& clickableRoles();
    static const QSet<QString>& contentRoles();
    static const QSet<QString>& titleBarRoles();
    static const QSet<QString>& windowButtons();

    // Queues and services from the installed platform; the outside sources
    // are the live ones over it (OutsideSources::live).
    Engine();
    // The given outside sources instead (a default-made set answers nothing).
    explicit Engine(OutsideSources sources);
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Set by the coordinator before the tap starts; called on the main thread.
    ResultHandler onResult;
    std::function<void()> onDoubleClick;

    // Installs new settings and packs; returns at once, applies on the engine
    // queue behind the evaluations already queued.
    // `indexes`: those of the packs already built (a pack without one is
    // indexed on a thread of the search's own).
    void configure(const Settings& settings, const QList<Pack>& packs, RuleIndex::Built indexes = {});
    // Replaces the outside sources; applies on the engine queue like a
    // configuration and drops the cached menus.
    void setSources(OutsideSources sources);

    // The event tap's thread.
    void mouseDown(QPointF at);
    void mouseUp(QPointF at, int clickCount, bool right, double time);

    // Some time after `after` seconds the remembered window and element are
    // the focused ones. Requests made while one is pending merge into it.
    void refreshFocus(double after);

    RunningApps& running() { return running_; }
    SerialQueue& queue() { return *queue_; }
    SerialQueue& focusQueue() { return *focusQueue_; }

    // A plain-key hint after a click that switched windows, with how to get
    // back to that window first (pure).
    static Hint reachFirst(const Hint& hint, std::optional<MouseAction> focus, bool aerospace) {
        return HintSearch::reachFirst(hint, focus, aerospace);
    }
    // The verdict on a click that landed in a text field: only a single click
    // that stayed in place and moved the focus into the field (it had no focus
    // before and has it now) may hint; a click inside the field already typed
    // in, a drag to select, a double or triple click and a click after which
    // the focus went elsewhere never do (pure).
    static bool movesFocusIntoField(int clickCount, double moved, bool focusedBefore, bool focusedNow);
    // How far a release may move from its press and still be a click in place.
    static constexpr double samePlace = 4.0;

    // The window on top at a point, as much of it as tells whether it is
    // still the same one later.
    struct TopWindow {
        std::optional<quint64> id;
        QRectF bounds;
        qint32 pid = 0;
        friend bool operator==(const TopWindow&, const TopWindow&) = default;
    };

    // The stable hint key of a Neru hint (pure).
    static QString neruKey(const QString& bundle, const QString& title) { return HintSearch::neruKey(bundle, title); }

    // Engine queue only: rule resolution and its helpers.
    std::optional<Hint> firstMatch(const QList<Pack>& packs, const ElementInfo& info, MouseAction action, bool web) {
        return search_.firstMatch(packs, info, action, web);
    }
    std::optional<QString> liveKeys(const QString& name, const HintSearch::Variables& variables,
                                    const QString& defaultKeys) {
        return search_.liveKeys(name, variables, defaultKeys);
    }
    bool aerospaceReach(std::optional<MouseAction> focus) { return search_.aerospaceReach(focus); }
    std::optional<Hint> neruHint(const ElementInfo& info, const QString& bundle, const QString& title) {
        return search_.neruHint(info, bundle, title);
    }

protected:
    // Evaluation of a click (engine queue).
    virtual std::optional<Hint> evaluate(const ElementInfo& info, MouseAction action,
                                         std::optional<MouseAction> focus);
    // Evaluation of a click that put the focus into a text field (engine queue).
    virtual std::optional<Hint> evaluateText(const ElementInfo& info);
    // Reads the menus of a process into the cache ahead of the release's
    // evaluation (engine queue).
    virtual void preloadMenu(qint32 pid);
    // The menu item of that title, read off, gets its shortcut where it is on
    // now, ahead of the release's evaluation (engine queue).
    virtual void refreshOffMenuItems(qint32 pid, const QString& title);

    // Engine-queue state.
    Settings settings_;
    std::optional<QHash<QString, QString>> dockWorkspaces_;

private:
    struct Press {
        QPointF point;
        std::optional<MouseAction> focus;
        bool onTitleBar = false;
        std::optional<ElementInfo> windowButton;
    };

    // 0.15 seconds later the remembered element is the focused one.
    void rememberFocus();
    // Goes on with the walk of a process's menus that has something left, a
    // part at a time, on the engine queue (engine queue).
    void keepReadingMenus(qint32 pid);
    // Seconds between two parts of such a walk at least.
    static constexpr double menuWalkPause = 0.1;

    // Hands a result to the main thread, after any field click still waiting
    // (engine queue): results arrive in the order of their clicks.
    void deliver(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point);

    // A click into a text field, judged once its application has had the
    // time to move the focus there (engine queue).
    struct FieldClick {
        ElementInfo info;
        AXElement field;
        int clickCount = 1;
        double moved = 0;
        bool focusedBefore = false;
        QPointF point;
        quint64 number = 0;
    };
    void judgeFieldClick(FieldClick click, std::size_t look);

    // What the press found under the pointer (a menu item, a dialog's
    // button, a link), in case another element is there at the release.
    struct PressReading {
        QPointF point;
        AXElement element;
        AXElement acted;  // the element `info` describes
        ElementInfo info;
        // The text field the element is or lies in, if any.
        std::optional<AXElement> field;
        // Read before the press's deadline; otherwise only `element` counts.
        bool complete = true;
    };

    // Where a press found nothing, and the window on top there (its place
    // and process).
    struct PressWindow {
        QPointF point;
        std::optional<TopWindow> top;
    };

    // A release and its press, as far as finishing the click needs them.
    struct Release {
        QPointF at;
        int clickCount = 1;
        bool right = false;
        double time = 0;
        double moved = 0;
        std::optional<Press> press;
        // The press found nothing in time (its window is `top` of the read).
        bool pressUnread = false;
    };
    // Hands a read click to evaluation (within the read's scope, on the
    // tap's thread or the late queue).
    void finish(const Release& release, ElementInfo info, std::optional<AXElement> looked,
                std::optional<AXElement> described, std::optional<AXElement> field);
    // Reads a click its application left unanswered again, with time to
    // spare (late queue): `looked` when the element is known, else what the
    // point holds while `top` is still the window on top there. Dropped once
    // another click came.
    void readLate(const Release& release, std::optional<AXElement> looked, std::optional<TopWindow> top,
                  quint64 click);

    // Tap thread only.
    std::optional<Press> press_;
    std::optional<PressReading> pressReading_;
    std::optional<PressWindow> pressWindow_;
    // Focus queue only.
    std::optional<AXElement> lastWindow_;
    std::optional<AXElement> lastFocused_;
    bool refreshPending_ = false;

    RunningApps running_;
    // Engine queue only.
    HintSearch search_;
    std::optional<FieldClick> waitingField_;
    // Processes whose menu walk has its next part queued.
    QSet<qint32> menuWalks_;
    quint64 fieldClicks_ = 0;
    // The number of the latest release (tap thread writes).
    std::atomic<quint64> clicks_{0};
    // Late queue only: applications whose late reading got nothing, and
    // until when (uptime) they are not read late again.
    QHash<qint32, double> quietUntil_;
    MainThreadScheduler& main_;
    // Last, so that they stop before the state their work touches goes.
    std::unique_ptr<SerialQueue> focusQueue_;
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<SerialQueue> lateQueue_;
};

}  // namespace tipwell
