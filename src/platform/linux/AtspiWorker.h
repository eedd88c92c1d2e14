#pragma once
// The one thread that talks AT-SPI. It speaks the AT-SPI D-Bus protocol
// itself, so no GLib main context and no accessibility library with state of
// its own is involved. The events it listens to come over a private QtDBus
// connection to the accessibility bus; the requests of a click go over a
// libdbus connection that this thread alone writes and reads (see
// AtspiWire), so a request wakes no other thread. The program asks from
// several threads (the event tap, the engine and focus queues, the main
// thread); every task runs here, one at a time, and the asking thread waits
// with a deadline.
// D-Bus signals sent to the worker's context object (focus events, answers
// awaited without blocking) are delivered here between tasks, in the order
// they came in. The connection is kept across restarts of the bus (see
// AtspiBusLink): whoever reads through it is told of each new one.

#include <QDBusConnection>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace tipwell {

class AtspiWorker {
public:
    // Starts the thread, which then connects to the accessibility bus (waiting
    // a few seconds at most for the bus's address); returns without waiting
    // for the connection. Work posted meanwhile runs once that is over.
    static std::shared_ptr<AtspiWorker> start();
    // Stops the thread (after the work queued before) and joins it.
    ~AtspiWorker();
    AtspiWorker(const AtspiWorker&) = delete;
    AtspiWorker& operator=(const AtspiWorker&) = delete;

    // Connected to the accessibility bus now (false while it is down). Off
    // the worker, waits for the first connection attempt to be over.
    bool isReady() const;
    bool isCurrent() const { return std::this_thread::get_id() == threadId_; }

    // Called on the worker with the connection to the accessibility bus and
    // the bus's address, at once when there is one and again with each new
    // one after the bus came back; with nothing when the bus went away. One
    // watcher at a time.
    using BusWatcher = std::function<void(std::optional<QDBusConnection>, const QString& address)>;
    void setBusWatcher(BusWatcher watcher);
    // A private connection to the session bus under `name` (the bus of this
    // process's environment now: libdbus remembers the first one it saw).
    static QDBusConnection connectToSession(const QString& name);
    // An object that lives on the worker: signals and answers sent to it are
    // handled here. Null once stopped.
    QObject* context() const;

    // Queues work on the worker; dropped once the worker stopped.
    void post(std::function<void()> work);

    // Runs the work queued so far, ends the thread and waits for it. Calls
    // answer nothing from then on; handles may outlive it.
    void stop();

    // Runs `work` on the worker and waits at most `wait` for its result;
    // nothing when it did not finish in time (it then runs later with its
    // result thrown away, or not at all when it had not started). Runs in
    // place when called from the worker itself.
    template <class R>
    std::optional<R> call(std::function<R()> work, std::chrono::milliseconds wait);

private:
    struct Core;
    struct Task;
    AtspiWorker() = default;
    bool callErased(const std::shared_ptr<Task>& task, std::chrono::milliseconds wait);

    std::shared_ptr<Core> core_;
    std::thread thread_;
    std::thread::id threadId_;
    std::atomic<bool> stopped_{false};
};

struct AtspiWorker::Task {
    std::function<void()> work;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};

template <class R>
std::optional<R> AtspiWorker::call(std::function<R()> work, std::chrono::milliseconds wait) {
    if (isCurrent()) return work();
    if (stopped_.load() || wait.count() <= 0) return std::nullopt;
    auto result = std::make_shared<std::optional<R>>();
    auto task = std::make_shared<Task>();
    task->work = [result, work = std::move(work)] { *result = work(); };
    if (!callErased(task, wait)) return std::nullopt;
    return std::move(*result);
}

}  // namespace tipwell
