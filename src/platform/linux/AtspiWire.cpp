#include "platform/linux/AtspiWire.h"

#include <QVariantMap>

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>

namespace tipwell {

void DBusMessageUnref::operator()(DBusMessage* message) const {
    if (message) dbus_message_unref(message);
}

namespace {

void initThreads() {
    // QtDBus does the same; libdbus takes it once.
    static std::once_flag once;
    std::call_once(once, [] { dbus_threads_init_default(); });
}

}  // namespace

std::shared_ptr<AtspiWire> AtspiWire::open(const QString& address) {
    if (address.isEmpty()) return nullptr;
    initThreads();
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.toUtf8().constData(), &error);
    dbus_error_free(&error);
    if (!connection) return nullptr;
    // The program goes on when a bus or an application goes away.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    return std::shared_ptr<AtspiWire>(new AtspiWire(connection));
}

std::shared_ptr<AtspiWire> AtspiWire::openBus(const QString& address, std::chrono::steady_clock::time_point deadline) {
    std::shared_ptr<AtspiWire> wire = open(address);
    if (!wire) return nullptr;
    AtspiBatch batch;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - AtspiBatch::Clock::now());
    const std::size_t hello = batch.send(*wire,
                                         DBusMessagePtr(dbus_message_new_method_call(
                                             "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")),
                                         static_cast<int>(left.count()));
    batch.wait(deadline);
    if (!AtspiWireValues::isReply(batch.reply(hello).message.get())) return nullptr;
    return wire;
}

