// Requests sent and read on the asking thread itself, against fake
// applications on threads of their own. No Qt event loop turns anywhere in
// this program: the answers come only through the asking thread's reads.

#include "FakeDBusPeer.h"
#include "platform/linux/AtspiClient.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeCall;
using testing::FakeDBusPeer;
using Status = AtspiBatch::Reply::Status;
using Clock = std::chrono::steady_clock;

DBusMessagePtr call(const char* member, dbus_uint32_t tag = 0) {
    DBusMessagePtr m(dbus_message_new_method_call(nullptr, "/t", "org.test.T", member));
    DBusMessageIter it;
    dbus_message_iter_init_append(m.get(), &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &tag);
    return m;
}

// Answers by member: Now at once, Late after 300 ms, Never not at all,
// HangUp by closing the connection; each reply carries the call's tag.
FakeAnswer byMember(const FakeCall& c) {
    FakeAnswer a;
    a.fill = testing::replyUint(c.arguments.value(0).toUInt());
    if (c.member == QLatin1String("Late")) a.delay = 300ms;
    if (c.member == QLatin1String("Never")) a.kind = FakeAnswer::Kind::never;
    if (c.member == QLatin1String("HangUp")) a.kind = FakeAnswer::Kind::hangUp;
    if (c.member == QLatin1String("Fail")) a.kind = FakeAnswer::Kind::error;
    return a;
}

std::optional<uint> tagOf(AtspiBatch::Reply& reply) {
    if (reply.status != Status::answered || !AtspiWireValues::isReply(reply.message.get())) return std::nullopt;
    const QVariantList args = AtspiWireValues::arguments(reply.message.get(), 10, 10);
    if (args.isEmpty()) return std::nullopt;
    return args.constFirst().toUInt();
}

TEST(AtspiWire, EachRequestWaitsItsOwnTimeoutAndTheRestAreAnswered) {
    FakeDBusPeer peer(byMember);
    ASSERT_FALSE(peer.address().isEmpty());
    const auto wire = AtspiWire::open(peer.address());
    ASSERT_TRUE(wire);
    struct Case {
        const char* member;
        int timeoutMs;
        Status expected;
    };
    // A slow or silent request does not hold up those sent after it.
    const Case cases[] = {
        {"Now", 2000, Status::answered},  {"Late", 100, Status::timedOut}, {"Never", 150, Status::timedOut},
        {"Late", 2000, Status::answered}, {"Fail", 2000, Status::answered}, {"Now", 2000, Status::answered},
    };
    AtspiBatch batch;
    std::vector<std::size_t> sent;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        sent.push_back(batch.send(*wire, call(cases[i].member, static_cast<dbus_uint32_t>(i + 1)), cases[i].timeoutMs));
    batch.wait(Clock::now() + 5s);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        AtspiBatch::Reply& reply = batch.reply(sent[i]);
        EXPECT_EQ(reply.status, cases[i].expected);
        if (cases[i].expected != Status::answered) continue;
        if (QLatin1String(cases[i].member) == QLatin1String("Fail")) {
            EXPECT_EQ(AtspiWireValues::errorName(reply.message.get()),
                      QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"));
        } else {
            // Each reply goes to its own request.
            EXPECT_EQ(tagOf(reply), i + 1);
        }
    }
}

TEST(AtspiWire, ThePeerHangingUpMidBatchEndsItsRequestsAndTheOtherWireIsAnswered) {
    FakeDBusPeer dying(byMember);
    FakeDBusPeer living(byMember);
    const auto a = AtspiWire::open(dying.address());
    const auto b = AtspiWire::open(living.address());
    ASSERT_TRUE(a && b);
    AtspiBatch batch;
    const std::size_t first = batch.send(*a, call("Now", 1), 5000);
    const std::size_t hangUp = batch.send(*a, call("HangUp", 2), 5000);
    const std::size_t after = batch.send(*a, call("Never", 3), 5000);
    const std::size_t other = batch.send(*b, call("Late", 4), 5000);
    const std::size_t silent = batch.send(*b, call("Never", 5), 400);
    const auto start = Clock::now();
    batch.wait(start + 10s);
    EXPECT_EQ(tagOf(batch.reply(first)), 1u);
    EXPECT_EQ(batch.reply(hangUp).status, Status::disconnected);
    EXPECT_EQ(batch.reply(after).status, Status::disconnected);
    EXPECT_EQ(tagOf(batch.reply(other)), 4u);
    EXPECT_EQ(batch.reply(silent).status, Status::timedOut);
    // Over when the last request's own timeout ran out, long before the
    // deadline or the lost connection's requests' timeouts.
    EXPECT_LT(Clock::now() - start, 4s);
    EXPECT_FALSE(a->connected());
    // Asked again, a lost connection answers at once.
    AtspiBatch again;
    const std::size_t late = again.send(*a, call("Now", 6), 5000);
    again.wait(Clock::now() + 10s);
    EXPECT_EQ(again.reply(late).status, Status::disconnected);
}

