#include "app/GlobalHotKey.h"
#include "app/ModeKey.h"
#include "model/Log.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

using namespace tipwell;

namespace {

QList<ModeKeyAction> pressAll(bool enabled, const QList<qint64>& atMs) {
    ModeKey key;
    QList<ModeKeyAction> actions;
    for (qint64 t : atMs) {
        const ModeKeyAction a = key.press(enabled, t);
        actions << a;
        if (a == ModeKeyAction::turnOff) enabled = false;
        if (a == ModeKeyAction::turnOn) enabled = true;
    }
    return actions;
}

struct LogCapture {
    QStringList lines;
    LogSink previous;
    LogCapture() { previous = setLogSink([this](const QString& line) { lines << line; }); }
    ~LogCapture() { setLogSink(previous); }
};

}  // namespace

TEST(ModeKey, BurstsCountFromTheFirstPressWithAnInclusiveSecond) {
    using A = ModeKeyAction;
    struct Case {
        QList<qint64> at;
        QList<A> want;
    };
    const Case cases[] = {
        {{0, 300, 600}, {A::switchMode, A::switchMode, A::turnOff}},
        {{0, 500, 1000}, {A::switchMode, A::switchMode, A::turnOff}},  // exactly one second still counts
        {{0, 500, 1001}, {A::switchMode, A::switchMode, A::switchMode}},
        {{0, 600, 1200}, {A::switchMode, A::switchMode, A::switchMode}},
        {{0, 100, 200, 300, 400, 500}, {A::switchMode, A::switchMode, A::turnOff, A::remindOff, A::remindOff, A::turnOn}},
        // A clock that steps back stays inside the burst.
        {{5000, 4000, 4500}, {A::switchMode, A::switchMode, A::turnOff}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pressAll(true, c.at), c.want);
    }
}

TEST(ModeKey, SecondsRoundToWholeMilliseconds) {
    // In doubles 2.2 - 1.2 exceeds 1.0; in whole milliseconds it is the
    // inclusive boundary.
    ASSERT_GT(2.2 - 1.2, 1.0);
    TriplePress triple;
    EXPECT_FALSE(triple.press(1.2));
    EXPECT_FALSE(triple.press(1.7));
    EXPECT_TRUE(triple.press(2.2));
}

TEST(GlobalHotKey, KeyCodesAndModifierMasks) {
    EXPECT_EQ(GlobalHotKey::keyCode(QStringLiteral("K")), 40);
    EXPECT_EQ(GlobalHotKey::keyCode(QStringLiteral("`")), 50);
    EXPECT_EQ(GlobalHotKey::keyCode(QStringLiteral("↩")), 36);
    EXPECT_EQ(GlobalHotKey::keyCode(QStringLiteral("F13")), std::nullopt);
    EXPECT_EQ(GlobalHotKey::keyCode(QStringLiteral("Ä")), std::nullopt);
    EXPECT_EQ(GlobalHotKey::carbonModifiers(Modifiers::command() | Modifiers::shift()), 0x300u);
    EXPECT_EQ(GlobalHotKey::carbonModifiers(Modifiers::control() | Modifiers::option()), 0x1800u);
    EXPECT_EQ(GlobalHotKey::carbonModifiers(Modifiers{}), 0u);
}

