#pragma once
// Running applications on X11: the processes that own windows, named by
// AppIdentity; the active application (_NET_ACTIVE_WINDOW) and its change
// notices on the main thread; opening URLs and revealing files through the
// desktop's own handlers.

#include "platform/Workspace.h"

#include <QHash>

#include <map>
#include <memory>
#include <mutex>

namespace tipwell {

class MainThreadScheduler;
class X11EventThread;
class X11Windows;

class LinuxWorkspace final : public Workspace {
public:
    LinuxWorkspace(X11Windows& windows, X11EventThread& events, MainThreadScheduler& mainThread);
    ~LinuxWorkspace() override;

    QList<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> runningApplication(qint32 pid) override;
    qint32 ownPid() override;
    std::optional<RunningApplication> frontmostApplication() override;
    int addActivationObserver(ActivationHandler handler) override;
    void removeActivationObserver(int id) override;
    // There are no application bundles here.
    std::optional<QString> bundleIdentifier(const QUrl& bundleUrl) override;
    bool openUrl(const QUrl& url) override;
    bool revealFile(const QString& path) override;

private:
    void activeWindowChanged();
    std::optional<qint64> startTime(qint32 pid);

    X11Windows& windows_;
    X11EventThread& events_;
    int listener_ = 0;
    MainThreadScheduler& mainThread_;

    struct Cached {
        qint64 startTime = 0;
        RunningApplication app;
    };
    std::mutex cacheMutex_;
    QHash<qint32, Cached> cache_;

    struct Observers {
        std::mutex mutex;
        int nextId = 1;
        std::map<int, ActivationHandler> handlers;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
    std::optional<qint32> lastActive_;  // touched only on the event thread
};

}  // namespace tipwell
