#include "model/Json.h"
#include "model/Shortcut.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>

namespace tipwell {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

std::string show(const std::optional<Shortcut>& s) {
    if (!s) return "nil";
    return QStringLiteral("%1/%2").arg(s->modifiers.rawValue).arg(s->key).toStdString();
}

std::string show(const std::optional<QString>& s) { return s ? s->toStdString() : "nil"; }

TEST(ShortcutParse, Table) {
    struct Row {
        const char* text;
        std::optional<qint64> raw;  // absent: no shortcut
        const char* key;
    };
    const Row rows[] = {
        {"⌘⇧T", 12, "T"},
        {"⌘ ⇧ t", 12, "T"},
        {"  ⌘   t  ", 8, "T"},
        {"⌘?", 12, "/"},
        {"⌘+", 12, "="},
        {"⌥ ~", 6, "`"},
        {"⌃⌥⌘K", 11, "K"},
        {"⌘⌘T", 8, "T"},
        {"⌘ Space", 8, "Space"},
        {"⌘Space", 8, "Space"},
        {"⌘ Esc", 8, "Esc"},
        {"⌘ F12", 8, "F12"},
        {"⌘ ↩", 8, "↩"},
        {"⌃ é", 1, "É"},
        {"⌃ e\xCC\x81", 1, "É"},     // decomposed é reads like the composed one
        {"⌘ 👍🏽", 8, "👍🏽"},       // one character of several code units
        // A key whose upper case is several characters keeps its one character.
        {"⌃ß", 1, "ß"},
        {"⌃ ß", 1, "ß"},
        {"⌘ \xEF\xAC\x81", 8, "\xEF\xAC\x81"},  // the ligature fi
        {"⌘ \xC5\x89", 8, "\xC5\x89"},          // n preceded by apostrophe
        {"⌘ \xC7\xB0", 8, "J\xCC\x8C"},         // j with caron: one character in upper case too
        {"⌘ space", std::nullopt, nullptr},
        {"⌘ ESC", std::nullopt, nullptr},
        {"⌘ F13", std::nullopt, nullptr},
        {"⇧A", std::nullopt, nullptr},
        {"A", std::nullopt, nullptr},
        {"⌘", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"   ", std::nullopt, nullptr},
        {"⌘ A B", std::nullopt, nullptr},
        {"⌘T⇧", std::nullopt, nullptr},
        {"⌘+T", std::nullopt, nullptr},
        {"Cmd+T", std::nullopt, nullptr},
        {"Ctrl T", std::nullopt, nullptr},
        {"fn ⌘ T", std::nullopt, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto got = Shortcut::parse(u(row.text));
        const std::optional<Shortcut> want =
            row.raw ? std::optional<Shortcut>(Shortcut{Modifiers{*row.raw}, u(row.key)}) : std::nullopt;
        EXPECT_EQ(show(got), show(want));
    }
}

TEST(ShortcutNormalized, Table) {
    struct Row {
        qint64 raw;
        const char* key;
        qint64 wantRaw;
        const char* wantKey;
    };
    const Row rows[] = {
        {8, "a", 8, "A"},
        {8, "A", 8, "A"},
        {8, "Space", 8, "Space"},
        {8, "esc", 8, "esc"},          // longer keys are left alone
        {8, "~", 12, "`"},
        {12, "?", 12, "/"},            // shift already held
        {1, "|", 5, "\\"},
        {2, "\"", 6, "'"},
        {8, "/", 8, "/"},
        {8, "=", 8, "="},
        {24, "q", 24, "Q"},            // unknown bits are kept
        {0, "é", 0, "É"},
        {0, "e\xCC\x81", 0, "É"},
        {8, "", 8, ""},
        {1, "ß", 1, "ß"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const Shortcut got = Shortcut{Modifiers{row.raw}, u(row.key)}.normalized();
        EXPECT_EQ(got.modifiers.rawValue, row.wantRaw);
        EXPECT_EQ(got.key, u(row.wantKey));
        // Every written form of a one-character key reads back as the same shortcut.
        if (got.modifiers.hasCommandLike() && (row.wantRaw & ~qint64(15)) == 0 && got.key.size() == 1) {
            EXPECT_EQ(show(Shortcut::parse(got.spaced())), show(got));
            EXPECT_EQ(show(Shortcut::parse(got.compact())), show(got));
        }
    }
    // Both spellings of one shortcut meet in a set once normalized.
    QSet<Shortcut> set;
    set.insert(Shortcut{Modifiers::command(), QStringLiteral("?")}.normalized());
    EXPECT_TRUE(set.contains(Shortcut{Modifiers{12}, QStringLiteral("/")}));
    EXPECT_FALSE(set.contains(Shortcut{Modifiers{8}, QStringLiteral("/")}));
}

TEST(ShortcutTextForms, Table) {
    struct Row {
        qint64 raw;
        const char* key;
        const char* symbols;
        const char* compact;
        const char* spaced;
        const char* plussed;
    };
    const Row rows[] = {
        {11, "K", "⌃⌥⌘", "⌃⌥⌘K", "⌃ ⌥ ⌘ K", "⌃ + ⌥ + ⌘ + K"},
        {13, "T", "⌃⇧⌘", "⌃⇧⌘T", "⌃ ⇧ ⌘ T", "⌃ + ⇧ + ⌘ + T"},
        {15, "Space", "⌃⌥⇧⌘", "⌃⌥⇧⌘Space", "⌃ ⌥ ⇧ ⌘ Space", "⌃ + ⌥ + ⇧ + ⌘ + Space"},
        {8, "F5", "⌘", "⌘F5", "⌘ F5", "⌘ + F5"},
        {0, "Space", "", "Space", "Space", "Space"},
        {16, "T", "", "T", "T", "T"},  // a bit without a glyph
        {24, "T", "⌘", "⌘T", "⌘ T", "⌘ + T"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.compact);
        const Shortcut s{Modifiers{row.raw}, u(row.key)};
        EXPECT_EQ(s.modifiers.symbols(), u(row.symbols));
        EXPECT_EQ(s.compact(), u(row.compact));
        EXPECT_EQ(s.spaced(), u(row.spaced));
        EXPECT_EQ(s.plussed(), u(row.plussed));
    }
    // The glyph order does not depend on the order the set was built in.
    EXPECT_EQ((Modifiers::command() | Modifiers::shift() | Modifiers::control()).symbols(), u("⌃⇧⌘"));
}

TEST(ShortcutJson, Decode) {
    struct Row {
        const char* json;
        std::optional<qint64> raw;
        const char* key;
    };
    const Row rows[] = {
        {R"({"modifiers": 12, "key": "T"})", 12, "T"},
        {R"({"modifiers": 16, "key": "T"})", 16, "T"},
        {R"({"modifiers": -1, "key": "x"})", -1, "x"},          // not validated here
        {R"({"modifiers": 8, "key": "Space", "extra": [1]})", 8, "Space"},
        {R"({"key": "T"})", std::nullopt, nullptr},
        {R"({"modifiers": 12})", std::nullopt, nullptr},
        {R"({"modifiers": "12", "key": "T"})", std::nullopt, nullptr},
        {R"({"modifiers": 1.5, "key": "T"})", std::nullopt, nullptr},
        {R"({"modifiers": null, "key": "T"})", std::nullopt, nullptr},
        {R"({"modifiers": 12, "key": 5})", std::nullopt, nullptr},
        {R"({"modifiers": true, "key": "T"})", std::nullopt, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const auto object = Json::parseObject(QByteArray(row.json));
        ASSERT_TRUE(object.has_value());
        QString error;
        const auto got = Shortcut::fromJson(QJsonValue(*object), &error);
        ASSERT_EQ(got.has_value(), row.raw.has_value());
        if (got) {
            EXPECT_EQ(got->modifiers.rawValue, *row.raw);
            EXPECT_EQ(got->key, u(row.key));
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
    EXPECT_FALSE(Shortcut::fromJson(QJsonValue(QJsonArray{12, QStringLiteral("T")})).has_value());
    EXPECT_FALSE(Shortcut::fromJson(QJsonValue(QStringLiteral("⌘T"))).has_value());

    const auto unknownBit = Shortcut::fromJson(QJsonValue(*Json::parseObject(R"({"modifiers": 16, "key": "T"})")));
    ASSERT_TRUE(unknownBit.has_value());
    EXPECT_EQ(unknownBit->modifiers.symbols(), QString());
}

TEST(ShortcutJson, EncodeRoundTrip) {
    const Shortcut shortcuts[] = {
        {Modifiers{12}, QStringLiteral("T")},
        {Modifiers{0}, QStringLiteral("Space")},
        {Modifiers{16 | 8}, QStringLiteral("/")},
    };
    for (const Shortcut& s : shortcuts) {
        SCOPED_TRACE(s.compact().toStdString());
        const QJsonObject object = s.toJson();
        EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("key"), QStringLiteral("modifiers")}));
        EXPECT_TRUE(object.value(QStringLiteral("modifiers")).isDouble());
        const auto back = Shortcut::fromJson(*Json::parseObject(Json::write(object)));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, s);
    }
}

TEST(KeyCapsSplit, Table) {
    struct Row {
        const char* text;
        QStringList caps;
    };
    const Row rows[] = {
        {"⌃⌥⌘K", {u("⌃"), u("⌥"), u("⌘"), u("K")}},
        {"⌘⇧T", {u("⌘"), u("⇧"), u("T")}},
        {"⌘ ⇧ T", {u("⌘"), u("⇧"), u("T")}},
        {"   ⌘    T  ", {u("⌘"), u("T")}},
        {"⌘Space", {u("⌘"), u("Space")}},
        {"T⌘", {u("T⌘")}},
        {"T⌘ K", {u("T⌘"), u("K")}},
        {"Cmd+T", {u("Cmd+T")}},
        {"fn⌘T", {u("fn⌘T")}},
        {"g i", {u("g"), u("i")}},
        {"⌘\tT", {u("⌘"), u("\tT")}},  // only U+0020 separates caps
        {"   ", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(KeyCaps::split(u(row.text)), row.caps);
    }
}

TEST(KeyNamesFromMenuChar, Table) {
    struct Row {
        QString text;
        std::optional<QString> name;
    };
    const auto ch = [](char32_t c) { return QString::fromUcs4(&c, 1); };
    const std::vector<Row> rows = {
        {QString(), std::nullopt},
        {ch(0x0D), u("↩")},
        {ch(0x03), u("↩")},
        {ch(0x08), u("⌫")},
        {ch(0x7F), u("⌫")},
        {ch(0x09), u("⇥")},
        {ch(0x1B), u("Esc")},
        {ch(0x20), u("Space")},
        {ch(0x0A), std::nullopt},
        {ch(0x00), std::nullopt},
        {ch(0xF700), u("↑")},
        {ch(0xF701), u("↓")},
        {ch(0xF702), u("←")},
        {ch(0xF703), u("→")},
        {ch(0xF704), u("F1")},
        {ch(0xF70D), u("F10")},
        {ch(0xF70F), u("F12")},
        {ch(0xF710), ch(0xF710)},
        {ch(0xF728), u("⌦")},
        {ch(0xF729), u("Home")},
        {ch(0xF72A), ch(0xF72A)},
        {ch(0xF72B), u("End")},
        {ch(0xF72C), u("PgUp")},
        {ch(0xF72D), u("PgDn")},
        {u("abc"), u("abc")},
        {u("\rx"), u("↩")},  // only the first scalar counts
        {u("😀"), u("😀")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(show(KeyNames::fromMenuChar(row.text)), show(row.name));
    }
}

TEST(KeyNames, TablesNameOnlyKnownKeys) {
    const auto& named = KeyNames::named();
    EXPECT_EQ(named.size(), 26);
    EXPECT_TRUE(named.contains(QStringLiteral("Space")));
    EXPECT_FALSE(named.contains(QStringLiteral("space")));
    EXPECT_FALSE(named.contains(QStringLiteral("F13")));

    ASSERT_EQ(KeyNames::byKeyCode().size(), 27);
    ASSERT_EQ(KeyNames::byGlyph().size(), 27);
    for (auto it = KeyNames::byKeyCode().cbegin(); it != KeyNames::byKeyCode().cend(); ++it) {
        SCOPED_TRACE(it.key());
        EXPECT_TRUE(named.contains(it.value()));
    }
    for (auto it = KeyNames::byGlyph().cbegin(); it != KeyNames::byGlyph().cend(); ++it) {
        SCOPED_TRACE(it.key());
        EXPECT_TRUE(named.contains(it.value()));
    }
    // Every name the menu reader can produce for a special character is a key name.
    for (char32_t c : {0x03u, 0x08u, 0x09u, 0x0Du, 0x1Bu, 0x20u, 0x7Fu, 0xF728u, 0xF729u, 0xF72Bu, 0xF72Cu,
                       0xF72Du}) {
        SCOPED_TRACE(int(c));
        EXPECT_TRUE(named.contains(*KeyNames::fromMenuChar(QString::fromUcs4(&c, 1))));
    }
    for (char32_t c = 0xF700; c <= 0xF70F; ++c) {
        SCOPED_TRACE(int(c));
        EXPECT_TRUE(named.contains(*KeyNames::fromMenuChar(QString::fromUcs4(&c, 1))));
    }

    struct Code {
        int code;
        const char* name;
    };
    for (const Code& c : {Code{36, "↩"}, Code{76, "↩"}, Code{49, "Space"}, Code{53, "Esc"}, Code{117, "⌦"},
                          Code{51, "⌫"}, Code{122, "F1"}, Code{111, "F12"}, Code{116, "PgUp"}, Code{125, "↓"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KeyNames::byKeyCode().value(c.code), u(c.name));
    }
    for (const Code& c : {Code{4, "↩"}, Code{11, "↩"}, Code{9, "Space"}, Code{10, "⌦"}, Code{23, "⌫"},
                          Code{27, "Esc"}, Code{98, "PgUp"}, Code{107, "PgDn"}, Code{111, "F1"}, Code{122, "F12"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(KeyNames::byGlyph().value(c.code), u(c.name));
    }
}

TEST(ShortcutParseBareLetter, Table) {
    struct Row {
        const char* text;
        const char* key;  // nullptr: not a bare letter
    };
    const Row rows[] = {
        {"j", "J"},
        {"J", "J"},
        {"  J  ", "J"},
        {"V", "V"},
        {"é", nullptr},
        {"e\xCC\x81", nullptr},  // decomposed é
        {"1", nullptr},
        {"jk", nullptr},
        {"g i", nullptr},
        {"⌘J", nullptr},
        {"⌘ V", nullptr},
        {"⇧ H", nullptr},
        {"/", nullptr},
        {"", nullptr},
        {"ж", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto got = Shortcut::parseBareLetter(u(row.text));
        ASSERT_EQ(got.has_value(), row.key != nullptr);
        if (got) {
            EXPECT_TRUE(got->modifiers.isEmpty());
            EXPECT_EQ(got->key, u(row.key));
        }
    }
}

}  // namespace
}  // namespace tipwell
