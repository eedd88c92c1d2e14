#include "engine/RunningApps.h"

#include "platform/Clock.h"
#include "platform/Platform.h"

namespace tipwell {

RunningApps::RunningApps()
    : RunningApps(*Platform::current().clock,
                  [workspace = Platform::current().workspace] { return workspace->runningApplications(); }) {}

RunningApps::RunningApps(Clock& clock, Source source) : clock_(clock), source_(std::move(source)) {}

void RunningApps::setSource(Source source) {
    std::lock_guard guard(lock_);
    source_ = std::move(source);
    fresh_ = false;
    ++generation_;
}

bool RunningApps::isRunning(const QString& bundleId) {
    Source source;
    quint64 generation = 0;
    {
        std::lock_guard guard(lock_);
        if (fresh_ && clock_.uptime() - stamp_ <= maxAge) return ids_.contains(bundleId);
        source = source_;
        generation = generation_;
    }
    // Outside the lock: the list may ask the system, and two threads asking at
    // once at worst both refresh.
    const double asked = clock_.uptime();
    const QList<RunningApplication> apps = source ? source() : QList<RunningApplication>();
    QSet<QString> ids;
    ids.reserve(apps.size());
    for (const RunningApplication& app : apps) {
        if (app.bundleId) ids.insert(*app.bundleId);
    }
    const bool running = ids.contains(bundleId);
    std::lock_guard guard(lock_);
    if (generation == generation_ && (!fresh_ || asked >= stamp_)) {
        ids_ = std::move(ids);
        stamp_ = asked;
        fresh_ = true;
    }
    return running;
}

}  // namespace tipwell
