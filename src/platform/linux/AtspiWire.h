#pragma once
// A libdbus connection of the accessibility worker's own, written and read on
// the worker itself. Requests go out together and their replies are read
// with a poll on the sockets, so a round costs no hand-off to another thread
// and no event loop has to turn anywhere. Each request waits its own
// timeout and nothing waits past the round's deadline. One thread at a time
// uses a wire.
//
// Once a connection has shaken hands, a round's requests are marshalled here
// and written with one system call: libdbus writes each message on its own,
// and every write wakes the bus. Replies are still read by libdbus.

#include <QString>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace tipwell {

struct DBusMessageUnref {
    void operator()(DBusMessage* message) const;
};
using DBusMessagePtr = std::unique_ptr<DBusMessage, DBusMessageUnref>;

class AtspiWire {
public:
    // A private connection to `address` (an application's own), nothing when
    // it cannot be reached.
    static std::shared_ptr<AtspiWire> open(const QString& address);
    // A private connection to the message bus at `address`, greeted with
    // Hello; nothing when the bus did not answer by `deadline`. The greeting
    // is awaited here: a bus drops a connection left unauthenticated.
    static std::shared_ptr<AtspiWire> openBus(const QString& address, std::chrono::steady_clock::time_point deadline);
    ~AtspiWire();
    AtspiWire(const AtspiWire&) = delete;
    AtspiWire& operator=(const AtspiWire&) = delete;

    bool connected() const;
    DBusConnection* connection() const { return connection_; }

private:
    friend class AtspiBatch;
    explicit AtspiWire(DBusConnection* connection) : connection_(connection) {}
    // Queues `message` for the next flush under a serial of the wire's own;
    // false when it has to go through libdbus (handshake not done, or
    // libdbus still holds messages to write, which go first).
    bool queue(DBusMessage* message, std::uint32_t* serial);
    // Writes what is queued without blocking; false when the socket failed
    // (what was queued is dropped then).
    bool flush();
    bool hasUnwritten() const { return written_ < out_.size(); }

    DBusConnection* connection_;
    // Queued bytes and how many of them are written: a message is never left
    // half-written between rounds, so the rest goes out before anything new.
    std::vector<char> out_;
    std::size_t written_ = 0;
    std::uint32_t nextSerial_ = 0x40000000;
};

// Requests sent together, over one wire or several, and then awaited
// together.
class AtspiBatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Reply {
        enum class Status : std::uint8_t { waiting, answered, timedOut, disconnected, unsent };
        Status status = Status::waiting;
        DBusMessagePtr message;  // the reply or error, when answered
    };

    // Queues `message` on `wire` and returns its index; its reply is awaited
    // at most `timeoutMs` from now. The wire must outlive the batch.
    std::size_t send(AtspiWire& wire, DBusMessagePtr message, int timeoutMs);
    // Reads replies until every request is answered, timed out or lost with
    // its connection, and never past `deadline`.
    void wait(Clock::time_point deadline);
    Reply& reply(std::size_t index) { return requests_[index].reply; }

private:
    struct Request {
        AtspiWire* wire = nullptr;
        std::uint32_t serial = 0;
        Clock::time_point expiry;
        Reply reply;
    };
    // Takes in what the wire has read; false when it is no longer connected.
    bool take(AtspiWire& wire);
    std::vector<Request> requests_;
    std::vector<AtspiWire*> wires_;
};

namespace AtspiWireValues {

// A message's arguments as Qt values: integers and doubles as such, strings,
// object paths and signatures as QString, a variant as its value, structures
// and dictionary entries as QVariantList, arrays of strings as QStringList,
// dictionaries keyed by strings as QVariantMap, other arrays as
// QVariantList. Arrays are cut at `maxItems` entries and strings at
// `maxText` characters.
QVariantList arguments(DBusMessage* message, int maxItems, qsizetype maxText);
// The error's name of an error reply, empty for anything else.
QString errorName(DBusMessage* message);
bool isReply(DBusMessage* message);

}  // namespace AtspiWireValues

}  // namespace tipwell
