#pragma once
// The desktop's accessibility switch (org.a11y.Status on the session bus):
// read, and turned on when the user agrees.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <optional>

namespace tipwell {

class AtspiStatusSwitch {
public:
    AtspiStatusSwitch() = default;
    AtspiStatusSwitch(const AtspiStatusSwitch&) = delete;
    AtspiStatusSwitch& operator=(const AtspiStatusSwitch&) = delete;
    ~AtspiStatusSwitch() {
        if (session) QDBusConnection::disconnectFromBus(sessionName);
    }

    std::optional<QDBusConnection> sessionBus();

    QDBusMessage statusCall(const QString& method, std::optional<bool> value);

    std::optional<bool> statusEnabled();

    bool enableStatus();

private:
    std::optional<QDBusConnection> session;

    QString sessionName;
};

}  // namespace tipwell
