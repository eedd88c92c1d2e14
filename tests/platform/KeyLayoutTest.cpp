// The keyboard layout: characters per virtual key code on real XKB layouts.

#include "model/KeyCodes.h"
#include "model/KeyDisplay.h"
#include "model/KeyLayout.h"
#include "model/Log.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tipwell;

namespace {

std::optional<QString> none() { return std::nullopt; }
std::optional<QString> text(const char* s) { return QString::fromUtf8(s); }

struct LayoutCase {
    const char* layout;
    int keyCode;
    std::optional<QString> want;
};

}  // namespace

TEST(KeyLayout, NothingBeforeTheFirstRefresh) {
    fake::FakeKeyboardLayoutProvider provider;
    provider.select(QStringLiteral("us"));
    KeyLayout layout(&provider);
    EXPECT_EQ(layout.character(0), none());
    EXPECT_EQ(layout.character(12), none());
}

TEST(KeyLayout, CharactersOnUsAndFrench) {
    const std::vector<LayoutCase> cases = {
        {"us", 0, text("a")},    {"us", 12, text("q")},   {"us", 50, text("`")},   {"us", 44, text("/")},
        {"us", 18, text("1")},   {"us", 49, text(" ")},   {"us", 53, none()},      {"us", 36, none()},
        {"us", 48, none()},      {"us", 51, none()},      {"us", 122, none()},     {"us", 123, none()},
        {"us", 83, text("1")},   {"us", 127, none()},     {"us", 4096, none()},    {"us", 65536, none()},
        {"us", -1, none()},      {"fr", 12, text("a")},   {"fr", 0, text("q")},    {"fr", 13, text("z")},
        {"fr", 18, text("&")},   {"fr", 19, text("é")},   {"fr", 46, text(",")},
        // The circumflex key of a French layout is a dead key.
        {"fr", 33, none()},
    };
    for (const char* name : {"us", "fr"}) {
        fake::FakeKeyboardLayoutProvider provider;
        provider.select(QString::fromLatin1(name));
        KeyLayout layout(&provider);
        layout.refresh();
        for (const LayoutCase& c : cases) {
            if (qstrcmp(c.layout, name) != 0) continue;
            SCOPED_TRACE(testing::Message() << name << " key " << c.keyCode);
            EXPECT_EQ(layout.character(c.keyCode), c.want);
        }
    }
}

TEST(KeyLayout, DeadKeyDoesNotAffectTheNextLookup) {
    fake::FakeKeyboardLayoutProvider provider;
    provider.select(QStringLiteral("fr"));
    KeyLayout layout(&provider);
    layout.refresh();
    EXPECT_EQ(layout.character(33), none());
    EXPECT_EQ(layout.character(14), text("e"));
    EXPECT_EQ(layout.character(33), none());
    EXPECT_EQ(layout.character(14), text("e"));
}

TEST(KeyLayout, FailedRefreshKeepsTheOldAnswers) {
    fake::FakeKeyboardLayoutProvider provider;
    provider.select(QStringLiteral("fr"));
    KeyLayout layout(&provider);
    layout.refresh();
    ASSERT_EQ(layout.character(12), text("a"));

    // An input method without a layout.
    provider.selectNone();
    layout.refresh();
    EXPECT_EQ(layout.character(12), text("a"));

    // A layout that does not exist.
    QStringList logged;
    const LogSink previous = setLogSink([&](const QString& line) { logged.append(line); });
    provider.select(QStringLiteral("no-such-layout-here"));
    layout.refresh();
    setLogSink(previous);
    EXPECT_EQ(layout.character(12), text("a"));
    EXPECT_EQ(logged, QStringList{QStringLiteral("Tipwell: keyboard layout \"no-such-layout-here\" could not be compiled")});

    // A good layout replaces it.
    provider.select(QStringLiteral("us"));
    layout.refresh();
    EXPECT_EQ(layout.character(12), text("q"));
}

