#include "platform/linux/AtspiBusLink.h"

#include "model/Log.h"
#include "platform/linux/AtspiWorker.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

#include <algorithm>

namespace tipwell {

namespace {

const QString launcherService = QStringLiteral("org.a11y.Bus");

QString uniqueConnectionName(const char* what) {
    static std::atomic<int> counter{0};
    return QStringLiteral("tipwell-%1-%2").arg(QLatin1String(what)).arg(++counter);
}

QDBusMessage getAddress(bool startLauncher) {
    QDBusMessage m = QDBusMessage::createMethodCall(launcherService, QStringLiteral("/org/a11y/bus"), launcherService,
                                                    QStringLiteral("GetAddress"));
    // Once the bus went, it is the desktop's to start again, not this
    // program's: a look for it never starts a launcher.
    m.setAutoStartService(startLauncher);
    return m;
}

QString addressOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().toString();
}

}  // namespace

AtspiBusLink::AtspiBusLink() {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { look(); });
}

AtspiBusLink::~AtspiBusLink() {
    retry_.stop();
    delete asking_;
    asking_ = nullptr;
    delete launcher_;
    launcher_ = nullptr;
    if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
    if (!sessionName_.isEmpty()) QDBusConnection::disconnectFromBus(sessionName_);
}

bool AtspiBusLink::openSession() {
    if (!sessionName_.isEmpty()) return QDBusConnection(sessionName_).isConnected();
    const QString name = uniqueConnectionName("session");
    QDBusConnection session = AtspiWorker::connectToSession(name);
    if (!session.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    sessionName_ = name;
    launcher_ = new QDBusServiceWatcher(launcherService, session, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(launcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
    return true;
}

bool AtspiBusLink::start() {
    // The environment's address first, else the one the session's launcher
    // hands out (starting the bus when it is not up).
    const QString fromEnvironment = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    const bool session = openSession();
    if (!fromEnvironment.isEmpty() && connectTo(fromEnvironment)) return true;
    if (session &&
        connectTo(addressOf(QDBusConnection(sessionName_).call(getAddress(true), QDBus::Block, 3000))))
        return true;
    retryLater();
    return false;
}

bool AtspiBusLink::connectTo(const QString& address) {
    if (address.isEmpty()) return false;
    const QString name = uniqueConnectionName("a11y");
    QDBusConnection c = QDBusConnection::connectToBus(address, name);
    if (!c.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    // libdbus tells of the end of a connection with this local signal.
    c.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
              QStringLiteral("Disconnected"), this, SLOT(busDisconnected(QDBusMessage)));
    // A launcher that came back while the old bus seemed up hands out a new
    // bus: the old connection goes.
    if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
    bus_ = c;
    busName_ = name;
    address_ = address;
    connected_.store(true);
    ++connections_;
    retry_.stop();
    nextRetry_ = firstRetry;
    if (connections_ > 1) logLine(QStringLiteral("connected to the accessibility bus again"));
    if (changed_) changed_(bus_, address_);
    return true;
}

void AtspiBusLink::busDisconnected(const QDBusMessage&) {
    // A late word from a connection already replaced says nothing.
    if (bus_.isConnected()) return;
    lost();
}

void AtspiBusLink::lost() {
    if (!connected_.load()) return;
    connected_.store(false);
    QDBusConnection::disconnectFromBus(busName_);
    busName_.clear();
    bus_ = QDBusConnection(QString());
    logLine(QStringLiteral("the accessibility bus went away; waiting for it to come back"));
    if (changed_) changed_(std::nullopt, {});
    nextRetry_ = firstRetry;
    retryLater();
}

void AtspiBusLink::look() {
    if (asking_) return;
    if (!connected_.load()) {
        const QString fromEnvironment = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        if (!fromEnvironment.isEmpty() && connectTo(fromEnvironment)) return;
    }
    if (!openSession()) {
        retryLater();
        return;
    }
    asking_ = new QDBusPendingCallWatcher(QDBusConnection(sessionName_).asyncCall(getAddress(false), 3000), this);
    connect(asking_, &QDBusPendingCallWatcher::finished, this, &AtspiBusLink::addressArrived);
}

void AtspiBusLink::addressArrived(QDBusPendingCallWatcher* call) {
    if (call != asking_) return;
    asking_ = nullptr;
    call->deleteLater();
    const QString address = addressOf(call->reply());
    if (connected_.load() && bus_.isConnected() && address == address_) return;
    if (connectTo(address)) return;
    if (connected_.load() && !bus_.isConnected()) lost();
    if (!connected_.load()) retryLater();
}

void AtspiBusLink::ownerChanged(const QString& newOwner) {
    // The launcher went: its bus's own end tells when the connection is gone.
    if (newOwner.isEmpty()) return;
    // Back (or replaced): asked at once for the bus it hands out.
    retry_.stop();
    nextRetry_ = firstRetry;
    if (asking_) {
        asking_->disconnect(this);
        asking_->deleteLater();
        asking_ = nullptr;
    }
    look();
}

void AtspiBusLink::retryLater() {
    if (retry_.isActive() || asking_) return;
    retry_.start(nextRetry_);
    nextRetry_ = std::min(nextRetry_ * 2, lastRetry);
}

}  // namespace tipwell