TEST(GlobalHotKey, RegistersOncePressesRunItsHandlerAndReleaseForgetsIt) {
    fake::FakePlatform fake;
    ScopedPlatform platform(fake.platform());
    const Shortcut modeKeys{Modifiers::control() | Modifiers::option() | Modifiers::command(), QStringLiteral("K")};
    int pressed = 0;
    {
        GlobalHotKey mode(GlobalHotKey::modeId, QStringLiteral("mode"));
        mode.onPress = [&] { ++pressed; };
        EXPECT_TRUE(mode.registerShortcut(modeKeys));
        ASSERT_TRUE(fake.hotKeys.registered.contains(GlobalHotKey::modeId));
        EXPECT_EQ(fake.hotKeys.registered[GlobalHotKey::modeId].keyCode, 40);
        EXPECT_EQ(fake.hotKeys.registered[GlobalHotKey::modeId].modifiers, 0x1900u);
        // The same shortcut again touches nothing.
        fake.hotKeys.registered.clear();
        EXPECT_TRUE(mode.registerShortcut(modeKeys));
        EXPECT_TRUE(fake.hotKeys.registered.isEmpty());
        fake.hotKeys.registered.insert(GlobalHotKey::modeId, {40, 0x1900});
        fake.hotKeys.press(GlobalHotKey::modeId);
        EXPECT_EQ(pressed, 1);
        EXPECT_TRUE(mode.registerShortcut(std::nullopt));
        EXPECT_FALSE(mode.shortcut().has_value());
        EXPECT_TRUE(mode.registerShortcut(std::nullopt));
        EXPECT_TRUE(mode.registerShortcut(modeKeys));
    }
    // Released: the platform no longer holds it and its id is unhandled.
    EXPECT_FALSE(fake.hotKeys.registered.contains(GlobalHotKey::modeId));
    EXPECT_FALSE(GlobalHotKey::dispatch(GlobalHotKey::modeId));
    EXPECT_EQ(pressed, 1);
}

TEST(GlobalHotKey, RefusalsStayUnregisteredAndLogOneLine) {
    fake::FakePlatform fake;
    ScopedPlatform platform(fake.platform());
    LogCapture log;
    GlobalHotKey teach(GlobalHotKey::teachId, QStringLiteral("teach"));
    EXPECT_FALSE(teach.registerShortcut(Shortcut{Modifiers::command(), QStringLiteral("F13")}));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0], QStringLiteral("Tipwell: no key code for teach shortcut ⌘F13, skipped"));
    fake.hotKeys.taken << qMakePair(17, std::uint32_t{0x1900});
    EXPECT_FALSE(teach.registerShortcut(
        Shortcut{Modifiers::control() | Modifiers::option() | Modifiers::command(), QStringLiteral("T")}));
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(log.lines[1], QStringLiteral("Tipwell: could not register teach shortcut ⌃⌥⌘T (another program holds it), skipped"));
    EXPECT_FALSE(teach.shortcut().has_value());
    EXPECT_FALSE(fake.hotKeys.registered.contains(GlobalHotKey::teachId));
}

// The cause of a refusal is kept in words for the home page, and goes once
// the key is had or no longer asked for.
TEST(GlobalHotKey, ARefusalKeepsItsCauseUntilTheKeyIsHad) {
    fake::FakePlatform fake;
    ScopedPlatform platform(fake.platform());
    LogCapture log;
    const Shortcut teachKeys{Modifiers::control() | Modifiers::option() | Modifiers::command(), QStringLiteral("T")};
    GlobalHotKey teach(GlobalHotKey::teachId, QStringLiteral("teach"));

    fake.hotKeys.taken << qMakePair(17, std::uint32_t{0x1900});
    EXPECT_FALSE(teach.registerShortcut(teachKeys));
    EXPECT_EQ(teach.problem(), QStringLiteral("The teach key ⌃ + ⌥ + ⌘ + T is taken by another program"));

    fake.hotKeys.taken.clear();
    fake.hotKeys.noCommandKey = true;
    EXPECT_FALSE(teach.registerShortcut(teachKeys));
    EXPECT_EQ(teach.problem(),
              QStringLiteral("The teach key ⌃ + ⌥ + ⌘ + T can't work: this keyboard has no Super key mapped"));
    EXPECT_TRUE(log.lines.last().contains(QStringLiteral("(a modifier of it has no key on this keyboard)")));

    EXPECT_FALSE(teach.registerShortcut(Shortcut{Modifiers::command(), QStringLiteral("F13")}));
    EXPECT_EQ(teach.problem(), QStringLiteral("The teach key ⌘ + F13 can't work: that key is not on this keyboard"));

    fake.hotKeys.noCommandKey = false;
    EXPECT_TRUE(teach.registerShortcut(teachKeys));
    EXPECT_FALSE(teach.problem());
    fake.hotKeys.noCommandKey = true;
    EXPECT_FALSE(teach.registerShortcut(Shortcut{Modifiers::command(), QStringLiteral("Y")}));
    EXPECT_TRUE(teach.problem());
    EXPECT_TRUE(teach.registerShortcut(std::nullopt));
    EXPECT_FALSE(teach.problem());
}
