#include "AccessibleTree.h"

#include "DesktopSession.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>

#include <limits>

namespace tipwell::testing {

namespace {

using namespace std::chrono_literals;

constexpr int callDeadlineMs = 3000;
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString registry = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// AT-SPI's state numbers (AtspiStateType).
constexpr int stateChecked = 4;
constexpr int stateFocused = 12;
constexpr int stateSensitive = 24;
constexpr int stateShowing = 25;
constexpr int stateVisible = 30;
constexpr int stateIsDefault = 39;

struct Ref {
    QString service;
    QString path;
};

std::optional<QDBusMessage> call(const QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, callDeadlineMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply;
}

QList<Ref> refs(const QVariant& value) {
    QList<Ref> found;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Ref ref;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> ref.service >> path;
        argument.endStructure();
        ref.path = path.path();
        found.append(ref);
    }
    argument.endArray();
    return found;
}

QString property(const QDBusConnection& bus, const Ref& ref, const char* name) {
    const auto reply = call(bus, ref.service, ref.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                            QStringLiteral("Get"), {accessibleInterface, QLatin1String(name)});
    if (!reply) return {};
    return reply->arguments().first().value<QDBusVariant>().variant().toString();
}

QList<uint> states(const QDBusConnection& bus, const Ref& ref) {
    QList<uint> words;
    if (const auto reply = call(bus, ref.service, ref.path, accessibleInterface, QStringLiteral("GetState"))) {
        reply->arguments().first().value<QDBusArgument>() >> words;
    }
    return words;
}

bool has(const QList<uint>& words, int state) {
    const int word = state / 32;
    return word < words.size() && (words[word] & (1u << (state % 32))) != 0;
}

QRect extents(const QDBusConnection& bus, const Ref& ref) {
    // Coordinates of the screen (0).
    const auto reply = call(bus, ref.service, ref.path, QStringLiteral("org.a11y.atspi.Component"),
                            QStringLiteral("GetExtents"), {QVariant::fromValue(0u)});
    if (!reply) return {};
    int x = 0, y = 0, w = 0, h = 0;
    const QDBusArgument argument = reply->arguments().first().value<QDBusArgument>();
    argument.beginStructure();
    argument >> x >> y >> w >> h;
    argument.endStructure();
    return {x, y, w, h};
}

void fill(const QDBusConnection& bus, const Ref& ref, const QList<uint>& words, AccessibleNode& node) {
    node.name = property(bus, ref, "Name");
    node.description = property(bus, ref, "Description");
    if (const auto role = call(bus, ref.service, ref.path, accessibleInterface, QStringLiteral("GetRoleName"))) {
        node.role = role->arguments().first().toString();
    }
    node.extents = extents(bus, ref);
    node.checked = has(words, stateChecked);
    node.focused = has(words, stateFocused);
    node.showing = has(words, stateShowing) && has(words, stateVisible);
    node.sensitive = has(words, stateSensitive);
    node.isDefault = has(words, stateIsDefault);
    node.service = ref.service;
    node.path = ref.path;
}

struct Walk {
    bool hiddenToo = false;
    std::size_t limit = 0;
    std::vector<AccessibleNode>& out;
};

void walk(const QDBusConnection& bus, const Ref& ref, int depth, const AccessibleNode* parent, Walk& w) {
    // Deep enough for any panel; a loop in a broken tree ends here.
    if (depth > 40) return;
    const auto children = call(bus, ref.service, ref.path, accessibleInterface, QStringLiteral("GetChildren"));
    if (!children) return;
    for (const Ref& child : refs(children->arguments().first())) {
        if (w.out.size() >= w.limit) return;
        const QList<uint> words = states(bus, child);
        // A hidden widget hides everything inside it.
        if (!w.hiddenToo && (!has(words, stateShowing) || !has(words, stateVisible))) continue;
        AccessibleNode node;
        fill(bus, child, words, node);
        if (parent) {
            node.ancestorRoles = parent->ancestorRoles + QStringList{parent->role};
            node.ancestorNames = parent->ancestorNames + QStringList{parent->name};
            node.parentPath = parent->path;
        }
        if (w.hiddenToo && node.role.contains(QLatin1String("menu item"))) {
            if (const auto binding = call(bus, child.service, child.path, QStringLiteral("org.a11y.atspi.Action"),
                                          QStringLiteral("GetKeyBinding"), {0})) {
                node.keyBinding = binding->arguments().first().toString();
            }
        }
        w.out.push_back(node);
        walk(bus, child, depth + 1, &node, w);
    }
}

}  // namespace

