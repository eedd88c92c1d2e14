// The AT-SPI client against a fake accessibility bus and a fake application's
// direct connection, each on a thread of its own: rounds of requests, their
// timeouts and deadline, the direct connection and its loss, the bus
// connection lost and opened again, and the answers as the readers see them.
// No Qt event loop turns in this program.

#include "FakeDBusPeer.h"
#include "platform/linux/AtspiClient.h"

#include <QRect>

#include <atspi/atspi-constants.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::FakeAnswer;
using testing::FakeCall;
using testing::FakeDBusPeer;
using Clock = std::chrono::steady_clock;
using Fill = std::function<void(DBusMessageIter*)>;

Fill str(const char* s) {
    return [s](DBusMessageIter* it) { dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &s); };
}
Fill path(const char* s) {
    return [s](DBusMessageIter* it) { dbus_message_iter_append_basic(it, DBUS_TYPE_OBJECT_PATH, &s); };
}
Fill u32(dbus_uint32_t v) {
    return [v](DBusMessageIter* it) { dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &v); };
}
Fill i32(dbus_int32_t v) {
    return [v](DBusMessageIter* it) { dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &v); };
}
Fill dbl(double v) {
    return [v](DBusMessageIter* it) { dbus_message_iter_append_basic(it, DBUS_TYPE_DOUBLE, &v); };
}
Fill container(int type, const char* signature, std::vector<Fill> items) {
    return [=](DBusMessageIter* it) {
        DBusMessageIter sub;
        dbus_message_iter_open_container(it, type, signature, &sub);
        for (const Fill& f : items) f(&sub);
        dbus_message_iter_close_container(it, &sub);
    };
}
Fill strct(std::vector<Fill> fields) { return container(DBUS_TYPE_STRUCT, nullptr, std::move(fields)); }
Fill entry(Fill key, Fill value) { return container(DBUS_TYPE_DICT_ENTRY, nullptr, {std::move(key), std::move(value)}); }
Fill array(const char* elementSignature, std::vector<Fill> items) {
    return container(DBUS_TYPE_ARRAY, elementSignature, std::move(items));
}
Fill variant(const char* signature, Fill value) { return container(DBUS_TYPE_VARIANT, signature, {std::move(value)}); }
Fill obj(const char* bus, const char* p) { return strct({str(bus), path(p)}); }