TEST(KeyLayout, CompilesAKeymapText) {
    // The form a display server hands out: a whole keymap.
    fake::FakeKeyboardLayoutProvider provider;
    provider.layout = KeyboardLayoutSource{std::nullopt,
                                           QByteArrayLiteral("xkb_keymap { xkb_keycodes { include \"evdev\" }; "
                                                             "xkb_types { include \"complete\" }; "
                                                             "xkb_compat { include \"complete\" }; "
                                                             "xkb_symbols { include \"pc+de\" }; };"),
                                           0};
    KeyLayout layout(&provider);
    layout.refresh();
    EXPECT_EQ(layout.character(16), text("z"));   // the Y position types z on a German layout
    EXPECT_EQ(layout.character(6), text("y"));
}

TEST(KeyLayout, EnvironmentNamesDefaultToUs) {
    qunsetenv("XKB_DEFAULT_LAYOUT");
    qunsetenv("XKB_DEFAULT_VARIANT");
    EXPECT_EQ(KeyLayout::environmentNames().layout, QStringLiteral("us"));
    qputenv("XKB_DEFAULT_LAYOUT", "fr");
    EXPECT_EQ(KeyLayout::environmentNames().layout, QStringLiteral("fr"));
    KeyLayout layout;  // no provider: the environment
    layout.refresh();
    EXPECT_EQ(layout.character(12), text("a"));
    qunsetenv("XKB_DEFAULT_LAYOUT");
}

