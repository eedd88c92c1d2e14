#include "platform/linux/AtspiClient.h"

#include <atspi/atspi-constants.h>
#include <dbus/dbus.h>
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

// TIPWELL_REQUEST_LOG_FILE names a file that gets a line per request sent:
// the running count, the method and the object, to see where a click's
// requests go. Off (no file) costs one branch per request.
std::FILE* requestLog() {
    static std::FILE* const file = [] {
        const char* path = std::getenv("TIPWELL_REQUEST_LOG_FILE");
        return path && *path ? std::fopen(path, "we") : nullptr;
    }();
    return file;
}

void logRequest(std::uint64_t count, DBusMessage* m) {
    std::FILE* log = requestLog();
    if (!log || !m) return;
    const char* member = dbus_message_get_member(m);
    const char* path = dbus_message_get_path(m);
    const char* destination = dbus_message_get_destination(m);
    // A property's name is the call's second argument.
    const char* property = nullptr;
    DBusMessageIter it;
    if (dbus_message_iter_init(m, &it) && dbus_message_iter_next(&it) &&
        dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING)
        dbus_message_iter_get_basic(&it, &property);
    std::fprintf(log, "%llu %s%s%s %s %s\n", static_cast<unsigned long long>(count), member ? member : "?",
                 property ? ":" : "", property ? property : "", destination ? destination : "direct",
                 path ? path : "?");
    std::fflush(log);
}

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");

// How many times an application's toolkit is asked while it leaves the
// question unanswered.
constexpr int toolkitAsks = 3;

// How many read scopes keep their answers: the tap thread's current one and
// a few that other threads may have open at the same time.
constexpr std::size_t keptScopes = 4;

AtspiAnswer::Status statusOf(AtspiBatch::Reply& reply) {
    switch (reply.status) {
    case AtspiBatch::Reply::Status::answered: break;
    case AtspiBatch::Reply::Status::waiting:
    case AtspiBatch::Reply::Status::timedOut: return AtspiAnswer::Status::unanswered;
    case AtspiBatch::Reply::Status::disconnected: return AtspiAnswer::Status::gone;
    case AtspiBatch::Reply::Status::unsent: return AtspiAnswer::Status::failed;
    }
    if (AtspiWireValues::isReply(reply.message.get())) return AtspiAnswer::Status::ok;
    const QString name = AtspiWireValues::errorName(reply.message.get());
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

QVariantList argumentsOf(const AtspiBatch::Reply& reply) {
    return AtspiWireValues::arguments(reply.message.get(), AtspiValues::maxItems, AtspiValues::maxText);
}

}  // namespace

bool AtspiObject::isNull() const { return bus.isEmpty() || path.isEmpty() || path == nullPath; }

size_t qHash(const AtspiObject& object, size_t seed) noexcept { return qHashMulti(seed, object.bus, object.path); }

size_t qHash(const AtspiClient::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.object, static_cast<int>(key.request), key.argument);
}

AtspiClient::AtspiClient(QDBusConnection bus, const QString& address) : bus_(bus) { setBus(std::move(bus), address); }

AtspiClient::~AtspiClient() = default;

void AtspiClient::setBus(QDBusConnection bus, const QString& address) {
    peers_.clear();
    bus_ = std::move(bus);
    address_ = address;
    wire_.reset();
    // Opened now, outside any click, and given a second to be greeted; a
    // round opens it again if that failed.
    if (!address_.isEmpty()) wire_ = AtspiWire::openBus(address_, Clock::now() + std::chrono::seconds(1));
    noted_.clear();
    taskCache_.clear();
    scopeCaches_.clear();
    cache_ = &taskCache_;
    getAll_.clear();
    toolkitKnown_.clear();
    toolkitNames_.clear();
    toolkitUnanswered_.clear();
}

AtspiWire* AtspiClient::busWire() {
    if (wire_ && wire_->connected()) return wire_.get();
    wire_.reset();
    if (address_.isEmpty() || pastDeadline()) return nullptr;
    wire_ = AtspiWire::openBus(address_, std::min(deadline_, Clock::now() + std::chrono::milliseconds(requestMs_)));
    return wire_.get();
}

void AtspiClient::forgetBus(const QString& bus) {
    getAll_.remove(bus);
    toolkitKnown_.remove(bus);
    toolkitNames_.remove(bus);
    toolkitUnanswered_.remove(bus);
    peers_.remove(bus);
}

AtspiWire* AtspiClient::peerFor(const QString& bus) {
    const auto it = peers_.find(bus);
    if (it == peers_.end() || !it->wire) return nullptr;
    if (it->wire->connected()) return it->wire.get();
    // The application went, or closed its end: back to the bus.
    it->wire.reset();
    return nullptr;
}

