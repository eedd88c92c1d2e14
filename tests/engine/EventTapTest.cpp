// The event tap: which events reach which closure, with what.

#include "engine/EventTap.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <thread>

using namespace tipwell;
using fake::FakePlatform;

namespace {

constexpr std::uint64_t cmd = EventFlags::command;
constexpr std::uint64_t shift = EventFlags::shift;
constexpr std::uint64_t ctrl = EventFlags::control;
constexpr std::uint64_t opt = EventFlags::option;

struct Recorded {
    QStringList calls;
};

class EventTapTest : public testing::Test {
protected:
    EventTapTest() : use_(os.platform()), layout(&provider), tap(os.tap, layout) {
        os.app(100, QStringLiteral("com.example.poster"), QStringLiteral("Poster"));
        provider.select(QStringLiteral("us"));
        layout.refresh();
        tap.onMouseDown = [this](QPointF p) { calls.append(QStringLiteral("down %1,%2").arg(p.x()).arg(p.y())); };
        tap.onMouseUp = [this](QPointF p, int clicks, bool right, double time) {
            calls.append(QStringLiteral("up %1,%2 %3 %4 %5").arg(p.x()).arg(p.y()).arg(clicks).arg(right).arg(time));
        };
        tap.onKey = [this] { calls.append(QStringLiteral("key")); };
        tap.onShortcut = [this](const Shortcut& s) { calls.append(QStringLiteral("shortcut ") + s.compact()); };
        tap.onLetter = [this](const Shortcut& s) { calls.append(QStringLiteral("letter ") + s.compact()); };
        tap.onTeachKey = [this](const Shortcut& s) { calls.append(QStringLiteral("teach ") + s.compact()); };
        EXPECT_TRUE(tap.start());
    }

    FakePlatform os;
    ScopedPlatform use_;
    fake::FakeKeyboardLayoutProvider provider;
    KeyLayout layout;
    EventTap tap;
    QStringList calls;
};

}  // namespace

TEST_F(EventTapTest, SourceFilterOfPostedClicks) {
    struct Case {
        const char* name;
        std::int64_t sourcePid;
        bool accept;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"hardware", 0, false, true},
        {"this process", 999, false, true},
        {"another running application", 100, false, false},
        {"another running application, accepted", 100, true, true},
        {"a process that is no running application", 555, false, true},
    };
    for (EventType type : {EventType::leftMouseDown, EventType::leftMouseUp, EventType::rightMouseUp}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " type " << static_cast<int>(type));
            calls.clear();
            tap.acceptSyntheticClicks = c.accept;
            InputEvent e = FakePlatform::mouse(type, {10, 20});
            e.sourcePid = c.sourcePid;
            os.tap.deliver(e);
            EXPECT_EQ(calls.size(), c.reported ? 1 : 0) << calls.join(QStringLiteral("; ")).toStdString();
        }
    }
}

