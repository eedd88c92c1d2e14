#pragma once
// The AT-SPI D-Bus protocol, as much of it as the program asks for. Requests
// are noted while an answer is being worked out and then sent together, all
// in flight at once, so that a round of them costs one round trip; answers
// are kept for the rest of the task, or of the thread's read scope, so that
// a question asked twice during one click is sent once. An application that
// offers a direct connection (GTK's do) is asked over it, which halves the
// time of a round trip through the bus. Every request waits at most its own
// timeout and never past the task's deadline. The requests go over libdbus
// connections of the client's own, written and read by the thread that asks
// (see AtspiWire). Used on the accessibility worker only.

#include "platform/linux/AtspiWire.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace tipwell {

// An object on the accessibility bus: the connection that serves it and its
// path there.
struct AtspiObject {
    QString bus;
    QString path;
    bool isNull() const;
    friend bool operator==(const AtspiObject&, const AtspiObject&) = default;
};
size_t qHash(const AtspiObject& object, size_t seed = 0) noexcept;

enum class AtspiRequest : std::uint8_t {
    role,               // GetRole: u
    localizedRole,      // GetLocalizedRoleName: s
    name,               // Name: s
    description,        // Description: s
    parent,             // Parent: (so)
    accessibleId,       // AccessibleId: s
    state,              // GetState: au
    interfaces,         // GetInterfaces: as
    attributes,         // GetAttributes: a{ss}
    relations,          // GetRelationSet: a(ua(so))
    childCount,         // ChildCount: i
    children,           // GetChildren: a(so)
    showingChildren,    // Collection.GetMatches(children that show): a(so)
    childAtIndex,       // GetChildAtIndex(argument): (so)
    extents,            // Component.GetExtents(screen): (iiii)
    accessibleAtPoint,  // Component.GetAccessibleAtPoint(argument packs x and y, screen): (so)
    actions,            // Action.GetActions: a(sss)
    keyBinding,         // Action.GetKeyBinding(argument): s
    characterCount,     // Text.CharacterCount: i
    text,               // Text.GetText(0, argument): s
    currentValue,       // Value.CurrentValue: d
    uri,                // Hyperlink.GetURI(0): s
    documentUrl,        // Document.GetAttributeValue(argument 0: "DocURL", 1: "URI"): s
    toolkitName,        // Application.ToolkitName (of an application's root): s
    toolkitVersion,     // Application.Version: s
    processId,          // the bus daemon's GetConnectionUnixProcessID(object's bus): u
};

struct AtspiAnswer {
    enum class Status : std::uint8_t {
        ok,
        unanswered,   // no answer in time (or not sent: the deadline had passed)
        gone,         // the application or the object is gone
        unsupported,  // the object has no such interface, method or property
        failed,
    };
    Status status = Status::failed;
    QVariantList arguments;
    bool ok() const { return status == Status::ok; }
};

class AtspiClient {
public:
    using Clock = std::chrono::steady_clock;

    // `bus` serves the callers that talk to the bus themselves; the requests
    // go over a connection of the client's own to `address`, the bus's.
    explicit AtspiClient(QDBusConnection bus, const QString& address = {});
    ~AtspiClient();
    AtspiClient(const AtspiClient&) = delete;
    AtspiClient& operator=(const AtspiClient&) = delete;

    QDBusConnection& bus() { return bus_; }
    // Another accessibility bus (the bus came back, or went: an unconnected
    // one and no address): what was learned over the old one goes, with the
    // applications' direct connections.
    void setBus(QDBusConnection bus, const QString& address);

    // Starts one task: each request waits at most `requestMs`, none past
    // `deadline`. Answers are kept for the read scope `scope` (the last few
    // scopes are kept), or for this task alone when `scope` is 0.
    void beginTask(int requestMs, Clock::time_point deadline, std::uint64_t scope);
    // The read scope of this task; 0 for a task of its own.
    std::uint64_t scope() const { return scope_; }
    // A request of this task went unanswered (it timed out, or the deadline
    // passed before it could be sent).
    bool unanswered() const { return unanswered_; }
    // What a walk of this task found may lack something: a request went
    // unanswered, the walk was told its deadline had passed, or it stopped
    // on an answer an earlier task of the scope had left unanswered.
    bool incomplete() const { return unanswered_ || stoppedShort_; }
    void stoppedShort() { stoppedShort_ = true; }
    Clock::time_point deadline() const { return deadline_; }
    bool pastDeadline() const {
        const bool past = Clock::now() >= deadline_;
        stoppedShort_ = stoppedShort_ || past;
        return past;
    }

    // The answer when it is known; otherwise the request is noted for the
    // next round and the answer is null.
    const AtspiAnswer* ask(const AtspiObject& object, AtspiRequest request, std::int64_t argument = 0);
    // The answer when it is known, without noting the request.
    const AtspiAnswer* known(const AtspiObject& object, AtspiRequest request, std::int64_t argument = 0) const;
    // While peeking, ask() notes nothing and no round is sent: what is not
    // known yet is only marked as missed (what was worked out without it is
    // then not to be used).
    void setPeeking(bool on) {
        peeking_ = on;
        missed_ = false;
    }
    bool missed() const { return missed_; }
    // Sends every request noted since the last round at once and waits for
    // all the answers. False when nothing was noted.
    bool round();