AtspiWire::~AtspiWire() {
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

bool AtspiWire::connected() const { return dbus_connection_get_is_connected(connection_); }

bool AtspiWire::queue(DBusMessage* message, std::uint32_t* serial) {
    if (!dbus_connection_get_is_authenticated(connection_) || dbus_connection_has_messages_to_send(connection_))
        return false;
    int fd = -1;
    if (!dbus_connection_get_socket(connection_, &fd)) return false;
    // Serials of libdbus's own (its handshake's requests, Hello) count up
    // from 1; these never meet them.
    if (nextSerial_ < 0x40000000) nextSerial_ = 0x40000000;
    const std::uint32_t own = nextSerial_++;
    dbus_message_set_serial(message, own);
    char* bytes = nullptr;
    int length = 0;
    if (!dbus_message_marshal(message, &bytes, &length)) return false;
    if (written_ == out_.size()) {
        out_.clear();
        written_ = 0;
    }
    out_.insert(out_.end(), bytes, bytes + length);
    dbus_free(bytes);
    *serial = own;
    return true;
}

bool AtspiWire::flush() {
    int fd = -1;
    while (hasUnwritten()) {
        if (!dbus_connection_get_socket(connection_, &fd)) break;
        const ssize_t n = ::send(fd, out_.data() + written_, out_.size() - written_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        break;
    }
    if (!hasUnwritten()) return true;
    // Half a message on the socket would garble whatever follows it.
    out_.clear();
    written_ = 0;
    dbus_connection_close(connection_);
    return false;
}

std::size_t AtspiBatch::send(AtspiWire& wire, DBusMessagePtr message, int timeoutMs) {
    Request request;
    request.wire = &wire;
    request.expiry = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    if (!message || !wire.connected()) {
        request.reply.status = Reply::Status::disconnected;
    } else if (!wire.queue(message.get(), &request.serial) &&
               !dbus_connection_send(wire.connection(), message.get(), &request.serial)) {
        request.reply.status = Reply::Status::unsent;
    } else if (std::find(wires_.begin(), wires_.end(), &wire) == wires_.end()) {
        wires_.push_back(&wire);
    }
    requests_.push_back(std::move(request));
    return requests_.size() - 1;
}

bool AtspiBatch::take(AtspiWire& wire) {
    DBusConnection* c = wire.connection();
    // Writes what is queued and reads what has come, without blocking.
    if (dbus_connection_get_is_connected(c)) dbus_connection_read_write(c, 0);
    while (DBusMessage* m = dbus_connection_pop_message(c)) {
        DBusMessagePtr message(m);
        const int type = dbus_message_get_type(m);
        if (type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR) continue;
        const std::uint32_t serial = dbus_message_get_reply_serial(m);
        // A late reply to a request of an earlier batch finds nothing here.
        for (Request& r : requests_) {
            if (r.wire == &wire && r.serial == serial && r.reply.status == Reply::Status::waiting) {
                r.reply.status = Reply::Status::answered;
                r.reply.message = std::move(message);
                break;
            }
        }
    }
    return dbus_connection_get_is_connected(c);
}

void AtspiBatch::wait(Clock::time_point deadline) {
    std::vector<pollfd> fds;
    std::vector<AtspiWire*> polled;
    auto waitingOn = [&](const AtspiWire* wire) {
        return std::any_of(requests_.begin(), requests_.end(), [&](const Request& r) {
            return r.wire == wire && r.reply.status == Reply::Status::waiting;
        });
    };
    auto lose = [&](const AtspiWire* wire) {
        for (Request& r : requests_) {
            if (r.wire == wire && r.reply.status == Reply::Status::waiting) r.reply.status = Reply::Status::disconnected;
        }
    };
    // Before the first poll only a wire still shaking hands, or one whose
    // replies libdbus has read already, has anything to take: the rest were
    // just written to and cannot have an answer yet.
    std::vector<AtspiWire*> toRead;
    for (AtspiWire* wire : wires_) {
        if (wire->hasUnwritten() && !wire->flush()) lose(wire);
        DBusConnection* c = wire->connection();
        if (!dbus_connection_get_is_authenticated(c) ||
            dbus_connection_get_dispatch_status(c) != DBUS_DISPATCH_COMPLETE || !dbus_connection_get_is_connected(c))
            toRead.push_back(wire);
    }
    for (;;) {
        for (AtspiWire* wire : toRead) {
            if (waitingOn(wire) && !take(*wire)) lose(wire);
        }
        toRead.clear();
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (Request& r : requests_) {
            if (r.reply.status != Reply::Status::waiting) continue;
            const Clock::time_point end = std::min(r.expiry, deadline);
            if (now >= end) r.reply.status = Reply::Status::timedOut;
            else next = std::min(next, end);
        }
        if (next == Clock::time_point::max()) return;
        // Rounded up: a wait cut short to nothing would spin until the end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        const int ms = static_cast<int>(std::clamp<long long>(left, 1, 60000));
        fds.clear();
        polled.clear();
        AtspiWire* handshaking = nullptr;
        std::size_t waiting = 0;
        for (AtspiWire* wire : wires_) {
            int fd = -1;
            if (!waitingOn(wire)) continue;
            if (!dbus_connection_get_socket(wire->connection(), &fd)) {
                // No socket: lost, after what libdbus read before it went.
                take(*wire);
                lose(wire);
                continue;
            }
            ++waiting;
            if (!dbus_connection_get_is_authenticated(wire->connection())) {
                handshaking = wire;
                continue;
            }
            short events = POLLIN;
            if (dbus_connection_has_messages_to_send(wire->connection()) || wire->hasUnwritten()) events |= POLLOUT;
            fds.push_back(pollfd{fd, events, 0});
            polled.push_back(wire);
        }
        if (handshaking) {
            // Only libdbus knows whether its handshake waits to read or to
            // write: its own wait watches the right one. Briefly, when other
            // connections have requests out too.
            dbus_connection_read_write(handshaking->connection(), waiting == 1 ? ms : std::min(ms, 5));
            toRead = wires_;
            continue;
        }
        if (fds.empty()) continue;
        if (::poll(fds.data(), fds.size(), ms) < 0 && errno != EINTR) return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            AtspiWire* wire = polled[i];
            if ((fds[i].revents & POLLOUT) && wire->hasUnwritten() && !wire->flush()) lose(wire);
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) toRead.push_back(wire);
            else if ((fds[i].revents & POLLOUT) && dbus_connection_has_messages_to_send(wire->connection()))
                toRead.push_back(wire);
        }
    }
}

