#include "platform/linux/AtspiWorker.h"

#include "platform/SerialQueue.h"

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

QString uniqueConnectionName(const char* what) {
    static std::atomic<int> counter{0};
    return QStringLiteral("tipwell-%1-%2").arg(QLatin1String(what)).arg(++counter);
}

// The address of the accessibility bus: the environment's, else the one the
// session bus's launcher hands out (starting the bus when it is not up).
QString accessibilityBusAddress() {
    const QString fromEnvironment = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    const QString name = uniqueConnectionName("session");
    QString address;
    {
        QDBusConnection session = AtspiWorker::connectToSession(name);
        if (session.isConnected()) {
            const QDBusMessage reply = session.call(
                QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                               QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                QDBus::Block, 3000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                address = reply.arguments().constFirst().toString();
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return address;
}

}  // namespace

QDBusConnection AtspiWorker::connectToSession(const QString& name) {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    return QDBusConnection::connectToBus(address, name);
}

// What the thread and the handles share: the context object the work is
// posted to, while the thread's loop runs.
struct AtspiWorker::Core {
    std::mutex mutex;
    QObject* context = nullptr;  // lives on the worker; null once the loop ended
    QEventLoop* loop = nullptr;
    QString busName;
};

std::shared_ptr<AtspiWorker> AtspiWorker::start() {
    std::shared_ptr<AtspiWorker> worker(new AtspiWorker());
    auto core = std::make_shared<Core>();
    worker->core_ = core;
    auto connected = std::make_shared<std::promise<std::optional<QDBusConnection>>>();
    auto ready = connected->get_future();
    // The thread uses no member: it keeps what it needs in the core.
    worker->thread_ = std::thread([core, connected] {
        setCurrentThreadName(QStringLiteral("Tipwell.AT-SPI"));
        QEventLoop loop;
        QObject context;
        std::optional<QDBusConnection> bus;
        const QString address = accessibilityBusAddress();
        if (!address.isEmpty()) {
            const QString name = uniqueConnectionName("a11y");
            QDBusConnection c = QDBusConnection::connectToBus(address, name);
            if (c.isConnected()) {
                bus = c;
                core->busName = name;
            } else {
                QDBusConnection::disconnectFromBus(name);
            }
        }
        {
            std::lock_guard guard(core->mutex);
            core->context = &context;
            core->loop = &loop;
        }
        connected->set_value(bus);
        loop.exec();
        {
            std::lock_guard guard(core->mutex);
            core->context = nullptr;
            core->loop = nullptr;
        }
        // Work posted but not run goes with the context, unrun.
        if (!core->busName.isEmpty()) QDBusConnection::disconnectFromBus(core->busName);
    });
    worker->threadId_ = worker->thread_.get_id();
    if (std::optional<QDBusConnection> bus = ready.get()) {
        worker->bus_ = *bus;
        worker->ready_ = true;
    }
    return worker;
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
