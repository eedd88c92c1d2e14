#pragma once
// A D-Bus server on a thread of its own, with no event loop of Qt's: each
// call is answered as the test's handler says (at once, later, with an error,
// never, or by hanging up). It stands for an application's direct connection
// and, answering Hello, for a bus.

#include "platform/linux/AtspiWire.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <dbus/dbus.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tipwell::testing {

struct FakeCall {
    QString path;
    QString interface;
    QString member;
    QVariantList arguments;
};

struct FakeAnswer {
    enum class Kind { reply, error, never, hangUp };
    Kind kind = Kind::reply;
    std::chrono::milliseconds delay{0};
    // Fills the reply.
    std::function<void(DBusMessageIter*)> fill;
    const char* error = "org.freedesktop.DBus.Error.UnknownMethod";
};

// Reply builders.
inline std::function<void(DBusMessageIter*)> replyString(const QString& s) {
    return [bytes = s.toUtf8()](DBusMessageIter* it) {
        const char* p = bytes.constData();
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
    };
}
inline std::function<void(DBusMessageIter*)> replyUint(dbus_uint32_t v) {
    return [v](DBusMessageIter* it) { dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v); };
}
inline std::function<void(DBusMessageIter*)> replyVariantString(const QString& s) {
    return [bytes = s.toUtf8()](DBusMessageIter* it) {
        DBusMessageIter v;
        dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &v);
        const char* p = bytes.constData();
        dbus_message_iter_append_basic(&v, DBUS_TYPE_STRING, &p);
        dbus_message_iter_close_container(it, &v);
    };
}

// A handler that also greets as a bus does.
inline std::function<FakeAnswer(const FakeCall&)> asBus(std::function<FakeAnswer(const FakeCall&)> handler) {
    return [handler = std::move(handler)](const FakeCall& c) {
        if (c.member == QLatin1String("Hello")) return FakeAnswer{FakeAnswer::Kind::reply, {}, replyString(QStringLiteral(":1.1"))};
        return handler(c);
    };
}

class FakeDBusPeer {
public:
    using Handler = std::function<FakeAnswer(const FakeCall&)>;

    explicit FakeDBusPeer(Handler handler) : handler_(std::move(handler)) {
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        server_ = dbus_server_listen("unix:tmpdir=/tmp", &error);
        dbus_error_free(&error);
        if (!server_) return;
        char* address = dbus_server_get_address(server_);
        address_ = QString::fromUtf8(address);
        dbus_free(address);
        dbus_server_set_new_connection_function(server_, &FakeDBusPeer::newConnection, this, nullptr);
        dbus_server_set_watch_functions(server_, &FakeDBusPeer::addWatch, &FakeDBusPeer::removeWatch, nullptr, this,
                                        nullptr);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeDBusPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (DBusConnection* c : connections_) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
        if (server_) {
            dbus_server_disconnect(server_);
            dbus_server_unref(server_);
        }
    }
    FakeDBusPeer(const FakeDBusPeer&) = delete;
    FakeDBusPeer& operator=(const FakeDBusPeer&) = delete;

    QString address() const { return address_; }
    // The members called so far, in order.
    QStringList calls() const {
        std::lock_guard guard(mutex_);
        return calls_;
    }

private:
    struct Later {
        DBusConnection* connection;
        DBusMessage* reply;
        std::chrono::steady_clock::time_point at;
    };

    static void newConnection(DBusServer*, DBusConnection* c, void* data) {
        dbus_connection_ref(c);
        static_cast<FakeDBusPeer*>(data)->connections_.push_back(c);
    }
    static dbus_bool_t addWatch(DBusWatch* w, void* data) {
        static_cast<FakeDBusPeer*>(data)->watches_.push_back(w);
        return TRUE;
    }
    static void removeWatch(DBusWatch* w, void* data) {
        auto& watches = static_cast<FakeDBusPeer*>(data)->watches_;
        std::erase(watches, w);
    }

    void run() {
        while (!stop_) {
            std::vector<pollfd> fds;
            std::vector<DBusWatch*> watched;
            for (DBusWatch* w : watches_) {
                if (!dbus_watch_get_enabled(w)) continue;
                fds.push_back(pollfd{dbus_watch_get_unix_fd(w), POLLIN, 0});
                watched.push_back(w);
            }
            for (DBusConnection* c : connections_) {
                int fd = -1;
                if (dbus_connection_get_socket(c, &fd)) fds.push_back(pollfd{fd, POLLIN, 0});
            }
            ::poll(fds.data(), fds.size(), 5);
            for (std::size_t i = 0; i < watched.size(); ++i) {
                if (fds[i].revents & POLLIN) dbus_watch_handle(watched[i], DBUS_WATCH_READABLE);
            }
            for (DBusConnection* c : std::vector<DBusConnection*>(connections_)) serve(c);
            const auto now = std::chrono::steady_clock::now();
            for (auto it = later_.begin(); it != later_.end();) {
                if (it->at > now) {
                    ++it;
                    continue;
                }
                dbus_connection_send(it->connection, it->reply, nullptr);
                dbus_connection_flush(it->connection);
                dbus_message_unref(it->reply);
                it = later_.erase(it);
            }
        }
        for (Later& l : later_) dbus_message_unref(l.reply);
    }

    void serve(DBusConnection* c) {
        if (!dbus_connection_get_is_connected(c)) return;
        dbus_connection_read_write(c, 0);
        while (DBusMessage* m = dbus_connection_pop_message(c)) {
            if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
                dbus_message_unref(m);
                continue;
            }
            FakeCall call{QString::fromUtf8(dbus_message_get_path(m)),
                          QString::fromUtf8(dbus_message_get_interface(m)),
                          QString::fromUtf8(dbus_message_get_member(m)), AtspiWireValues::arguments(m, 100, 1000)};
            {
                std::lock_guard guard(mutex_);
                calls_.append(call.member);
            }
            FakeAnswer answer = handler_(call);
            DBusMessage* reply = nullptr;
            switch (answer.kind) {
            case FakeAnswer::Kind::reply: {
                reply = dbus_message_new_method_return(m);
                DBusMessageIter it;
                dbus_message_iter_init_append(reply, &it);
                if (answer.fill) answer.fill(&it);
                break;
            }
            case FakeAnswer::Kind::error: reply = dbus_message_new_error(m, answer.error, "no"); break;
            case FakeAnswer::Kind::never: break;
            case FakeAnswer::Kind::hangUp:
                dbus_message_unref(m);
                dbus_connection_close(c);
                return;
            }
            dbus_message_unref(m);
            if (!reply) continue;
            if (answer.delay.count() > 0) {
                later_.push_back(Later{c, reply, std::chrono::steady_clock::now() + answer.delay});
                continue;
            }
            // At once, ahead of whatever the next call does (hanging up).
            dbus_connection_send(c, reply, nullptr);
            dbus_connection_flush(c);
            dbus_message_unref(reply);
        }
    }

    Handler handler_;
    DBusServer* server_ = nullptr;
    QString address_;
    std::vector<DBusWatch*> watches_;
    std::vector<DBusConnection*> connections_;
    std::vector<Later> later_;
    mutable std::mutex mutex_;
    QStringList calls_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tipwell::testing