namespace AtspiWireValues {

namespace {

QString text(const char* s, qsizetype maxText) {
    QString t = QString::fromUtf8(s);
    if (t.size() > maxText) t.truncate(maxText);
    return t;
}

QVariant value(DBusMessageIter* it, int maxItems, qsizetype maxText) {
    const auto basic = [it]<class T>(T) {
        T v{};
        dbus_message_iter_get_basic(it, &v);
        return v;
    };
    switch (dbus_message_iter_get_arg_type(it)) {
    case DBUS_TYPE_BYTE: return QVariant::fromValue(static_cast<uchar>(basic(std::uint8_t{})));
    case DBUS_TYPE_BOOLEAN: return QVariant(basic(dbus_bool_t{}) != 0);
    case DBUS_TYPE_INT16: return QVariant::fromValue(static_cast<short>(basic(dbus_int16_t{})));
    case DBUS_TYPE_UINT16: return QVariant::fromValue(static_cast<ushort>(basic(dbus_uint16_t{})));
    case DBUS_TYPE_INT32: return QVariant(static_cast<int>(basic(dbus_int32_t{})));
    case DBUS_TYPE_UINT32: return QVariant(static_cast<uint>(basic(dbus_uint32_t{})));
    case DBUS_TYPE_INT64: return QVariant(static_cast<qlonglong>(basic(dbus_int64_t{})));
    case DBUS_TYPE_UINT64: return QVariant(static_cast<qulonglong>(basic(dbus_uint64_t{})));
    case DBUS_TYPE_DOUBLE: return QVariant(basic(double{}));
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH:
    case DBUS_TYPE_SIGNATURE: return text(basic(static_cast<const char*>(nullptr)), maxText);
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter sub;
        dbus_message_iter_recurse(it, &sub);
        return value(&sub, maxItems, maxText);
    }
    case DBUS_TYPE_STRUCT:
    case DBUS_TYPE_DICT_ENTRY: {
        QVariantList fields;
        DBusMessageIter sub;
        dbus_message_iter_recurse(it, &sub);
        for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID; dbus_message_iter_next(&sub))
            fields.append(value(&sub, maxItems, maxText));
        return fields;
    }
    case DBUS_TYPE_ARRAY: {
        DBusMessageIter sub;
        dbus_message_iter_recurse(it, &sub);
        const int element = dbus_message_iter_get_element_type(it);
        if (element == DBUS_TYPE_STRING || element == DBUS_TYPE_OBJECT_PATH) {
            QStringList list;
            for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID && list.size() < maxItems;
                 dbus_message_iter_next(&sub))
                list.append(value(&sub, maxItems, maxText).toString());
            return list;
        }
        bool stringKeys = false;
        if (element == DBUS_TYPE_DICT_ENTRY) {
            // The array's own signature, which an empty one has too.
            char* signature = dbus_message_iter_get_signature(it);
            stringKeys = signature && std::string_view(signature).starts_with("a{s");
            dbus_free(signature);
        }
        if (stringKeys) {
            QVariantMap map;
            for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID && map.size() < maxItems;
                 dbus_message_iter_next(&sub)) {
                const QVariantList entry = value(&sub, maxItems, maxText).toList();
                if (entry.size() == 2) map.insert(entry[0].toString(), entry[1]);
            }
            return map;
        }
        QVariantList list;
        for (; dbus_message_iter_get_arg_type(&sub) != DBUS_TYPE_INVALID && list.size() < maxItems;
             dbus_message_iter_next(&sub))
            list.append(value(&sub, maxItems, maxText));
        return list;
    }
    default:
        // A file descriptor (reading it would take a copy of it) or nothing.
        return {};
    }
}

}  // namespace

QVariantList arguments(DBusMessage* message, int maxItems, qsizetype maxText) {
    QVariantList list;
    DBusMessageIter it;
    if (!message || !dbus_message_iter_init(message, &it)) return list;
    do {
        list.append(value(&it, maxItems, maxText));
    } while (dbus_message_iter_next(&it));
    return list;
}

QString errorName(DBusMessage* message) {
    if (!message || dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_ERROR) return {};
    const char* name = dbus_message_get_error_name(message);
    return name ? QString::fromLatin1(name) : QString();
}

bool isReply(DBusMessage* message) {
    return message && dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

}  // namespace AtspiWireValues

}  // namespace tipwell
