#pragma once
// Running applications on X11: the processes that own windows, named by
// AppIdentity; the active application (_NET_ACTIVE_WINDOW) and its change
// notices on the main thread; opening URLs and revealing files through the
// desktop's own handlers.

#include "platform/Workspace.h"
#include "platform/linux/AppIdentity.h"
#include "platform/linux/DesktopFileIndex.h"

#include <QHash>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace tipwell {

class MainThreadScheduler;
class X11EventThread;
class X11Windows;
struct X11TopWindow;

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
    bool showFolder(const QString& path) override;

private:
    void activeWindowChanged();
    std::optional<qint64> startTime(qint32 pid);
    // What the process's windows (the regular ones first) tell of it.
    AppIdentity::WindowFacts windowFacts(const QList<const X11TopWindow*>& windows);
    RunningApplication describe(const AppIdentity::ProcessFacts& process, const AppIdentity::WindowFacts& facts,
                                bool* final);

    X11Windows& windows_;
    X11EventThread& events_;
    int listener_ = 0;
    MainThreadScheduler& mainThread_;

    DesktopFileIndex desktopFiles_{AppIdentity::applicationFolders()};

    // A process's names. Those found by a desktop file hold while the
    // process runs; a fallback is asked again after a while, since windows
    // get their properties after they show.
    struct Cached {
        qint64 startTime = 0;
        RunningApplication app;
        bool final = false;
        std::chrono::steady_clock::time_point asked;
        // When the start time was last read and found unchanged.
        std::chrono::steady_clock::time_point confirmed;
        // What /proc told when it was first described: a fallback is asked
        // again for its windows' sake, and the process's own files stay.
        std::shared_ptr<const AppIdentity::ProcessFacts> process;
        // What its windows told and how often the desktop files had been
        // read then: while both are the same, so are its names.
        AppIdentity::WindowFacts facts;
        int desktopFileReads = -1;
    };
    bool stands(const Cached& c, qint64 startTime) const;
    // A process's entry, from its windows (the regular ones first), made
    // anew or (`before`: the entry it had, of the same start time or not)
    // asked again.
    Cached described(qint32 pid, qint64 startTime, const QList<const X11TopWindow*>& windows,
                     const Cached* before);
    // The cached entry of a process whose start time was read a moment ago
    // (one click asks several times); nothing otherwise.
    std::optional<RunningApplication> recentlyConfirmed(qint32 pid);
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
