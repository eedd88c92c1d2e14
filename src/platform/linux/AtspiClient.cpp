#include "platform/linux/AtspiClient.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tipwell {

namespace {

// A benchmark watching the running program from outside names a file in
// TIPWELL_REQUEST_COUNT_FILE; the count of requests sent so far is written
// there after each round. Off (no file) costs one branch.
int requestCountFile() {
    static const int fd = [] {
        const char* path = std::getenv("TIPWELL_REQUEST_COUNT_FILE");
        return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    }();
    return fd;
}

void publishRequestCount(std::uint64_t count) {
    const int fd = requestCountFile();
    if (fd < 0) return;
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%-20llu\n", static_cast<unsigned long long>(count));
    // A failed write only leaves the benchmark an older count.
    if (length > 0 && ::pwrite(fd, text, static_cast<size_t>(length), 0) < 0) return;
}

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

// How many read scopes keep their answers: the tap thread's current one and
// a few that other threads may have open at the same time.
constexpr std::size_t keptScopes = 4;

AtspiAnswer::Status statusOf(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) return AtspiAnswer::Status::ok;
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return AtspiAnswer::Status::unanswered;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return AtspiAnswer::Status::gone;
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NotSupported"))
        return AtspiAnswer::Status::unsupported;
    return AtspiAnswer::Status::failed;
}

}  // namespace

bool AtspiObject::isNull() const { return bus.isEmpty() || path.isEmpty() || path == nullPath; }

size_t qHash(const AtspiObject& object, size_t seed) noexcept { return qHashMulti(seed, object.bus, object.path); }

size_t qHash(const AtspiClient::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.object, static_cast<int>(key.request), key.argument);
}

AtspiClient::AtspiClient(QDBusConnection bus) : bus_(std::move(bus)) {}

AtspiClient::~AtspiClient() { closePeers(); }

void AtspiClient::closePeers() {
    for (const Peer& peer : std::as_const(peers_)) {
        if (!peer.name.isEmpty()) QDBusConnection::disconnectFromPeer(peer.name);
    }
    peers_.clear();
}

void AtspiClient::setBus(QDBusConnection bus) {
    closePeers();
    bus_ = std::move(bus);
    noted_.clear();
    taskCache_.clear();
    scopeCaches_.clear();
    cache_ = &taskCache_;
    getAll_.clear();
}

void AtspiClient::forgetBus(const QString& bus) {
    getAll_.remove(bus);
    const auto it = peers_.constFind(bus);
    if (it == peers_.constEnd()) return;
    if (!it->name.isEmpty()) QDBusConnection::disconnectFromPeer(it->name);
    peers_.erase(it);
}

QDBusConnection AtspiClient::connectionFor(const QString& bus) {
    const auto it = peers_.constFind(bus);
    if (it == peers_.constEnd() || it->name.isEmpty()) return bus_;
    QDBusConnection peer(it->name);
    if (peer.isConnected()) return peer;
    // The application went, or closed its end: back to the bus.
    QDBusConnection::disconnectFromPeer(it->name);
    peers_.insert(bus, Peer{});
    return bus_;
}

void AtspiClient::openPeer(const QString& bus, const QDBusMessage& addressReply) {
    Peer peer;
    const QString address =
        addressReply.type() == QDBusMessage::ReplyMessage && !addressReply.arguments().isEmpty()
            ? addressReply.arguments().constFirst().toString()
            : QString();
    // Only a local socket: an address handed out by another program never
    // sends this one onto the network.
    const bool local = address.startsWith(QLatin1String("unix:path=")) ||
                       address.startsWith(QLatin1String("unix:abstract="));
    if (local && !address.contains(u';')) {
        static int counter = 0;
        const QString name = QStringLiteral("tipwell-peer-%1").arg(++counter);
        const QDBusConnection c = QDBusConnection::connectToPeer(address, name);
        if (c.isConnected()) peer.name = name;
        else QDBusConnection::disconnectFromPeer(name);
    }
    peers_.insert(bus, peer);
}