TEST(KeyLayout, LookupsDuringRefreshesSeeOneLayoutOrTheOther) {
    fake::FakeKeyboardLayoutProvider provider;
    provider.select(QStringLiteral("us"));
    KeyLayout layout(&provider);
    layout.refresh();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done) {
            const auto c = layout.character(12);
            if (c != text("q") && c != text("a")) ++wrong;
        }
    });
    for (int i = 0; i < 20; ++i) {
        provider.select(i % 2 ? QStringLiteral("us") : QStringLiteral("fr"));
        layout.refresh();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(KeyCodes, KnownPositionsBothWays) {
    struct Case {
        int virtualCode;
        int evdev;
    };
    const std::vector<Case> cases = {{0, 30}, {12, 16}, {36, 28}, {44, 53}, {49, 57}, {50, 41},
                                     {53, 1}, {55, 125}, {122, 59}, {126, 103}, {10, 86}, {118, 62}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtualCode);
        EXPECT_EQ(KeyCodes::evdevFromVirtual(c.virtualCode), c.evdev);
        EXPECT_EQ(KeyCodes::virtualFromEvdev(c.evdev), c.virtualCode);
        EXPECT_EQ(KeyCodes::xkbFromVirtual(c.virtualCode), c.evdev + 8);
    }
    for (int code : {-1, 52, 128, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(KeyCodes::evdevFromVirtual(code), std::nullopt);
    }
    EXPECT_EQ(KeyCodes::virtualFromEvdev(99), std::nullopt);  // print screen: no such key
}

namespace {

struct StrokeCase {
    const char* layout;
    const char* character;
    std::optional<KeyStroke> want;
};

KeyStroke plain(const char* key) { return {QString::fromUtf8(key), false, false}; }
KeyStroke shifted(const char* key) { return {QString::fromUtf8(key), true, false}; }
KeyStroke altGr(const char* key) { return {QString::fromUtf8(key), false, true}; }

struct ShownCase {
    const char* layout;
    const char* keys;
    const char* shown;
};

}  // namespace

TEST(KeyLayout, TheKeysThatTypeASymbolOnEuropeanLayouts) {
    const std::vector<StrokeCase> cases = {
        {"us", "+", shifted("=")},  {"us", "=", plain("=")},   {"us", "?", shifted("/")},
        {"us", "*", shifted("8")},  // the keypad's * is left out
        {"us", "€", std::nullopt},  {"us", "<", shifted(",")},  // not the ISO key left of Z
        {"de", "<", plain("<")},    {"de", ">", shifted("<")},
        {"de", "+", plain("+")},    {"de", "=", shifted("0")}, {"de", "?", shifted("ß")},
        {"de", "/", shifted("7")},  {"de", "[", altGr("8")},   {"de", "@", altGr("q")},
        {"fr", "?", shifted(",")},  {"fr", "!", plain("!")},   {"fr", "+", shifted("=")},
        {"fr", "1", shifted("&")},
        {"ch", "+", shifted("1")},  {"ch", "?", shifted("'")},
        {"se", "+", plain("+")},    {"no", "+", plain("+")},   {"dk", "?", shifted("+")},
        {"gb", "#", plain("#")},    {"gb", "\"", shifted("2")}, {"gb", "@", shifted("'")},
        {"es", "?", shifted("'")},  {"es", "+", plain("+")},
        {"it", "+", plain("+")},    {"it", "?", shifted("'")},
    };
    for (const char* name : {"us", "de", "fr", "ch", "se", "no", "dk", "gb", "es", "it"}) {
        fake::FakeKeyboardLayoutProvider provider;
        provider.select(QString::fromLatin1(name));
        KeyLayout layout(&provider);
        EXPECT_EQ(layout.strokeFor(QStringLiteral("+")), std::nullopt);
        layout.refresh();
        ASSERT_TRUE(layout.isLoaded()) << name;
        for (const StrokeCase& c : cases) {
            if (qstrcmp(c.layout, name) != 0) continue;
            SCOPED_TRACE(testing::Message() << name << " " << c.character);
            const auto got = layout.strokeFor(QString::fromUtf8(c.character));
            ASSERT_EQ(got.has_value(), c.want.has_value());
            if (got) {
                EXPECT_EQ(got->key, c.want->key);
                EXPECT_EQ(got->shift, c.want->shift);
                EXPECT_EQ(got->levelShift, c.want->levelShift);
            }
        }
    }
}

// A key may be read well after it was typed (while its privacy verdict is
// awaited); a switch made in between does not change what it typed.
TEST(KeyLayout, AKeyIsReadOnTheLayoutItWasTypedOn) {
    fake::FakeKeyboardLayoutProvider provider;
    KeyLayout layout(&provider);
    const auto switchTo = [&](const char* name, std::uint64_t since) {
        provider.select(QString::fromLatin1(name));
        provider.layout->since = since;
        layout.refresh();
    };
    switchTo("us", 1000);
    switchTo("de", 2000);
    // Told several times over, as a switch is, it is one switch: the
    // layouts before it are still known.
    for (std::uint64_t at : {2100, 2200, 2300, 2400, 2500}) switchTo("de", at);
    switchTo("fr", 3000);
    struct Case {
        std::uint64_t typedAt;
        const char* layout;  // whose answers are wanted
    };
    const Case cases[] = {
        {0, "fr"},     // unknown: the layout in force now
        {500, "us"},   // before every layout kept: the oldest
        {1000, "us"}, {1999, "us"}, {2000, "de"}, {2450, "de"}, {2999, "de"}, {3000, "fr"}, {9000, "fr"},
    };
    // Key 16 types y on US and French, z on German; key 12 q on US and
    // German, a on French; Shift with key 29 ) on US, = on German, 0 on French.
    const QHash<QString, QStringList> answers = {
        {QStringLiteral("us"), {"y", "q", ")"}},
        {QStringLiteral("de"), {"z", "q", "="}},
        {QStringLiteral("fr"), {"y", "a", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedAt);
        const QStringList want = answers.value(QString::fromLatin1(c.layout));
        EXPECT_EQ(layout.character(16, c.typedAt), want.at(0));
        EXPECT_EQ(layout.character(12, c.typedAt), want.at(1));
        EXPECT_EQ(layout.shiftedCharacter(29, c.typedAt), want.at(2));
    }
}

TEST(KeyLayout, ShiftedCharacters) {
    fake::FakeKeyboardLayoutProvider provider;
    provider.select(QStringLiteral("de"));
    KeyLayout layout(&provider);
    EXPECT_EQ(layout.shiftedCharacter(29), none());
    layout.refresh();
    EXPECT_EQ(layout.shiftedCharacter(29), text("="));  // the 0 key
    EXPECT_EQ(layout.shiftedCharacter(30), text("*"));  // the + key
    EXPECT_EQ(layout.shiftedCharacter(0), text("A"));
    EXPECT_EQ(layout.shiftedCharacter(53), none());
    EXPECT_EQ(layout.shiftedCharacter(-1), none());
    EXPECT_EQ(layout.shiftedCharacter(128), none());
}

// What the user is told to press: keys texts keep the US form, the display
// names the keys of the layout in use.
TEST(KeyDisplay, NamesTheKeysToPressOnTheLayout) {
    const std::vector<ShownCase> cases = {
        {"us", "⌃⇧=", "Ctrl+Shift+="},  {"us", "⌃=", "Ctrl+="},          {"us", "⌃⇧/", "Ctrl+Shift+/"},
        {"us", "⌃⇧`", "Ctrl+Shift+`"},  {"us", "⌃+", "Ctrl++"},    {"us", "⌃⇧T", "Ctrl+Shift+T"},
        {"us", "⌃⇧,", "Ctrl+Shift+,"},  {"us", "⌃⇧\\", "Ctrl+Shift+\\"},
        {"de", "⌃⇧=", "Ctrl++"},        {"de", "⌃=", "Ctrl+Shift+0"},    {"de", "⌃⇧/", "Ctrl+Shift+ß"},
        {"de", "⌃/", "Ctrl+Shift+7"},   {"de", "⌃-", "Ctrl+-"},          {"de", "⌃⇧-", "Ctrl+Shift+-"},
        {"de", "⌃⇧8", "Ctrl+Shift+8"},  {"de", "⌃1", "Ctrl+1"},          {"de", "⌃⇧T", "Ctrl+Shift+T"},
        {"de", "⌥←", "Alt+←"},          {"de", "⌃⌥⌘ + K", "Ctrl+Alt+Super+K"},
        {"de", "⌃⇧↩", "Ctrl+Shift+Enter"},
        // Typed through AltGr or not at all: the symbol itself.
        {"de", "⌃[", "Ctrl+["},         {"de", "⌃⇧`", "Ctrl+~"},         {"de", "⌃€", "Ctrl+€"},
        // Written as the symbol: a key still to be pressed, or a pack's own text.
        {"de", "?", "?"},               {"de", "⌃ ?", "Ctrl+?"},          {"de", "⌃+", "Ctrl++"},
        {"fr", "⌃⇧/", "Ctrl+Shift+,"},  {"fr", "⌃⇧=", "Ctrl+Shift+="},   {"fr", "⌃=", "Ctrl+="},
        {"fr", "⌃⇧1", "Ctrl+Shift+1"},  // digits keep their names
        {"ch", "⌃⇧=", "Ctrl+Shift+1"},  {"se", "⌃⇧=", "Ctrl++"},         {"no", "⌃⇧=", "Ctrl++"},
        {"dk", "⌃⇧/", "Ctrl+Shift++"},  {"gb", "⌃⇧'", "Ctrl+Shift+2"},   {"gb", "⌃⇧2", "Ctrl+Shift+2"},
        {"es", "⌃⇧/", "Ctrl+Shift+'"},  {"it", "⌃⇧=", "Ctrl++"},
    };
    for (const char* name : {"us", "de", "fr", "ch", "se", "no", "dk", "gb", "es", "it"}) {
        fake::FakeKeyboardLayoutProvider provider;
        provider.select(QString::fromLatin1(name));
        KeyLayout layout(&provider);
        layout.refresh();
        for (const ShownCase& c : cases) {
            if (qstrcmp(c.layout, name) != 0) continue;
            SCOPED_TRACE(testing::Message() << name << " " << c.keys);
            const QStringList caps = KeyDisplay::shownCaps(KeyCaps::split(QString::fromUtf8(c.keys)));
            EXPECT_EQ(KeyDisplay::onLayout(caps, layout).join(u'+'), QString::fromUtf8(c.shown));
        }
    }
}

TEST(KeyDisplay, KeepsTheUsFormUntilALayoutIsKnown) {
    fake::FakeKeyboardLayoutProvider provider;
    provider.select(QStringLiteral("de"));
    KeyLayout layout(&provider);
    const QStringList caps = KeyDisplay::shownCaps(KeyCaps::split(QStringLiteral("⌃⇧=")));
    EXPECT_EQ(KeyDisplay::onLayout(caps, layout), (QStringList{"Ctrl", "Shift", "="}));
}