TEST(AtspiWire, NoRequestWaitsPastTheDeadline) {
    FakeDBusPeer peer(byMember);
    const auto wire = AtspiWire::open(peer.address());
    ASSERT_TRUE(wire);
    AtspiBatch batch;
    const std::size_t now = batch.send(*wire, call("Now", 1), 60000);
    const std::size_t never = batch.send(*wire, call("Never", 2), 60000);
    const auto start = Clock::now();
    batch.wait(start + 200ms);
    EXPECT_EQ(tagOf(batch.reply(now)), 1u);
    EXPECT_EQ(batch.reply(never).status, Status::timedOut);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST(AtspiWire, AReplyToAnEarlierBatchDoesNotAnswerALaterOne) {
    FakeDBusPeer peer(byMember);
    const auto wire = AtspiWire::open(peer.address());
    ASSERT_TRUE(wire);
    AtspiBatch first;
    const std::size_t late = first.send(*wire, call("Late", 1), 50);
    first.wait(Clock::now() + 5s);
    EXPECT_EQ(first.reply(late).status, Status::timedOut);
    // The first batch's reply comes in while this one waits for its own.
    AtspiBatch second;
    const std::size_t mine = second.send(*wire, call("Late", 2), 5000);
    second.wait(Clock::now() + 5s);
    EXPECT_EQ(tagOf(second.reply(mine)), 2u);
}

// A round bigger than the socket holds, cut short by its deadline while the
// application reads nothing: what was left unwritten goes out whole before
// the next round's requests, which are answered as if nothing happened.
TEST(AtspiWire, ARoundBiggerThanTheSocketIsNeverLeftHalfWritten) {
    FakeDBusPeer peer([](const FakeCall& c) {
        // Stops reading the socket for a while.
        if (c.member == QLatin1String("Stall")) std::this_thread::sleep_for(700ms);
        return byMember(c);
    });
    const auto wire = AtspiWire::open(peer.address());
    ASSERT_TRUE(wire);
    // The first round also finishes the handshake.
    AtspiBatch greeting;
    const std::size_t hello = greeting.send(*wire, call("Now", 1), 5000);
    greeting.wait(Clock::now() + 5s);
    ASSERT_EQ(tagOf(greeting.reply(hello)), 1u);

    const QByteArray padding(2000, 'x');
    AtspiBatch big;
    std::vector<std::size_t> sent{big.send(*wire, call("Stall", 2), 5000)};
    for (dbus_uint32_t i = 0; i < 1000; ++i) {
        DBusMessagePtr m = call("Now", 10 + i);
        DBusMessageIter it;
        dbus_message_iter_init_append(m.get(), &it);
        const char* p = padding.constData();
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &p);
        sent.push_back(big.send(*wire, std::move(m), 5000));
    }
    const auto start = Clock::now();
    big.wait(start + 150ms);
    EXPECT_LT(Clock::now() - start, 2s) << "the round waited for room on the socket past its deadline";
    for (std::size_t index : sent) EXPECT_EQ(big.reply(index).status, Status::timedOut);

    AtspiBatch next;
    const std::size_t mine = next.send(*wire, call("Now", 5), 10000);
    next.wait(Clock::now() + 10s);
    EXPECT_EQ(tagOf(next.reply(mine)), 5u);
    EXPECT_TRUE(wire->connected());
    // Every request of the cut round reached the application, in order.
    const QStringList calls = peer.calls();
    EXPECT_EQ(calls.count(QStringLiteral("Now")), 1002);
    EXPECT_EQ(calls.value(1), QStringLiteral("Stall"));
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TEST(AtspiWire, WaitingOnAnApplicationThatNeverFinishesTheHandshakeSleeps) {
    // A socket whose other end takes the connection and never says a word:
    // the requests wait in the queue while the handshake waits for an answer.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = dir.filePath(QStringLiteral("s")).toUtf8();
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.constData());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    const auto wire = AtspiWire::open(QStringLiteral("unix:path=") + QString::fromUtf8(path));
    ASSERT_TRUE(wire);
    AtspiBatch batch;
    const std::size_t request = batch.send(*wire, call("Now", 1), 400);
    const double cpuBefore = threadCpuMs();
    batch.wait(Clock::now() + 5s);
    EXPECT_EQ(batch.reply(request).status, Status::timedOut);
    // A wait that woke for room on the socket would spin the whole 400 ms.
    EXPECT_LT(threadCpuMs() - cpuBefore, 100.0);
    ::close(server);
}

TEST(AtspiWire, NothingOpensWhereNobodyListensNorWhereABusNeverGreets) {
    EXPECT_FALSE(AtspiWire::open(QStringLiteral("unix:path=/nonexistent/tipwell-no-such-socket")));
    EXPECT_FALSE(AtspiWire::open(QStringLiteral("not an address")));
    EXPECT_FALSE(AtspiWire::open(QString()));
    FakeDBusPeer mute([](const FakeCall&) {
        FakeAnswer silence;
        silence.kind = FakeAnswer::Kind::never;
        return silence;
    });
    const auto start = Clock::now();
    EXPECT_FALSE(AtspiWire::openBus(mute.address(), start + 300ms));
    EXPECT_LT(Clock::now() - start, 5s);
    FakeDBusPeer bus(testing::asBus(byMember));
    EXPECT_TRUE(AtspiWire::openBus(bus.address(), Clock::now() + 5s));
}

}  // namespace
}  // namespace tipwell
