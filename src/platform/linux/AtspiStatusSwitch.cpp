#include "platform/linux/AtspiStatusSwitch.h"

#include "platform/linux/AtspiWorker.h"

#include <QDBusVariant>

namespace tipwell {

auto AtspiStatusSwitch::sessionBus() -> std::optional<QDBusConnection> {
    if (!session) {
        sessionName = QStringLiteral("tipwell-status-%1").arg(reinterpret_cast<quintptr>(this));
        QDBusConnection c = AtspiWorker::connectToSession(sessionName);
        if (!c.isConnected()) {
            QDBusConnection::disconnectFromBus(sessionName);
            return std::nullopt;
        }
        session = c;
    }
    return session;
}

auto AtspiStatusSwitch::statusCall(const QString& method, std::optional<bool> value) -> QDBusMessage {
    const auto bus = sessionBus();
    if (!bus) return {};
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    if (value) call << QVariant::fromValue(QDBusVariant(*value));
    return bus->call(call, QDBus::Block, 500);
}

auto AtspiStatusSwitch::statusEnabled() -> std::optional<bool> {
    const QDBusMessage reply = statusCall(QStringLiteral("Get"), std::nullopt);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant v = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (v.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return v.toBool();
}

auto AtspiStatusSwitch::enableStatus() -> bool {
    return statusCall(QStringLiteral("Set"), true).type() == QDBusMessage::ReplyMessage;
}

}  // namespace tipwell