void AtspiClient::openPeer(const QString& bus, DBusMessage* addressReply) {
    Peer peer;
    const QVariantList arguments = AtspiWireValues::arguments(addressReply, 1, 4096);
    const QString address = AtspiWireValues::isReply(addressReply) && !arguments.isEmpty()
                                ? arguments.constFirst().toString()
                                : QString();
    // Only a local socket: an address handed out by another program never
    // sends this one onto the network.
    const bool local = address.startsWith(QLatin1String("unix:path=")) ||
                       address.startsWith(QLatin1String("unix:abstract="));
    if (local && !address.contains(u';')) peer.wire = AtspiWire::open(address);
    peers_.insert(bus, peer);
}

void AtspiClient::beginTask(int requestMs, Clock::time_point deadline, std::uint64_t scope) {
    requestMs_ = std::max(1, requestMs);
    deadline_ = deadline;
    scope_ = scope;
    unanswered_ = false;
    stoppedShort_ = false;
    peeking_ = false;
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
    if (peeking_) {
        missed_ = true;
        return nullptr;
    }
    if (std::find(noted_.begin(), noted_.end(), key) == noted_.end()) noted_.push_back(key);
    return nullptr;
}

const AtspiAnswer* AtspiClient::known(const AtspiObject& object, AtspiRequest request, std::int64_t argument) const {
    auto it = cache_->constFind(Key{object, request, argument});
    return it != cache_->constEnd() ? &it.value() : nullptr;
}

namespace {

// A method call; null when a name in it is not one D-Bus takes (libdbus
// would abort on it). An object's bus and path come from other programs.
DBusMessagePtr methodCall(const QByteArray& destination, const QByteArray& path, const char* interface,
                          const char* method) {
    if (!destination.isEmpty() && !dbus_validate_bus_name(destination.constData(), nullptr)) return nullptr;
    if (!dbus_validate_path(path.constData(), nullptr)) return nullptr;
    return DBusMessagePtr(dbus_message_new_method_call(destination.isEmpty() ? nullptr : destination.constData(),
                                                       path.constData(), interface, method));
}

// Appends basic values to a message; false when one could not be.
template <class... Values>
bool append(DBusMessage* m, Values... values) {
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    auto one = [&it](auto v) {
        using T = decltype(v);
        if constexpr (std::is_same_v<T, const char*>) return dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &v);
        else if constexpr (std::is_same_v<T, dbus_uint32_t>) return dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &v);
        else return dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &v);
    };
    return (one(values) && ...);
}

// A Collection rule for the children that show, in the tree's order, none
// below them: GetMatches((states, match, attributes, match, roles, match,
// interfaces, match, invert), order, count, traverse). The states are AT-SPI's
// bits, which the ATK bridge maps onto ATK's own.
DBusMessagePtr showingChildrenRule(DBusMessagePtr m) {
    if (!m) return m;
    constexpr dbus_int32_t matchAll = 1;        // ATSPI_Collection_MATCH_ALL
    constexpr dbus_uint32_t canonical = 1;      // ATSPI_Collection_SORT_ORDER_CANONICAL
    const dbus_int32_t states[2] = {dbus_int32_t(1u << ATSPI_STATE_SHOWING), 0};
    const dbus_int32_t* statesData = states;
    const dbus_int32_t count = 0;  // all of them
    const dbus_bool_t no = FALSE;
    DBusMessageIter it, rule, sub;
    dbus_message_iter_init_append(m.get(), &it);
    bool ok = dbus_message_iter_open_container(&it, DBUS_TYPE_STRUCT, nullptr, &rule);
    ok = ok && dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "i", &sub) &&
         dbus_message_iter_append_fixed_array(&sub, DBUS_TYPE_INT32, &statesData, 2) &&
         dbus_message_iter_close_container(&rule, &sub);
    ok = ok && dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    ok = ok && dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "{ss}", &sub) &&
         dbus_message_iter_close_container(&rule, &sub);
    ok = ok && dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    ok = ok && dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "i", &sub) &&
         dbus_message_iter_close_container(&rule, &sub);
    ok = ok && dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    ok = ok && dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "s", &sub) &&
         dbus_message_iter_close_container(&rule, &sub);
    ok = ok && dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    ok = ok && dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &no);
    ok = ok && dbus_message_iter_close_container(&it, &rule);
    ok = ok && dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &canonical) &&
         dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &count) &&
         dbus_message_iter_append_basic(&it, DBUS_TYPE_BOOLEAN, &no);
    if (!ok) m.reset();
    return m;
}

// The call with these arguments; null when it could not be made or filled.
template <class... Values>
DBusMessagePtr with(DBusMessagePtr m, Values... values) {
    if (m && !append(m.get(), values...)) m.reset();
    return m;
}

}  // namespace

