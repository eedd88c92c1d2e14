#pragma once
// The bundle ids of the running applications, refreshed at most every 3
// seconds of monotonic time. Asked from the event-tap thread and the engine
// queue; one lock guards the set, and no lock is held while the list is read.

#include "platform/Workspace.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>

namespace tipwell {

class Clock;

class RunningApps {
public:
    using Source = std::function<QList<RunningApplication>()>;

    static constexpr double maxAge = 3.0;

    // The installed platform's clock and workspace.
    RunningApps();
    // `source` lists the running applications; an empty one answers none.
    RunningApps(Clock& clock, Source source = {});

    // Whether an application with this bundle id runs, from a set at most
    // maxAge seconds old (read anew on the first question after that).
    bool isRunning(const QString& bundleId);

    // Replaces the source; the next question reads from it.
    void setSource(Source source);

private:
    Clock& clock_;
    std::mutex lock_;
    Source source_;
    QSet<QString> ids_;
    double stamp_ = 0;
    bool fresh_ = false;  // false until the first refresh and after setSource
    quint64 generation_ = 0;  // counts setSource, so a slow refresh never stores an old source's list
};

}  // namespace tipwell
