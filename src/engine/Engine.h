#pragma once
// The engine: turns one classified click into at most one hint. This file
// holds its input side: the press and release classification, the focus
// bookkeeping and the hand-off to evaluation on the engine queue. Results
// reach the coordinator on the main thread.

#include "engine/AeroSpace.h"
#include "model/ElementInfo.h"
#include "model/Rule.h"
#include "model/Settings.h"
#include "platform/AXElement.h"
#include "platform/SerialQueue.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tipwell {

// The bundle ids of the running applications, refreshed at most every 3
// seconds (monotonic). Callable from any thread.
class RunningApps {
public:
    static constexpr double maxAge = 3.0;
    bool isRunning(const QString& bundleId);

private:
    std::mutex lock_;
    QSet<QString> ids_;
    std::optional<double> stamp_;
};

class Engine {
public:
    using ResultHandler =
        std::function<void(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point)>;

    static inline const QString queueLabel = QStringLiteral("Tipwell.engine");
    static inline const QString focusQueueLabel = QStringLiteral("Tipwell.focus");

    // Role sets.
    static const QSet<QString>& buttonRoles();
    static const QSet<QString>& clickableRoles();
    static const QSet<QString>& contentRoles();
    static const QSet<QString>& titleBarRoles();
    static const QSet<QString>& windowButtons();

    // Queues and services from the installed platform.
    Engine();
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Set by the coordinator before the tap starts; called on the main thread.
    ResultHandler onResult;
    std::function<void()> onDoubleClick;

    // Installs new settings and packs; returns at once, applies on the engine
    // queue behind the evaluations already queued.
    void configure(const Settings& settings, const QList<Pack>& packs);

    // The event tap's thread.
    void mouseDown(QPointF at);
    void mouseUp(QPointF at, int clickCount, bool right, double time);

    // Some time after `after` seconds the remembered window and element are
    // the focused ones. Requests made while one is pending merge into it.
    void refreshFocus(double after);

    RunningApps& running() { return running_; }
    SerialQueue& queue() { return *queue_; }
    SerialQueue& focusQueue() { return *focusQueue_; }

protected:
    // Evaluation of a click (engine queue).
    virtual std::optional<Hint> evaluate(const ElementInfo& info, MouseAction action,
                                         std::optional<MouseAction> focus);
    // Evaluation of a click that put the focus into a text field (engine queue).
    virtual std::optional<Hint> evaluateText(const ElementInfo& info);
    // Reads the menus of a process into the cache ahead of the release's
    // evaluation (engine queue).
    virtual void preloadMenu(qint32 pid);

    // Engine-queue state.
    Settings settings_;
    QList<Pack> packs_;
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
    void deliver(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point);

    // Tap thread only.
    std::optional<Press> press_;
    // Focus queue only.
    std::optional<AXElement> lastWindow_;
    std::optional<AXElement> lastFocused_;
    bool refreshPending_ = false;

    RunningApps running_;
    AeroSpace::Reader aerospace_;
    MainThreadScheduler& main_;
    // Last, so that they stop before the state their work touches goes.
    std::unique_ptr<SerialQueue> focusQueue_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace tipwell