DBusMessagePtr AtspiClient::message(const Key& key, bool direct) {
    const QByteArray bus = direct ? QByteArray() : key.object.bus.toUtf8();
    const QByteArray path = key.object.path.toUtf8();
    auto call = [&](const char* interface, const char* method) { return methodCall(bus, path, interface, method); };
    auto property = [&](const char* interface, const char* name) {
        return with(call("org.freedesktop.DBus.Properties", "Get"), interface, name);
    };
    constexpr const char* accessible = "org.a11y.atspi.Accessible";
    const dbus_int32_t x = static_cast<dbus_int32_t>(key.argument >> 32);
    const dbus_int32_t y = static_cast<dbus_int32_t>(key.argument & 0xffffffff);
    const dbus_int32_t index = static_cast<dbus_int32_t>(key.argument);
    const dbus_uint32_t screen = 0;  // screen coordinates
    switch (key.request) {
    case AtspiRequest::role: return call(accessible, "GetRole");
    case AtspiRequest::localizedRole: return call(accessible, "GetLocalizedRoleName");
    case AtspiRequest::name: return property(accessible, "Name");
    case AtspiRequest::description: return property(accessible, "Description");
    case AtspiRequest::parent: return property(accessible, "Parent");
    case AtspiRequest::accessibleId: return property(accessible, "AccessibleId");
    case AtspiRequest::state: return call(accessible, "GetState");
    case AtspiRequest::interfaces: return call(accessible, "GetInterfaces");
    case AtspiRequest::attributes: return call(accessible, "GetAttributes");
    case AtspiRequest::relations: return call(accessible, "GetRelationSet");
    case AtspiRequest::childCount: return property(accessible, "ChildCount");
    case AtspiRequest::children: return call(accessible, "GetChildren");
    case AtspiRequest::showingChildren:
        return showingChildrenRule(call("org.a11y.atspi.Collection", "GetMatches"));
    case AtspiRequest::childAtIndex: return with(call(accessible, "GetChildAtIndex"), index);
    case AtspiRequest::extents: return with(call("org.a11y.atspi.Component", "GetExtents"), screen);
    case AtspiRequest::accessibleAtPoint:
        return with(call("org.a11y.atspi.Component", "GetAccessibleAtPoint"), x, y, screen);
    case AtspiRequest::actions: return call("org.a11y.atspi.Action", "GetActions");
    case AtspiRequest::keyBinding: return with(call("org.a11y.atspi.Action", "GetKeyBinding"), index);
    case AtspiRequest::characterCount: return property("org.a11y.atspi.Text", "CharacterCount");
    case AtspiRequest::text: return with(call("org.a11y.atspi.Text", "GetText"), dbus_int32_t{0}, index);
    case AtspiRequest::currentValue: return property("org.a11y.atspi.Value", "CurrentValue");
    case AtspiRequest::uri: return with(call("org.a11y.atspi.Hyperlink", "GetURI"), dbus_int32_t{0});
    case AtspiRequest::documentUrl:
        return with(call("org.a11y.atspi.Document", "GetAttributeValue"), key.argument == 1 ? "URI" : "DocURL");
    case AtspiRequest::toolkitName: return property("org.a11y.atspi.Application", "ToolkitName");
    case AtspiRequest::toolkitVersion: return property("org.a11y.atspi.Application", "Version");
    case AtspiRequest::processId: {
        const QByteArray name = key.object.bus.toUtf8();
        return with(methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetConnectionUnixProcessID"),
                    name.constData());
    }
    }
    return nullptr;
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

std::optional<QVariantMap> propertyMap(const QVariantList& arguments) {
    if (arguments.isEmpty() || arguments.constFirst().metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    return arguments.constFirst().toMap();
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
    if (noted_.empty() || peeking_) return false;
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
        std::vector<Key> answers;
        bool all = false;
        std::size_t sent = 0;  // in the batch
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
            allCall.insert(key.object, calls.size());
            calls.push_back(Call{{key}, true});
            continue;
        }
        calls.push_back(Call{{key}, false});
    }

    AtspiBatch pending;
    std::vector<std::size_t> inFlight;
    inFlight.reserve(calls.size());
    // Applications met for the first time are asked, alongside, whether they
    // offer a direct connection.
    std::vector<std::pair<QString, std::size_t>> discoveries;
    // And which toolkit serves them: GetAll goes only to those known to answer it.
    std::vector<std::pair<QString, std::size_t>> toolkits;
    AtspiWire* wire = busWire();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        const int timeout = static_cast<int>(std::min<long long>(requestMs_, left));
        if (timeout <= 0 || !wire) {
            for (const Key& key : calls[i].answers) cache_->insert(key, AtspiAnswer{AtspiAnswer::Status::unanswered, {}});
            unanswered_ = true;
            continue;
        }
        const Key& first = calls[i].answers.front();
        const QString& bus = first.object.bus;
        AtspiWire* over = wire;
        if (first.request != AtspiRequest::processId && bus.startsWith(u':')) {
            const AtspiObject root{bus, QStringLiteral("/org/a11y/atspi/accessible/root")};
            if (!peers_.contains(bus) &&
                std::none_of(discoveries.begin(), discoveries.end(), [&](const auto& d) { return d.first == bus; })) {
                DBusMessagePtr address = methodCall(bus.toUtf8(), root.path.toUtf8(), "org.a11y.atspi.Application",
                                                    "GetApplicationBusAddress");
                if (address) {
                    logRequest(sent_.load(std::memory_order_relaxed), address.get());
                    discoveries.emplace_back(bus, pending.send(*wire, std::move(address), timeout));
                    sent_.fetch_add(1, std::memory_order_relaxed);
                }
            }
            // Asked again after a round it went unanswered in: an application
            // busy when first met (LibreOffice at its start) would otherwise
            // be asked every property alone for as long as it runs. A few
            // times only: the round waits for the answer, and one that
            // never comes would hold up every round to that application.
            if (!toolkitKnown_.contains(bus) && toolkitUnanswered_.value(bus) < toolkitAsks &&
                std::none_of(toolkits.begin(), toolkits.end(), [&](const auto& t) { return t.first == bus; })) {
                DBusMessagePtr toolkit = message({root, AtspiRequest::toolkitName, 0}, false);
                if (toolkit) {
                    logRequest(sent_.load(std::memory_order_relaxed), toolkit.get());
                    toolkits.emplace_back(bus, pending.send(*wire, std::move(toolkit), timeout));
                    sent_.fetch_add(1, std::memory_order_relaxed);
                }
            }
            if (AtspiWire* peer = peerFor(bus)) over = peer;
        }
        DBusMessagePtr m = calls[i].all ? with(methodCall(over == wire ? bus.toUtf8() : QByteArray(),
                                                          first.object.path.toUtf8(), "org.freedesktop.DBus.Properties",
                                                          "GetAll"),
                                               "org.a11y.atspi.Accessible")
                                        : message(first, over != wire);
        if (!m) {
            // A name no connection takes: no application answers it.
            for (const Key& key : calls[i].answers) cache_->insert(key, AtspiAnswer{AtspiAnswer::Status::failed, {}});
            continue;
        }
        logRequest(sent_.load(std::memory_order_relaxed), m.get());
        calls[i].sent = pending.send(*over, std::move(m), timeout);
        inFlight.push_back(i);
        sent_.fetch_add(1, std::memory_order_relaxed);
    }
    pending.wait(deadline_);

    std::vector<Key> again;
    for (std::size_t index : inFlight) {
        const Call& call = calls[index];
        AtspiBatch::Reply& reply = pending.reply(call.sent);
        AtspiAnswer answer{statusOf(reply), {}};
        if (answer.status == AtspiAnswer::Status::unanswered) unanswered_ = true;
        if (!call.all) {
            if (answer.ok()) answer.arguments = argumentsOf(reply);
            cache_->insert(call.answers.front(), std::move(answer));
            continue;
        }
        const std::optional<QVariantMap> map = answer.ok() ? propertyMap(argumentsOf(reply)) : std::nullopt;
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
    for (const auto& [bus, index] : discoveries) openPeer(bus, pending.reply(index).message.get());
    for (const auto& [bus, index] : toolkits) {
        AtspiBatch::Reply& reply = pending.reply(index);
        if (std::FILE* log = requestLog()) {
            const QVariantList arguments = statusOf(reply) == AtspiAnswer::Status::ok ? argumentsOf(reply) : QVariantList();
            std::fprintf(log, "toolkit %s %d %s\n", qPrintable(bus), int(statusOf(reply)),
                         arguments.isEmpty() ? "-" : qPrintable(arguments.constFirst().toString()));
        }
        const AtspiAnswer::Status status = statusOf(reply);
        if (status == AtspiAnswer::Status::unanswered) {
            ++toolkitUnanswered_[bus];
            continue;
        }
        toolkitKnown_.insert(bus);
        if (status != AtspiAnswer::Status::ok) continue;
        const QVariantList arguments = argumentsOf(reply);
        if (arguments.isEmpty()) continue;
        const QString toolkit = arguments.constFirst().toString();
        toolkitNames_.insert(bus, toolkit);
        if (answersGetAll(toolkit)) getAll_.insert(bus);
    }
    return again;
}

}  // namespace tipwell