std::unique_ptr<AccessibleTree> AccessibleTree::connect(QString* whyNot) {
    const QString sessionAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("tipwell-test-session"));
    if (!session.isConnected()) {
        *whyNot = QStringLiteral("no session bus at ") + sessionAddress;
        return nullptr;
    }
    const auto reply = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (!reply) {
        *whyNot = QStringLiteral("the session bus has no accessibility bus");
        return nullptr;
    }
    const QString address = reply->arguments().first().toString();
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("tipwell-test-a11y"));
    if (!bus.isConnected()) {
        *whyNot = QStringLiteral("cannot reach the accessibility bus at ") + address;
        return nullptr;
    }
    return std::unique_ptr<AccessibleTree>(new AccessibleTree(bus));
}

AccessibleTree::~AccessibleTree() {
    QDBusConnection::disconnectFromBus(QStringLiteral("tipwell-test-a11y"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tipwell-test-session"));
}

std::optional<QString> AccessibleTree::applicationOf(qint64 pid) const {
    const auto apps = call(bus_, registry, rootPath, accessibleInterface, QStringLiteral("GetChildren"));
    if (!apps) return std::nullopt;
    for (const Ref& app : refs(apps->arguments().first())) {
        const auto owner = call(bus_, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                                {app.service});
        if (owner && owner->arguments().first().toLongLong() == pid) return app.service;
    }
    return std::nullopt;
}

std::vector<AccessibleNode> AccessibleTree::shown(qint64 pid) const {
    std::vector<AccessibleNode> nodes;
    Walk w{false, std::numeric_limits<std::size_t>::max(), nodes};
    if (const std::optional<QString> service = applicationOf(pid)) walk(bus_, Ref{*service, rootPath}, 0, nullptr, w);
    return nodes;
}

std::vector<AccessibleNode> AccessibleTree::everything(qint64 pid, std::size_t limit) const {
    std::vector<AccessibleNode> nodes;
    Walk w{true, limit, nodes};
    if (const std::optional<QString> service = applicationOf(pid)) walk(bus_, Ref{*service, rootPath}, 0, nullptr, w);
    return nodes;
}

std::optional<AccessibleNode> AccessibleTree::reread(const AccessibleNode& node) const {
    const Ref ref{node.service, node.path};
    const auto reply = call(bus_, ref.service, ref.path, accessibleInterface, QStringLiteral("GetState"));
    if (!reply) return std::nullopt;
    QList<uint> words;
    reply->arguments().first().value<QDBusArgument>() >> words;
    AccessibleNode fresh = node;
    fill(bus_, ref, words, fresh);
    return fresh;
}

std::optional<AccessibleNode> AccessibleTree::waitFor(qint64 pid,
                                                      const std::function<bool(const AccessibleNode&)>& match,
                                                      std::chrono::milliseconds deadline) const {
    std::optional<AccessibleNode> found;
    waitUntil(
        [&] {
            for (const AccessibleNode& node : shown(pid)) {
                if (match(node) && !node.extents.isEmpty()) {
                    found = node;
                    return true;
                }
            }
            return false;
        },
        deadline, 50ms);
    return found;
}

std::optional<AccessibleNode> AccessibleTree::waitForNamed(qint64 pid, const QString& name,
                                                           std::chrono::milliseconds deadline,
                                                           const QString& role) const {
    return waitFor(
        pid, [&](const AccessibleNode& node) { return node.name == name && (role.isEmpty() || node.role == role); },
        deadline);
}

QString AccessibleTree::text(const AccessibleNode& node) const {
    const auto reply = call(bus_, node.service, node.path, QStringLiteral("org.a11y.atspi.Text"),
                            QStringLiteral("GetText"), {0, -1});
    return reply ? reply->arguments().first().toString() : QString();
}

QString describe(const std::vector<AccessibleNode>& nodes) {
    QStringList lines;
    for (const AccessibleNode& node : nodes) {
        lines.append(QStringLiteral("“%1” [%2] (%3)%4 at %5,%6 %7x%8")
                         .arg(node.name, node.description, node.role, node.checked ? QStringLiteral(" checked") : QString())
                         .arg(node.extents.x())
                         .arg(node.extents.y())
                         .arg(node.extents.width())
                         .arg(node.extents.height()));
    }
    return lines.join(u'\n');
}

}  // namespace tipwell::testing