// An answer as the client keeps it, from a reply holding `fill`.
AtspiAnswer answer(const Fill& fill) {
    DBusMessagePtr m(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
    DBusMessageIter it;
    dbus_message_iter_init_append(m.get(), &it);
    fill(&it);
    return AtspiAnswer{AtspiAnswer::Status::ok,
                       AtspiWireValues::arguments(m.get(), AtspiValues::maxItems, AtspiValues::maxText)};
}

TEST(AtspiClient, AnswersReadAsTheirTypes) {
    using O = AtspiObject;
    const O a{QStringLiteral(":1.5"), QStringLiteral("/a")};
    const O b{QStringLiteral(":1.6"), QStringLiteral("/b")};
    AtspiAnswer x = answer(obj(":1.5", "/a"));
    EXPECT_EQ(AtspiValues::object(&x), a);
    x = answer(array("(so)", {obj(":1.5", "/a"), obj(":1.6", "/b")}));
    EXPECT_EQ(AtspiValues::objects(&x), (QList<O>{a, b}));
    x = answer(array("(so)", {}));
    EXPECT_EQ(AtspiValues::objects(&x), QList<O>{});
    x = answer(array("u", {u32(0x10), u32(0x2), u32(0xffffffff)}));
    EXPECT_EQ(AtspiValues::states(&x), 0x2'00000010u);
    x = answer(strct({i32(-5), i32(10), i32(300), i32(40)}));
    EXPECT_EQ(AtspiValues::rect(&x), QRect(-5, 10, 300, 40));
    x = answer(array("{ss}", {entry(str("id"), str("save")), entry(str("tag"), str("button"))}));
    EXPECT_EQ(AtspiValues::map(&x), (QHash<QString, QString>{{"id", "save"}, {"tag", "button"}}));
    x = answer(array("{ss}", {}));
    EXPECT_EQ(AtspiValues::map(&x), (QHash<QString, QString>{}));
    x = answer(array("(ua(so))", {strct({u32(1), array("(so)", {obj(":1.5", "/a")})}),
                                  strct({u32(2), array("(so)", {obj(":1.6", "/b")})}),
                                  strct({u32(2), array("(so)", {obj(":1.5", "/a")})})}));
    EXPECT_EQ(AtspiValues::relationTargets(&x, 2), (QList<O>{b, a}));
    EXPECT_EQ(AtspiValues::relationTargets(&x, 9), QList<O>{});
    x = answer(array("(sss)", {strct({str("click"), str(""), str("<Control>s")}), strct({str("press"), str(""), str("")})}));
    EXPECT_EQ(AtspiValues::keyBindings(&x), (QStringList{"<Control>s", ""}));
    x = answer(array("s", {str("Accessible"), str("Component")}));
    EXPECT_EQ(AtspiValues::strings(&x), (QStringList{"Accessible", "Component"}));
    // Properties come in variants.
    x = answer(variant("s", str("Save")));
    EXPECT_EQ(AtspiValues::string(&x), QStringLiteral("Save"));
    x = answer(variant("i", i32(3)));
    EXPECT_EQ(AtspiValues::integer(&x), 3);
    x = answer(variant("d", dbl(0.5)));
    EXPECT_EQ(AtspiValues::number(&x), 0.5);
    x = answer(variant("(so)", obj(":1.5", "/a")));
    EXPECT_EQ(AtspiValues::object(&x), a);
}

TEST(AtspiClient, AnAnswerOfAnotherShapeReadsAsNothing) {
    const std::vector<std::pair<const char*, std::function<bool(const AtspiAnswer*)>>> readers = {
        {"object", [](const AtspiAnswer* a) { return AtspiValues::object(a).has_value(); }},
        {"objects", [](const AtspiAnswer* a) { return AtspiValues::objects(a).has_value(); }},
        {"rect", [](const AtspiAnswer* a) { return AtspiValues::rect(a).has_value(); }},
        {"map", [](const AtspiAnswer* a) { return AtspiValues::map(a).has_value(); }},
        {"states", [](const AtspiAnswer* a) { return AtspiValues::states(a).has_value(); }},
        {"keyBindings", [](const AtspiAnswer* a) { return AtspiValues::keyBindings(a).has_value(); }},
        {"string", [](const AtspiAnswer* a) { return AtspiValues::string(a).has_value(); }},
    };
    // Close to each reader's shape, but not it.
    const std::vector<std::pair<const char*, Fill>> shapes = {
        // Read as objects: paths and strings look alike.
        {"(ss)", strct({str(":1.5"), str("/a")})},
        {"(iii)", strct({i32(1), i32(2), i32(3)})},
        {"a(si)", array("(si)", {strct({str("x"), i32(1)})})},
        {"a{si}", array("{si}", {entry(str("x"), i32(1))})},
        {"ai", array("i", {i32(1)})},
        {"a(ss)", array("(ss)", {strct({str("a"), str("b")})})},
        {"u", u32(7)},
    };
    const std::map<std::pair<std::string, std::string>, bool> reads = {{{"object", "(ss)"}, true},
                                                                          {{"objects", "a(ss)"}, true}};
    for (const auto& [shapeName, fill] : shapes) {
        const AtspiAnswer a = answer(fill);
        for (const auto& [readerName, reader] : readers) {
            SCOPED_TRACE(std::string(readerName) + " of " + shapeName);
            const auto it = reads.find({readerName, shapeName});
            EXPECT_EQ(reader(&a), it != reads.end() && it->second);
        }
    }
    // Failed answers read as nothing either.
    const AtspiAnswer failed{AtspiAnswer::Status::gone, answer(u32(1)).arguments};
    EXPECT_FALSE(AtspiValues::integer(&failed));
}

TEST(AtspiClient, LongAnswersAreCut) {
    std::vector<Fill> many(AtspiValues::maxItems + 500, obj(":1.5", "/a"));
    AtspiAnswer x = answer(array("(so)", many));
    ASSERT_TRUE(AtspiValues::objects(&x));
    EXPECT_EQ(AtspiValues::objects(&x)->size(), AtspiValues::maxItems);
    const QByteArray text(AtspiValues::maxText + 10, 'x');
    x = answer(str(text.constData()));
    EXPECT_EQ(AtspiValues::string(&x)->size(), AtspiValues::maxText);
}

// A bus with one application behind it (":1.5"), which answers its role 42,
// its name "Save" and its toolkit `toolkit`; "/silent" never answers, and
// the bus hangs up on "/drop". The application's direct connection is
// `peerAddress` when there is one.
struct FakeDesktop {
    explicit FakeDesktop(QString toolkit = QStringLiteral("Qt"), QString peer = {})
        : peerAddress(std::move(peer)),
          bus(testing::asBus([this, toolkit](const FakeCall& c) { return answerOnBus(c, toolkit); })) {}

    FakeAnswer answerOnBus(const FakeCall& c, const QString& toolkit) {
        FakeAnswer a;
        if (c.path == QLatin1String("/silent")) a.kind = FakeAnswer::Kind::never;
        else if (c.path == QLatin1String("/drop")) a.kind = FakeAnswer::Kind::hangUp;
        else if (c.member == QLatin1String("GetApplicationBusAddress")) a.fill = testing::replyString(peerAddress);
        else if (c.member == QLatin1String("GetRole")) a.fill = testing::replyUint(42);
        else if (c.member == QLatin1String("Get") && c.arguments.value(1) == QLatin1String("ToolkitName"))
            a.fill = testing::replyVariantString(toolkit);
        else if (c.member == QLatin1String("Get") && c.arguments.value(1) == QLatin1String("Name"))
            a.fill = testing::replyVariantString(QStringLiteral("Save"));
        else if (c.member == QLatin1String("GetMatches") && c.interface == QLatin1String("org.a11y.atspi.Collection")) {
            std::lock_guard guard(lock);
            matchCalls.append(c);
            a.fill = array("(so)", {obj(":1.5", "/shown"), obj(":1.5", "/also")});
        } else if (c.member == QLatin1String("GetAll"))
            a.fill = array("{sv}", {entry(str("Name"), variant("s", str("Save"))),
                                    entry(str("ChildCount"), variant("i", i32(3)))});
        else a.kind = FakeAnswer::Kind::error;
        return a;
    }

    const QString peerAddress;
    std::mutex lock;
    QList<FakeCall> matchCalls;  // Collection.GetMatches, as asked
    FakeDBusPeer bus;
};

AtspiObject at(const char* p) { return AtspiObject{QStringLiteral(":1.5"), QString::fromLatin1(p)}; }

TEST(AtspiClient, ARoundAnswersWhatCameAndTheSilentRequestEndsByItsTimeout) {
    FakeDesktop desktop;
    AtspiClient client(QDBusConnection(QString()), desktop.bus.address());
    client.beginTask(150, Clock::now() + 5s, 0);
    EXPECT_FALSE(client.ask(at("/a"), AtspiRequest::role));
    EXPECT_FALSE(client.ask(at("/silent"), AtspiRequest::role));
    EXPECT_FALSE(client.ask(at("/a"), AtspiRequest::name));
    const auto start = Clock::now();
    EXPECT_TRUE(client.round());
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_EQ(AtspiValues::integer(client.ask(at("/a"), AtspiRequest::role)), 42);
    EXPECT_EQ(AtspiValues::string(client.ask(at("/a"), AtspiRequest::name)), QStringLiteral("Save"));
    const AtspiAnswer* silent = client.ask(at("/silent"), AtspiRequest::role);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->status, AtspiAnswer::Status::unanswered);
    EXPECT_TRUE(client.unanswered());
    // What the task has asked it does not ask again.
    const qsizetype calls = desktop.bus.calls().size();
    EXPECT_FALSE(client.round());
    EXPECT_TRUE(client.ask(at("/a"), AtspiRequest::role));
    EXPECT_EQ(desktop.bus.calls().size(), calls);

    // Past the deadline nothing is sent.
    client.beginTask(150, Clock::now() - 1ms, 0);
    EXPECT_FALSE(client.ask(at("/b"), AtspiRequest::role));
    EXPECT_TRUE(client.round());
    EXPECT_EQ(client.ask(at("/b"), AtspiRequest::role)->status, AtspiAnswer::Status::unanswered);
    EXPECT_EQ(desktop.bus.calls().size(), calls);
}

TEST(AtspiClient, AskingOverTheDirectConnectionAndBackOverTheBusOnceItIsGone) {
    FakeDBusPeer peer([](const FakeCall& c) {
        FakeAnswer a;
        if (c.path == QLatin1String("/drop")) a.kind = FakeAnswer::Kind::hangUp;
        else a.fill = testing::replyUint(7);
        return a;
    });
    FakeDesktop desktop(QStringLiteral("Qt"), peer.address());
    AtspiClient client(QDBusConnection(QString()), desktop.bus.address());
    auto role = [&](const char* p) {
        client.beginTask(500, Clock::now() + 5s, 0);
        return client.resolve([&]() -> std::optional<const AtspiAnswer*> {
            if (const AtspiAnswer* a = client.ask(at(p), AtspiRequest::role)) return a;
            return std::nullopt;
        });
    };
    // The first request goes over the bus; the direct connection is asked
    // for alongside it and serves the next.
    EXPECT_EQ(AtspiValues::integer(role("/a").value()), 42);
    EXPECT_EQ(AtspiValues::integer(role("/b").value()), 7);
    EXPECT_TRUE(peer.calls().contains(QStringLiteral("GetRole")));
    // The application hangs up mid-request: that request is lost, the next
    // goes over the bus.
    EXPECT_EQ(role("/drop").value()->status, AtspiAnswer::Status::gone);
    EXPECT_EQ(AtspiValues::integer(role("/c").value()), 42);
}

TEST(AtspiClient, TheBusConnectionLostIsOpenedAgain) {
    FakeDesktop desktop;
    AtspiClient client(QDBusConnection(QString()), desktop.bus.address());
    client.beginTask(500, Clock::now() + 5s, 0);
    client.ask(at("/drop"), AtspiRequest::role);
    client.round();
    EXPECT_EQ(client.ask(at("/drop"), AtspiRequest::role)->status, AtspiAnswer::Status::gone);
    client.beginTask(500, Clock::now() + 5s, 0);
    client.ask(at("/a"), AtspiRequest::role);
    client.round();
    EXPECT_EQ(AtspiValues::integer(client.ask(at("/a"), AtspiRequest::role)), 42);
    // Without an address (the bus went away) nothing is asked.
    client.setBus(QDBusConnection(QString()), QString());
    client.beginTask(500, Clock::now() + 5s, 0);
    client.ask(at("/a"), AtspiRequest::role);
    client.round();
    EXPECT_EQ(client.ask(at("/a"), AtspiRequest::role)->status, AtspiAnswer::Status::unanswered);
}

// A window's children that show, in one request the application answers
// by a rule: the state SHOWING, nothing else asked of them, none below.
TEST(AtspiClient, TheChildrenThatShowComeInOneRequest) {
    FakeDesktop desktop(QStringLiteral("GTK"));
    AtspiClient client(QDBusConnection(QString()), desktop.bus.address());
    client.beginTask(500, Clock::now() + 5s, 0);
    client.ask(at("/window"), AtspiRequest::showingChildren);
    client.round();
    const AtspiAnswer* a = client.ask(at("/window"), AtspiRequest::showingChildren);
    ASSERT_TRUE(a);
    EXPECT_EQ(AtspiValues::objects(a), (QList<AtspiObject>{at("/shown"), at("/also")}));

    std::lock_guard guard(desktop.lock);
    ASSERT_EQ(desktop.matchCalls.size(), 1);
    const FakeCall& call = desktop.matchCalls.constFirst();
    EXPECT_EQ(call.path, QStringLiteral("/window"));
    ASSERT_EQ(call.arguments.size(), 4);
    const QVariantList rule = call.arguments.at(0).toList();
    ASSERT_EQ(rule.size(), 9);
    // The states as AT-SPI's two words of bits, all of them to be held.
    EXPECT_EQ(rule.at(0).toList(), (QVariantList{int(1u << ATSPI_STATE_SHOWING), 0}));
    for (int matchAt : {1, 3, 5, 7}) EXPECT_EQ(rule.at(matchAt).toInt(), 1) << matchAt;
    EXPECT_TRUE(rule.at(2).toMap().isEmpty());   // attributes
    EXPECT_TRUE(rule.at(4).toList().isEmpty());  // roles
    EXPECT_TRUE(rule.at(6).toList().isEmpty());  // interfaces
    EXPECT_FALSE(rule.at(8).toBool());           // not inverted
    EXPECT_EQ(call.arguments.at(1).toUInt(), 1u);  // in the tree's order
    EXPECT_EQ(call.arguments.at(2).toInt(), 0);    // every one
    EXPECT_FALSE(call.arguments.at(3).toBool());   // children only
}

TEST(AtspiClient, AGtkApplicationsPropertiesComeInOneGetAll) {
    FakeDesktop desktop(QStringLiteral("GTK"));
    AtspiClient client(QDBusConnection(QString()), desktop.bus.address());
    client.beginTask(500, Clock::now() + 5s, 0);
    client.ask(at("/a"), AtspiRequest::role);
    client.round();  // learns the toolkit
    client.beginTask(500, Clock::now() + 5s, 0);
    client.ask(at("/a"), AtspiRequest::name);
    client.ask(at("/a"), AtspiRequest::childCount);
    const qsizetype before = desktop.bus.calls().size();
    client.round();
    EXPECT_EQ(desktop.bus.calls().mid(before), QStringList{QStringLiteral("GetAll")});
    EXPECT_EQ(AtspiValues::string(client.ask(at("/a"), AtspiRequest::name)), QStringLiteral("Save"));
    EXPECT_EQ(AtspiValues::integer(client.ask(at("/a"), AtspiRequest::childCount)), 3);
}

TEST(AtspiClient, AToolkitQuestionLeftUnansweredIsAskedAgain) {
    // Busy as it starts, the application lets the first toolkit question
    // time out, then answers GTK; it is asked no more after that.
    std::atomic<int> toolkitAsked{0};
    FakeDesktop plain(QStringLiteral("GTK"));
    FakeDBusPeer bus(testing::asBus([&](const FakeCall& c) {
        const bool toolkit = c.member == QLatin1String("Get") && c.arguments.value(1) == QLatin1String("ToolkitName");
        if (!toolkit || toolkitAsked++ > 0) return plain.answerOnBus(c, QStringLiteral("GTK"));
        FakeAnswer silent;
        silent.kind = FakeAnswer::Kind::never;
        return silent;
    }));
    AtspiClient client(QDBusConnection(QString()), bus.address());
    auto nameAndCount = [&](const char* p) {
        client.beginTask(150, Clock::now() + 5s, 0);
        client.ask(at(p), AtspiRequest::name);
        client.ask(at(p), AtspiRequest::childCount);
        const qsizetype before = bus.calls().size();
        client.round();
        EXPECT_EQ(AtspiValues::string(client.ask(at(p), AtspiRequest::name)), QStringLiteral("Save"));
        return bus.calls().mid(before);
    };
    const QStringList first = nameAndCount("/a");
    EXPECT_EQ(first.count(QStringLiteral("Get")), 3);  // the toolkit, Name, ChildCount
    nameAndCount("/b");  // asked again: it answers now
    EXPECT_EQ(toolkitAsked.load(), 2);
    EXPECT_EQ(nameAndCount("/c"), QStringList{QStringLiteral("GetAll")});
    EXPECT_EQ(toolkitAsked.load(), 2);
}

TEST(AtspiClient, AToolkitQuestionNeverAnsweredIsAskedThreeTimes) {
    // Each round waits for its answers: a question that is never answered
    // would hold up every round to the application.
    std::atomic<int> toolkitAsked{0};
    FakeDesktop plain(QStringLiteral("GTK"));
    FakeDBusPeer bus(testing::asBus([&](const FakeCall& c) {
        if (c.member == QLatin1String("Get") && c.arguments.value(1) == QLatin1String("ToolkitName")) {
            ++toolkitAsked;
            FakeAnswer silent;
            silent.kind = FakeAnswer::Kind::never;
            return silent;
        }
        return plain.answerOnBus(c, QStringLiteral("GTK"));
    }));
    AtspiClient client(QDBusConnection(QString()), bus.address());
    for (const char* p : {"/a", "/b", "/c", "/d", "/e"}) {
        client.beginTask(100, Clock::now() + 5s, 0);
        client.ask(at(p), AtspiRequest::role);
        client.round();
        EXPECT_EQ(AtspiValues::integer(client.ask(at(p), AtspiRequest::role)), 42) << p;
    }
    EXPECT_EQ(toolkitAsked.load(), 3);
}

TEST(AtspiClient, ANameNoConnectionTakesFailsWithoutBeingSent) {
    FakeDesktop desktop;
    AtspiClient client(QDBusConnection(QString()), desktop.bus.address());
    const AtspiObject bad[] = {{QStringLiteral("not a name!"), QStringLiteral("/a")},
                               {QStringLiteral(":1.5"), QStringLiteral("no/slash")},
                               {QStringLiteral(":1.5"), QStringLiteral("/a//b")}};
    client.beginTask(500, Clock::now() + 5s, 0);
    for (const AtspiObject& o : bad) client.ask(o, AtspiRequest::role);
    client.round();
    for (const AtspiObject& o : bad) {
        SCOPED_TRACE(o.bus.toStdString() + " " + o.path.toStdString());
        const AtspiAnswer* a = client.ask(o, AtspiRequest::role);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->status, AtspiAnswer::Status::failed);
    }
}

}  // namespace
}  // namespace tipwell