TEST_F(EventTapTest, ReleaseCarriesCountButtonAndTime) {
    struct Case {
        const char* name;
        EventType type;
        int clicks;
        std::uint64_t timestamp;
        const char* want;
    };
    // The fake uptime is 1000 s.
    const std::vector<Case> cases = {
        {"timestamp near the uptime", EventType::leftMouseUp, 2, 998'500'000'000ull, "up 5,6 2 0 998.5"},
        {"no timestamp", EventType::leftMouseUp, 1, 0, "up 5,6 1 0 1000"},
        {"timestamp 5 s behind", EventType::rightMouseUp, 1, 995'000'000'000ull, "up 5,6 1 1 1000"},
        {"timestamp 4.9 s ahead", EventType::rightMouseUp, 1, 1004'900'000'000ull, "up 5,6 1 1 1004.9"},
        {"timestamp far ahead", EventType::leftMouseUp, 3, 9000'000'000'000ull, "up 5,6 3 0 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        InputEvent e = FakePlatform::mouse(c.type, {5, 6}, c.clicks);
        e.timestamp = c.timestamp;
        os.tap.deliver(e);
        EXPECT_EQ(calls, QStringList{QString::fromUtf8(c.want)});
    }
}

TEST_F(EventTapTest, KeyPressesReachTheRightClosures) {
    struct Case {
        const char* name;
        int keyCode;
        std::uint64_t flags;
        bool autorepeat;
        bool teaching;
        QStringList want;
    };
    const QStringList key{QStringLiteral("key")};
    const std::vector<Case> cases = {
        {"command with Return gives the name", 36, cmd, false, false, {"key", "shortcut ⌘↩"}},
        {"command with the slash key", 44, cmd, false, false, {"key", "shortcut ⌘/"}},
        {"shortcut letters are upper case", 0, ctrl | opt, false, false, {"key", "shortcut ⌃⌥A"}},
        {"a shifted symbol becomes its base key and shift", 18, cmd | shift, false, false, {"key", "shortcut ⇧⌘1"}},
        {"shift alone is no shortcut", 0, shift, false, false, key},
        {"a plain key outside the letter set", 1, 0, false, false, key},
        {"a watched bare letter", 38, 0, false, false, {"key", "letter J"}},
        {"a watched letter with shift", 38, shift, false, false, key},
        {"a watched letter with command is a shortcut", 38, cmd, false, false, {"key", "shortcut ⌘J"}},
        {"auto-repeat of a shortcut", 38, cmd, true, false, key},
        {"auto-repeat of a watched letter", 38, 0, true, false, key},
        {"a key no table knows", 52, cmd, false, false, key},
        {"teaching: a shortcut goes to both", 1, cmd, false, true, {"key", "shortcut ⌘S", "teach ⌘S"}},
        {"teaching: shift with a letter", 1, shift, false, true, {"key", "teach ⇧S"}},
        {"teaching: Esc", 53, 0, false, true, {"key", "teach Esc"}},
        {"teaching: a function key", 122, 0, false, true, {"key", "teach F1"}},
        {"teaching: a watched letter goes to both", 38, 0, false, true, {"key", "letter J", "teach J"}},
        {"teaching: auto-repeat", 1, 0, true, true, key},
        {"teaching: a key no table knows", 52, 0, false, true, key},
        {"teaching: a key without a character", 55, 0, false, true, key},
    };
    tap.setLetters({QStringLiteral("J"), QStringLiteral("K")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        tap.teachKeys = c.teaching;
        os.tap.deliver(FakePlatform::key(c.keyCode, c.flags, c.autorepeat));
        EXPECT_EQ(calls, c.want) << calls.join(QStringLiteral("; ")).toStdString();
    }
}

TEST_F(EventTapTest, LettersFollowTheLayoutAndTheSet) {
    tap.setLetters({QStringLiteral("A")});
    os.tap.deliver(FakePlatform::key(12));  // q on US
    provider.select(QStringLiteral("fr"));
    layout.refresh();
    os.tap.deliver(FakePlatform::key(12));  // a on French
    tap.setLetters({});
    os.tap.deliver(FakePlatform::key(12));
    EXPECT_EQ(calls, (QStringList{"key", "key", "letter A", "key"}));
}

// A shifted symbol names the symbol the layout types, so the keys a bubble
// names on that layout credit the shortcut.
TEST_F(EventTapTest, ShiftedSymbolsFollowTheLayout) {
    struct Case {
        const char* layout;
        int keyCode;
        std::uint64_t flags;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"us", 24, ctrl | shift, "⌃⇧="},  // Ctrl and +
        {"us", 44, ctrl | shift, "⌃⇧/"},  // Ctrl and ?
        {"us", 18, ctrl | shift, "⌃⇧1"},
        {"us", 17, ctrl | shift, "⌃⇧T"},
        {"de", 30, ctrl, "⌃⇧="},          // the + key
        {"de", 30, ctrl | shift, "⌃⇧8"},  // * there, in the US form
        {"de", 29, ctrl | shift, "⌃="},   // Shift+0 types =
        {"de", 26, ctrl | shift, "⌃/"},   // Shift+7 types /
        {"de", 27, ctrl | shift, "⌃⇧/"},  // Shift+ß types ?
        {"de", 18, ctrl | shift, "⌃⇧1"},
        {"de", 16, ctrl | shift, "⌃⇧Z"},  // z where US has y
        {"fr", 43, ctrl | shift, "⌃."},   // Shift+; types .
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.keyCode);
        provider.select(QString::fromLatin1(c.layout));
        layout.refresh();
        calls.clear();
        os.tap.deliver(FakePlatform::key(c.keyCode, c.flags));
        EXPECT_TRUE(calls.contains(QStringLiteral("shortcut ") + QString::fromUtf8(c.want)))
            << calls.join(QStringLiteral("; ")).toStdString();
    }
}

// A key waits for its privacy verdict before it is read; the user may
// switch layouts meanwhile. It still names what it typed.
TEST_F(EventTapTest, AKeyReadAfterALayoutSwitchNamesWhatItTyped) {
    const std::uint64_t switched = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()) + 1'000'000'000;
    provider.select(QStringLiteral("de"));
    provider.layout->since = switched;
    layout.refresh();
    tap.setLetters({QStringLiteral("Y"), QStringLiteral("Z")});
    auto typed = [&](std::uint64_t at, std::uint64_t flags) {
        InputEvent e = FakePlatform::key(16, flags);  // y on US, z on German
        e.timestamp = at;
        calls.clear();
        os.tap.deliver(e);
        return calls.join(QStringLiteral("; "));
    };
    EXPECT_EQ(typed(switched - 1, ctrl), "key; shortcut ⌃Y");
    EXPECT_EQ(typed(switched, ctrl), "key; shortcut ⌃Z");
    EXPECT_EQ(typed(switched - 1, 0), "key; letter Y");
    EXPECT_EQ(typed(0, 0), "key; letter Z");  // when unknown, as it is now
}

TEST_F(EventTapTest, OtherEventTypesAndReenabling) {
    // The tap's thread enables its source once when it starts; count from
    // after that.
    for (int i = 0; i < 5000 && !os.tap.running.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(os.tap.running.load());
    const int enables = os.tap.enables;
    os.tap.deliver(FakePlatform::mouse(EventType::rightMouseDown, {1, 1}));
    os.tap.deliver(FakePlatform::mouse(EventType::mouseMoved, {1, 1}));
    EXPECT_TRUE(calls.isEmpty());
    os.tap.deliver(FakePlatform::mouse(EventType::tapDisabledByTimeout, {}));
    os.tap.deliver(FakePlatform::mouse(EventType::tapDisabledByUserInput, {}));
    EXPECT_EQ(os.tap.enables.load(), enables + 2);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(EventTapTest, StartingTwiceMakesOneTapOnANamedThread) {
    EXPECT_TRUE(tap.start());
    EXPECT_EQ(os.tap.creates.load(), 1);
    EXPECT_EQ(os.tap.mask.load(), 0x416u);

    QString thread;
    tap.onKey = [&] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread = QString::fromUtf8(name);
    };
    os.tap.post(FakePlatform::key(0));
    os.tap.waitUntilDelivered();
    // The system keeps 15 bytes of the name.
    EXPECT_EQ(thread, QStringLiteral("Tipwell.EventTa"));
}

TEST(EventTap, RefusedTapStartsNothingAndCanBeRetried) {
    FakePlatform os;
    ScopedPlatform use(os.platform());
    KeyLayout layout;
    EventTap tap(os.tap, layout);
    os.tap.refuse = true;
    EXPECT_FALSE(tap.start());
    EXPECT_FALSE(tap.isRunning());
    os.tap.refuse = false;
    EXPECT_TRUE(tap.start());
    EXPECT_TRUE(tap.isRunning());
    EXPECT_EQ(os.tap.creates.load(), 2);
}