    // Calls `attempt` (which answers an optional) until it answers something,
    // with a round between tries; nothing when it still has no answer after
    // the requests it noted were answered `maxRounds` times.
    template <class F>
    auto resolve(F attempt, int maxRounds = 12) -> decltype(attempt()) {
        for (int i = 0;; ++i) {
            if (auto answer = attempt()) return answer;
            if (i >= maxRounds || !round()) return std::nullopt;
        }
    }

    // Every request sent so far, by every client.
    static std::uint64_t requestsSent() { return sent_.load(std::memory_order_relaxed); }

    // An application left the bus: its direct connection goes.
    void forgetBus(const QString& bus);

    // Whether the AT-SPI of an application of this toolkit (its
    // Application.ToolkitName) answers Properties.GetAll.
    static bool answersGetAll(const QString& toolkit);
    // The toolkit of the application of a connection, once it told it
    // (asked along with the first requests to it).
    std::optional<QString> toolkitOf(const QString& bus) const {
        const auto it = toolkitNames_.constFind(bus);
        return it == toolkitNames_.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }

    static std::int64_t packPoint(int x, int y) {
        return (static_cast<std::int64_t>(x) << 32) | static_cast<std::uint32_t>(y);
    }

private:
    struct Key {
        AtspiObject object;
        AtspiRequest request;
        std::int64_t argument;
        friend bool operator==(const Key&, const Key&) = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept;
    using Cache = QHash<Key, AtspiAnswer>;

    // The request, addressed to `key.object.bus` unless it goes over the
    // application's direct connection; null when a name in it is invalid.
    static DBusMessagePtr message(const Key& key, bool direct);
    // Sends the requests and waits for every answer; `batch` asks an
    // object's Accessible properties with one GetAll. The requests still to
    // ask one by one (a toolkit without GetAll) are returned.
    std::vector<Key> send(const std::vector<Key>& keys, bool batch);
    // The application's direct connection, null when requests to it go
    // through the bus.
    AtspiWire* peerFor(const QString& bus);
    void openPeer(const QString& bus, DBusMessage* addressReply);
    // The connection to the bus, opened again when it was lost while the
    // bus is still there; null when it cannot be reached by the deadline.
    AtspiWire* busWire();

    struct Peer {
        std::shared_ptr<AtspiWire> wire;  // null: none offered
    };
    QHash<QString, Peer> peers_;
    // Connections whose applications are known to answer GetAll.
    QSet<QString> getAll_;
    // Connections whose toolkit was told (or will never be).
    QSet<QString> toolkitKnown_;
    // The toolkits told, by connection.
    QHash<QString, QString> toolkitNames_;
    // How often each connection left the toolkit question unanswered.
    QHash<QString, int> toolkitUnanswered_;
    QDBusConnection bus_;
    QString address_;
    std::shared_ptr<AtspiWire> wire_;
    int requestMs_ = 150;
    Clock::time_point deadline_ = Clock::time_point::max();
    std::uint64_t scope_ = 0;
    // A walk asked pastDeadline() and was told yes: it ended before its end.
    mutable bool stoppedShort_ = false;
    bool unanswered_ = false;
    bool peeking_ = false;
    bool missed_ = false;
    Cache taskCache_;
    Cache* cache_ = &taskCache_;
    std::deque<std::pair<std::uint64_t, Cache>> scopeCaches_;
    std::vector<Key> noted_;
    static inline std::atomic<std::uint64_t> sent_{0};
};

// Typed readers of answers (in AtspiValues.cpp); nothing when the answer
// failed or has another type. Lists are cut at `maxItems` entries, strings
// at `maxText` characters.
namespace AtspiValues {

inline constexpr int maxItems = 1000;
inline constexpr qsizetype maxText = 65536;

std::optional<QString> string(const AtspiAnswer* answer);
std::optional<std::int64_t> integer(const AtspiAnswer* answer);
std::optional<double> number(const AtspiAnswer* answer);
std::optional<AtspiObject> object(const AtspiAnswer* answer);
std::optional<QList<AtspiObject>> objects(const AtspiAnswer* answer);
// The state set as one 64-bit mask (bit n: AtspiStateType n).
std::optional<std::uint64_t> states(const AtspiAnswer* answer);
std::optional<QRect> rect(const AtspiAnswer* answer);
std::optional<QStringList> strings(const AtspiAnswer* answer);
std::optional<QHash<QString, QString>> map(const AtspiAnswer* answer);
// The targets of the relations of one type (an AtspiRelationType).
std::optional<QList<AtspiObject>> relationTargets(const AtspiAnswer* answer, unsigned type);
// The key bindings of every action, in order.
std::optional<QStringList> keyBindings(const AtspiAnswer* answer);

}  // namespace AtspiValues

}  // namespace tipwell
