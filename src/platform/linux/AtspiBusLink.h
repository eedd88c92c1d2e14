#pragma once
// The connection to the accessibility bus, kept across restarts of the bus.
// A desktop session may kill its bus launcher and start it again: the
// connection then ends (the bus's Disconnected signal), and the launcher
// coming back shows as a new owner of org.a11y.Bus on the session bus. The
// link connects again when the launcher is back, and meanwhile looks for the
// bus now and then, ever less often (it may come back unannounced, or from an
// address in the environment). Lives on the accessibility worker.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace tipwell {

class AtspiBusLink : public QObject {
    Q_OBJECT
public:
    // Told each new connection with the bus's address, and nothing when the
    // connection ended.
    using Changed = std::function<void(std::optional<QDBusConnection>, const QString& address)>;

    AtspiBusLink();
    ~AtspiBusLink() override;

    // Connects now, waiting for the bus's address a few seconds at most;
    // then follows the bus. False when no bus could be reached yet.
    bool start();
    void setChanged(Changed changed) { changed_ = std::move(changed); }

    bool connected() const { return connected_.load(); }
    // The connection now (not connected while the bus is down).
    QDBusConnection bus() const { return bus_; }
    QString address() const { return address_; }

    // The waits between looks for a bus that is down: from the first to the
    // last, doubling.
    static constexpr std::chrono::milliseconds firstRetry{500};
    static constexpr std::chrono::milliseconds lastRetry{30000};

private Q_SLOTS:
    void busDisconnected(const QDBusMessage& message);

private:
    // Connects to `address`; false when it cannot be reached.
    bool connectTo(const QString& address);
    void lost();
    // Asks the launcher for the bus's address, without waiting for it.
    void look();
    void addressArrived(QDBusPendingCallWatcher* call);
    void ownerChanged(const QString& newOwner);
    void retryLater();
    // The private session connection the launcher is asked over and watched
    // on; false without a session bus.
    bool openSession();

    Changed changed_;
    QDBusConnection bus_{QString()};
    QString busName_;
    QString address_;
    std::atomic<bool> connected_{false};
    int connections_ = 0;
    QString sessionName_;
    QDBusServiceWatcher* launcher_ = nullptr;
    QDBusPendingCallWatcher* asking_ = nullptr;
    QTimer retry_;
    std::chrono::milliseconds nextRetry_ = firstRetry;
};

}  // namespace tipwell
