#include "platform/linux/AtspiWorker.h"

#include "platform/SerialQueue.h"
#include "platform/linux/AtspiBusLink.h"

#include <QDBusMessage>
#include <QEventLoop>
#include <QObject>

#include <condition_variable>
#include <future>

namespace tipwell {

namespace {

// Guards the started/finished/abandoned flags of every task.
std::mutex& taskMutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& taskDone() {
    static std::condition_variable cv;
    return cv;
}

}  // namespace

QDBusConnection AtspiWorker::connectToSession(const QString& name) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(address, name);
}

// What the thread and the handles share: the context object the work is
// posted to, while the thread's loop runs, and the state of the connection.
struct AtspiWorker::Core {
    std::mutex mutex;
    QObject* context = nullptr;  // lives on the worker; null once the loop ended
    QEventLoop* loop = nullptr;
    AtspiBusLink* link = nullptr;  // worker only
    BusWatcher watcher;            // worker only
    std::atomic<bool> ready{false};
    // The first connection attempt is over (made or failed); until then
    // whoever asks whether the bus is there waits for the answer.
    bool settled = false;
    std::condition_variable settledSignal;
};

std::shared_ptr<AtspiWorker> AtspiWorker::start() {
    std::shared_ptr<AtspiWorker> worker(new AtspiWorker());
    auto core = std::make_shared<Core>();
    worker->core_ = core;
    auto started = std::make_shared<std::promise<void>>();
    auto ready = started->get_future();
    // The thread uses no member: it keeps what it needs in the core.
    worker->thread_ = std::thread([core, started] {
        setCurrentThreadName(QStringLiteral("Tipwell.AT-SPI"));
        QEventLoop loop;
        QObject context;
        {
            AtspiBusLink link;
            link.setChanged([core = core.get()](std::optional<QDBusConnection> bus, const QString& address) {
                core->ready.store(bus.has_value());
                if (core->watcher) core->watcher(std::move(bus), address);
            });
            core->link = &link;
            {
                std::lock_guard guard(core->mutex);
                core->context = &context;
                core->loop = &loop;
            }
            // The caller goes on (to show the tray icon) while the bus is
            // reached here; work posted meanwhile runs after it.
            started->set_value();
            link.start();
            {
                std::lock_guard guard(core->mutex);
                core->settled = true;
            }
            core->settledSignal.notify_all();
            loop.exec();
            {
                std::lock_guard guard(core->mutex);
                core->context = nullptr;
                core->loop = nullptr;
            }
            core->ready.store(false);
            core->watcher = nullptr;
            core->link = nullptr;
        }
        // Work posted but not run goes with the context, unrun.
    });
    worker->threadId_ = worker->thread_.get_id();
    ready.wait();
    return worker;
}

bool AtspiWorker::isReady() const {
    if (!isCurrent()) {
        std::unique_lock lock(core_->mutex);
        core_->settledSignal.wait(lock, [core = core_.get()] { return core->settled; });
    }
    return core_->ready.load();
}

void AtspiWorker::setBusWatcher(BusWatcher watcher) {
    post([core = core_.get(), watcher = std::move(watcher)]() mutable {
        core->watcher = std::move(watcher);
        if (core->watcher && core->link && core->link->connected()) core->watcher(core->link->bus(), core->link->address());
    });
}

QObject* AtspiWorker::context() const {
    std::lock_guard guard(core_->mutex);
    return core_->context;
}

void AtspiWorker::post(std::function<void()> work) {
    std::lock_guard guard(core_->mutex);
    if (!core_->context) return;
    QMetaObject::invokeMethod(core_->context, std::move(work), Qt::QueuedConnection);
}

void AtspiWorker::stop() {
    if (stopped_.exchange(true)) return;
    {
        // Queued after everything posted so far, which therefore still runs.
        std::lock_guard guard(core_->mutex);
        if (core_->context) {
            QEventLoop* loop = core_->loop;
            QMetaObject::invokeMethod(core_->context, [loop] { loop->quit(); }, Qt::QueuedConnection);
        }
    }
    if (!thread_.joinable()) return;
    // The last handle may be dropped by work running on the worker: the
    // thread then ends on its own once that work returns.
    if (isCurrent()) thread_.detach();
    else thread_.join();
}

AtspiWorker::~AtspiWorker() { stop(); }

bool AtspiWorker::callErased(const std::shared_ptr<Task>& task, std::chrono::milliseconds wait) {
    post([task] {
        {
            std::lock_guard guard(taskMutex());
            if (task->abandoned) return;
            task->started = true;
        }
        task->work();
        {
            std::lock_guard guard(taskMutex());
            task->finished = true;
        }
        taskDone().notify_all();
    });
    std::unique_lock lock(taskMutex());
    if (taskDone().wait_for(lock, wait, [&] { return task->finished; })) return true;
    task->abandoned = true;
    return false;
}

}  // namespace tipwell