void AtspiClient::beginTask(int requestMs, Clock::time_point deadline, std::uint64_t scope) {
    requestMs_ = std::max(1, requestMs);
    deadline_ = deadline;
    unanswered_ = false;
    stoppedShort_ = false;
    noted_.clear();
    taskCache_.clear();
    cache_ = &taskCache_;
    if (scope == 0) return;
    auto it = std::find_if(scopeCaches_.begin(), scopeCaches_.end(), [&](const auto& s) { return s.first == scope; });
    if (it == scopeCaches_.end()) {
        if (scopeCaches_.size() >= keptScopes) scopeCaches_.pop_front();
        scopeCaches_.emplace_back(scope, Cache());
        it = std::prev(scopeCaches_.end());
    }
    cache_ = &it->second;
}

const AtspiAnswer* AtspiClient::ask(const AtspiObject& object, AtspiRequest request, std::int64_t argument) {
    const Key key{object, request, argument};
    auto it = cache_->constFind(key);
    if (it != cache_->constEnd()) return &it.value();
    if (std::find(noted_.begin(), noted_.end(), key) == noted_.end()) noted_.push_back(key);
    return nullptr;
}

QDBusMessage AtspiClient::message(const Key& key) const {
    const QString& bus = key.object.bus;
    const QString& path = key.object.path;
    auto call = [&](const QString& interface, const QString& method) {
        return QDBusMessage::createMethodCall(bus, path, interface, method);
    };
    auto property = [&](const QString& interface, const QString& name) {
        QDBusMessage m = call(propertiesInterface, QStringLiteral("Get"));
        m << interface << name;
        return m;
    };
    const int x = static_cast<int>(key.argument >> 32);
    const int y = static_cast<int>(static_cast<std::int32_t>(key.argument & 0xffffffff));
    switch (key.request) {
    case AtspiRequest::role: return call(accessibleInterface, QStringLiteral("GetRole"));
    case AtspiRequest::localizedRole: return call(accessibleInterface, QStringLiteral("GetLocalizedRoleName"));
    case AtspiRequest::name: return property(accessibleInterface, QStringLiteral("Name"));
    case AtspiRequest::description: return property(accessibleInterface, QStringLiteral("Description"));
    case AtspiRequest::parent: return property(accessibleInterface, QStringLiteral("Parent"));
    case AtspiRequest::accessibleId: return property(accessibleInterface, QStringLiteral("AccessibleId"));
    case AtspiRequest::state: return call(accessibleInterface, QStringLiteral("GetState"));
    case AtspiRequest::interfaces: return call(accessibleInterface, QStringLiteral("GetInterfaces"));
    case AtspiRequest::attributes: return call(accessibleInterface, QStringLiteral("GetAttributes"));
    case AtspiRequest::relations: return call(accessibleInterface, QStringLiteral("GetRelationSet"));
    case AtspiRequest::childCount: return property(accessibleInterface, QStringLiteral("ChildCount"));
    case AtspiRequest::children: return call(accessibleInterface, QStringLiteral("GetChildren"));
    case AtspiRequest::childAtIndex: {
        QDBusMessage m = call(accessibleInterface, QStringLiteral("GetChildAtIndex"));
        m << static_cast<int>(key.argument);
        return m;
    }
    case AtspiRequest::extents: {
        QDBusMessage m = call(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"));
        m << 0u;  // screen coordinates
        return m;
    }
    case AtspiRequest::accessibleAtPoint: {
        QDBusMessage m = call(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetAccessibleAtPoint"));
        m << x << y << 0u;
        return m;
    }
    case AtspiRequest::actions: return call(QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetActions"));
    case AtspiRequest::keyBinding: {
        QDBusMessage m = call(QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetKeyBinding"));
        m << static_cast<int>(key.argument);
        return m;
    }
    case AtspiRequest::characterCount:
        return property(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CharacterCount"));
    case AtspiRequest::text: {
        QDBusMessage m = call(QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"));
        m << 0 << static_cast<int>(key.argument);
        return m;
    }
    case AtspiRequest::currentValue:
        return property(QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"));
    case AtspiRequest::uri: {
        QDBusMessage m = call(QStringLiteral("org.a11y.atspi.Hyperlink"), QStringLiteral("GetURI"));
        m << 0;
        return m;
    }
    case AtspiRequest::documentUrl: {
        QDBusMessage m = call(QStringLiteral("org.a11y.atspi.Document"), QStringLiteral("GetAttributeValue"));
        m << (key.argument == 1 ? QStringLiteral("URI") : QStringLiteral("DocURL"));
        return m;
    }
    case AtspiRequest::toolkitName:
        return property(QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName"));
    case AtspiRequest::toolkitVersion:
        return property(QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("Version"));
    case AtspiRequest::processId: {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        m << bus;
        return m;
    }
    }
    return {};
}

namespace {

// The properties of an object's Accessible interface, which one GetAll
// answers together.
std::optional<QString> accessibleProperty(AtspiRequest request) {
    switch (request) {
    case AtspiRequest::name: return QStringLiteral("Name");
    case AtspiRequest::description: return QStringLiteral("Description");
    case AtspiRequest::parent: return QStringLiteral("Parent");
    case AtspiRequest::accessibleId: return QStringLiteral("AccessibleId");
    case AtspiRequest::childCount: return QStringLiteral("ChildCount");
    default: return std::nullopt;
    }
}

constexpr AtspiRequest accessibleProperties[] = {AtspiRequest::name, AtspiRequest::description, AtspiRequest::parent,
                                                  AtspiRequest::accessibleId, AtspiRequest::childCount};

std::optional<QVariantMap> propertyMap(const QDBusMessage& reply) {
    if (reply.arguments().isEmpty()) return std::nullopt;
    const QVariant v = reply.arguments().constFirst();
    if (v.metaType() == QMetaType::fromType<QVariantMap>()) return v.toMap();
    if (v.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a{sv}")) return std::nullopt;
    QVariantMap map;
    arg >> map;
    return map;
}

}  // namespace

bool AtspiClient::answersGetAll(const QString& toolkit) {
    // The toolkits whose objects are served by the ATK bridge or by GDBus,
    // which answer GetAll. Qt's own adaptor reads a property name that
    // GetAll does not carry: a Qt 6.4 application asked GetAll crashes.
    static const QStringList known = {QStringLiteral("GTK"), QStringLiteral("GAIL"), QStringLiteral("VCL"),
                                      QStringLiteral("Gecko"), QStringLiteral("Chromium")};
    return known.contains(toolkit.trimmed(), Qt::CaseInsensitive);
}

bool AtspiClient::round() {
    if (noted_.empty()) return false;
    std::vector<Key> keys;
    keys.swap(noted_);
    // What GetAll could not answer is asked property by property, at once.
    std::vector<Key> again = send(keys, true);
    if (!again.empty()) send(again, false);
    publishRequestCount(sent_.load(std::memory_order_relaxed));
    return true;
}

std::vector<AtspiClient::Key> AtspiClient::send(const std::vector<Key>& keys, bool batch) {
    // One call answers one request, or every property of an object's
    // Accessible interface asked in this round (and the rest of them, for
    // later questions of the same task).
    struct Call {
        QDBusMessage message;
        std::vector<Key> answers;
        bool all = false;
    };
    std::vector<Call> calls;
    calls.reserve(keys.size());
    QHash<AtspiObject, std::size_t> allCall;
    for (const Key& key : keys) {
        if (batch && accessibleProperty(key.request) && getAll_.contains(key.object.bus)) {
            const auto it = allCall.constFind(key.object);
            if (it != allCall.constEnd()) {
                calls[*it].answers.push_back(key);
                continue;
            }
            QDBusMessage m = QDBusMessage::createMethodCall(key.object.bus, key.object.path, propertiesInterface,
                                                            QStringLiteral("GetAll"));
            m << accessibleInterface;
            allCall.insert(key.object, calls.size());
            calls.push_back(Call{std::move(m), {key}, true});
            continue;
        }
        calls.push_back(Call{message(key), {key}, false});
    }

    std::vector<std::pair<std::size_t, QDBusPendingCall>> inFlight;
    inFlight.reserve(calls.size());
    // Applications met for the first time are asked, alongside, whether they
    // offer a direct connection.
    std::vector<std::pair<QString, QDBusPendingCall>> discoveries;
    // And which toolkit serves them: GetAll goes only to those known to answer it.
    std::vector<std::pair<QString, QDBusPendingCall>> toolkits;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        const int timeout = static_cast<int>(std::min<long long>(requestMs_, left));
        if (timeout <= 0 || !bus_.isConnected()) {
            for (const Key& key : calls[i].answers) cache_->insert(key, AtspiAnswer{AtspiAnswer::Status::unanswered, {}});
            unanswered_ = true;
            continue;
        }
        const Key& first = calls[i].answers.front();
        const QString& bus = first.object.bus;
        const QDBusMessage& m = calls[i].message;
        if (first.request != AtspiRequest::processId && bus.startsWith(u':')) {
            if (!peers_.contains(bus) &&
                std::none_of(discoveries.begin(), discoveries.end(), [&](const auto& d) { return d.first == bus; })) {
                discoveries.emplace_back(
                    bus, bus_.asyncCall(QDBusMessage::createMethodCall(bus, QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                                       QStringLiteral("org.a11y.atspi.Application"),
                                                                       QStringLiteral("GetApplicationBusAddress")),
                                        timeout));
                QDBusMessage toolkit = QDBusMessage::createMethodCall(
                    bus, QStringLiteral("/org/a11y/atspi/accessible/root"), propertiesInterface, QStringLiteral("Get"));
                toolkit << QStringLiteral("org.a11y.atspi.Application") << QStringLiteral("ToolkitName");
                toolkits.emplace_back(bus, bus_.asyncCall(toolkit, timeout));
                sent_.fetch_add(2, std::memory_order_relaxed);
            }
            QDBusConnection c = connectionFor(bus);
            if (!(c.name() == bus_.name())) {
                // A direct connection has no destinations.
                QDBusMessage direct = QDBusMessage::createMethodCall(QString(), m.path(), m.interface(), m.member());
                direct.setArguments(m.arguments());
                inFlight.emplace_back(i, c.asyncCall(direct, timeout));
                sent_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
        }
        inFlight.emplace_back(i, bus_.asyncCall(m, timeout));
        sent_.fetch_add(1, std::memory_order_relaxed);
    }
    std::vector<Key> again;
    for (auto& [index, pending] : inFlight) {
        pending.waitForFinished();
        const QDBusMessage reply = pending.reply();
        const Call& call = calls[index];
        AtspiAnswer answer{statusOf(reply), {}};
        if (answer.status == AtspiAnswer::Status::unanswered) unanswered_ = true;
        if (!call.all) {
            if (answer.ok()) answer.arguments = reply.arguments();
            cache_->insert(call.answers.front(), std::move(answer));
            continue;
        }
        const std::optional<QVariantMap> map = answer.ok() ? propertyMap(reply) : std::nullopt;
        if (!map) {
            if (answer.status == AtspiAnswer::Status::unanswered || answer.status == AtspiAnswer::Status::gone) {
                for (const Key& key : call.answers) cache_->insert(key, answer);
            } else {
                // A toolkit without GetAll after all: its properties one by one from now on.
                getAll_.remove(call.answers.front().object.bus);
                again.insert(again.end(), call.answers.begin(), call.answers.end());
            }
            continue;
        }
        const AtspiObject& object = call.answers.front().object;
        for (AtspiRequest request : accessibleProperties) {
            const auto value = map->constFind(*accessibleProperty(request));
            const Key key{object, request, 0};
            if (value != map->constEnd()) {
                if (!cache_->contains(key)) cache_->insert(key, AtspiAnswer{AtspiAnswer::Status::ok, {*value}});
            } else if (std::find(call.answers.begin(), call.answers.end(), key) != call.answers.end()) {
                // Left out of the whole (an older toolkit's AccessibleId): asked alone.
                again.push_back(key);
            }
        }
    }
    for (auto& [bus, pending] : discoveries) {
        pending.waitForFinished();
        openPeer(bus, pending.reply());
    }
    for (auto& [bus, pending] : toolkits) {
        pending.waitForFinished();
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
        if (answersGetAll(reply.arguments().constFirst().value<QDBusVariant>().variant().toString())) getAll_.insert(bus);
    }
    return again;
}

}  // namespace tipwell
