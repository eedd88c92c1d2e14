#include "model/Json.h"
#include "model/ModelTestSupport.h"
#include "model/Settings.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

Hint hintWith(const QString& key, std::optional<Shortcut> shortcut, std::optional<int> minRepeats = std::nullopt,
              int withinDays = 1) {
    Hint h;
    h.key = key;
    h.shortcut = shortcut;
    h.minRepeats = minRepeats;
    h.withinDays = withinDays;
    return h;
}

Shortcut cmd(const char* key) { return Shortcut{Modifiers::command(), QString::fromUtf8(key)}; }
Shortcut ctrl(const char* key) { return Shortcut{Modifiers::control(), QString::fromUtf8(key)}; }

TEST(SettingsRepeats, RepeatsNeeded) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> edit;
        Hint hint;
        std::optional<RepeatNeed> want;
    };
    const auto none = [](Settings&) {};
    const std::vector<Case> cases = {
        {"dialog default button shows at once", none, hintWith("default|x", std::nullopt), std::nullopt},
        {"dialog cancel button shows at once", none, hintWith("cancel|Cancel", cmd("K")), std::nullopt},
        {"own requirement wins even for a cancel key", none, hintWith("cancel|x", std::nullopt, 4, 3),
         RepeatNeed{4, 3}},
        {"own requirement is taken unchanged", [](Settings& s) { s.worthItAfter = 1; },
         hintWith("neru|x|Go", std::nullopt, 3, 0), RepeatNeed{3, 0}},
        {"everyday ⌃W shows at once", none, hintWith("rule|Browser|⌃ W|Close tab", ctrl("W")), std::nullopt},
        {"everyday ⌃S shows at once", none, hintWith("menu|Save", ctrl("S")), std::nullopt},
        {"everyday ⌃⇧T shows at once", none,
         hintWith("rule|x", Shortcut{Modifiers::control() | Modifiers::shift(), QStringLiteral("T")}), std::nullopt},
        {"everyday ⌥← shows at once", none,
         hintWith("rule|Browser|⌥ ←|Back", Shortcut{Modifiers::option(), QStringLiteral("←")}), std::nullopt},
        {"⌘K waits under the defaults", none, hintWith("button|x|Share", cmd("K")), RepeatNeed{2, 7}},
        {"⌥W is not the everyday ⌃W", none, hintWith("rule|x", Shortcut{Modifiers::option(), QStringLiteral("W")}),
         RepeatNeed{2, 7}},
        {"⌘S, a Mac's Save, is not everyday on Linux", none, hintWith("rule|x", cmd("S")), RepeatNeed{2, 7}},
        {"⌘[, a Mac's Back, is not everyday on Linux", none, hintWith("rule|x", cmd("[")), RepeatNeed{2, 7}},
        {"a hint without shortcut waits", none, hintWith("label|x", std::nullopt), RepeatNeed{2, 7}},
        {"a key merely containing default| waits", none, hintWith("rule|default|x", std::nullopt), RepeatNeed{2, 7}},
        {"worthItAfter 1 switches the filter off", [](Settings& s) { s.worthItAfter = 1; },
         hintWith("button|x", cmd("K")), std::nullopt},
        {"worthItAfter 0 switches the filter off", [](Settings& s) { s.worthItAfter = 0; },
         hintWith("button|x", cmd("K")), std::nullopt},
        {"negative worthItAfter switches the filter off", [](Settings& s) { s.worthItAfter = -5; },
         hintWith("button|x", cmd("K")), std::nullopt},
        {"worthItDays 0 counts as 1",
         [](Settings& s) {
             s.worthItAfter = 3;
             s.worthItDays = 0;
         },
         hintWith("button|x", cmd("K")), RepeatNeed{3, 1}},
        {"negative worthItDays counts as 1", [](Settings& s) { s.worthItDays = -30; }, hintWith("button|x", cmd("K")),
         RepeatNeed{2, 1}},
        {"an entry that does not parse is skipped, the others count",
         [](Settings& s) { s.alwaysWorthIt = {QStringLiteral("not keys"), QStringLiteral("⌘K")}; },
         hintWith("button|x", cmd("K")), std::nullopt},
        {"only entries that do not parse: the hint waits",
         [](Settings& s) { s.alwaysWorthIt = {QStringLiteral("not keys"), QString()}; },
         hintWith("button|x", cmd("K")), RepeatNeed{2, 7}},
        {"an empty everyday list: ⌃W waits", [](Settings& s) { s.alwaysWorthIt.clear(); },
         hintWith("rule|x", ctrl("W")), RepeatNeed{2, 7}},
        {"a spaced everyday entry matches too", [](Settings& s) { s.alwaysWorthIt = {QStringLiteral("⌘ K")}; },
         hintWith("button|x", cmd("K")), std::nullopt},
        {"worthItAfter above the int range is clamped",
         [](Settings& s) { s.worthItAfter = qint64(INT_MAX) + 10; }, hintWith("button|x", cmd("K")),
         RepeatNeed{INT_MAX, 7}},
        {"huge values are clamped, not wrapped",
         [](Settings& s) {
             s.worthItAfter = std::numeric_limits<qint64>::max();
             s.worthItDays = std::numeric_limits<qint64>::max();
         },
         hintWith("button|x", cmd("K")), RepeatNeed{INT_MAX, INT_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        c.edit(settings);
        const auto got = settings.repeatsNeeded(c.hint);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->count, c.want->count);
            EXPECT_EQ(got->days, c.want->days);
        }
    }
}

TEST(SettingsDefaults, EverydayListAndDefaults) {
    const QStringList want = {"⌃W", "⌃T", "⌃⇧T", "⌥←", "⌥→", "⌃L", "⌃F", "⌃N", "⌃R", "⌃S",
                              "⌃Z", "⌃⇧Z", "⌃C", "⌃V", "⌃X", "⌃A", "⌃P", "⌃Q", "⌃,"};
    EXPECT_EQ(Settings::everyday(), want);
    // Every everyday entry must be readable, or the filter would silently hold it back.
    for (const QString& entry : want) EXPECT_TRUE(Shortcut::parse(entry).has_value()) << entry.toStdString();

    const Settings s;
    EXPECT_EQ(s.alwaysWorthIt, want);
    EXPECT_FALSE(s.isStrict());
    EXPECT_TRUE(s.disabledPacks.isEmpty());
}

// Earlier builds wrote the Mac keyboard's list into settings.json at the first
// start. That list, untouched, reads as today's; any list the user changed
// stays theirs, Mac keys and all.
TEST(SettingsJson, TheEarlierDefaultEverydayListReadsAsTodays) {
    const QStringList former = {"⌘W", "⌘T", "⌘⇧T", "⌘[", "⌘]", "⌘L", "⌘F", "⌘N", "⌘R", "⌘S",
                                "⌘Z", "⌘⇧Z", "⌘C", "⌘V", "⌘X", "⌘A", "⌘P", "⌘Q", "⌘M", "⌘,"};
    EXPECT_EQ(Settings::formerEveryday(), former);
    const auto read = [](const QStringList& list) {
        QJsonObject o;
        o.insert(QStringLiteral("alwaysWorthIt"), QJsonArray::fromStringList(list));
        o.insert(QStringLiteral("mode"), QStringLiteral("strict"));
        return Settings::fromJson(o);
    };
    const Settings migrated = read(former);
    EXPECT_EQ(migrated.alwaysWorthIt, Settings::everyday());
    EXPECT_TRUE(migrated.isStrict());
    EXPECT_FALSE(migrated.repeatsNeeded(hintWith("menu|Save", ctrl("S"))).has_value());

    QStringList edited = former;
    edited.removeLast();
    EXPECT_EQ(read(edited).alwaysWorthIt, edited);
    QStringList reordered = former;
    reordered.move(0, 1);
    EXPECT_EQ(read(reordered).alwaysWorthIt, reordered);
    EXPECT_EQ(read({}).alwaysWorthIt, QStringList());
}

TEST(SettingsRepeats, TheEverydayListIsReadAgainAfterAnEdit) {
    Settings settings;
    settings.alwaysWorthIt = {QStringLiteral("⌃K")};
    const Hint k = hintWith("menu|K", ctrl("K"));
    const Hint j = hintWith("menu|J", ctrl("J"));
    EXPECT_FALSE(settings.repeatsNeeded(k).has_value());
    EXPECT_TRUE(settings.repeatsNeeded(j).has_value());
    settings.alwaysWorthIt.append(QStringLiteral("⌃J"));
    EXPECT_FALSE(settings.repeatsNeeded(j).has_value());
    const Settings copy = settings;
    settings.alwaysWorthIt = {};
    EXPECT_TRUE(settings.repeatsNeeded(k).has_value());
    EXPECT_FALSE(copy.repeatsNeeded(k).has_value());
}

TEST(SettingsJson, EncodingWritesAll22KeysWithDefaults) {
    const QJsonObject o = Settings().toJson();
    const QStringList keys = {"cooldownSeconds", "bubbleSeconds", "graduateAfter", "menuSearchHints", "labelHints",
                              "disabledPacks", "teachShortcut", "focusHints", "neruHints", "neruAfterRepeats",
                              "textFieldHints", "bubbleFollowsCursor", "worthItAfter", "worthItDays",
                              "alwaysWorthIt", "debugLog", "acceptSyntheticClicks", "mode", "enabled",
                              "modeShortcut", "savings", "onboarded"};
    EXPECT_EQ(o.size(), 22);
    for (const QString& key : keys) EXPECT_TRUE(o.contains(key)) << key.toStdString();

    EXPECT_EQ(o.value("cooldownSeconds").toDouble(), 300.0);
    EXPECT_EQ(o.value("bubbleSeconds").toDouble(), 2.8);
    EXPECT_EQ(o.value("graduateAfter").toInteger(), 5);
    EXPECT_EQ(o.value("neruAfterRepeats").toInteger(), 3);
    EXPECT_EQ(o.value("worthItAfter").toInteger(), 2);
    EXPECT_EQ(o.value("worthItDays").toInteger(), 7);
    EXPECT_EQ(o.value("teachShortcut").toString(), QStringLiteral("⌃⌥⌘T"));
    EXPECT_EQ(o.value("modeShortcut").toString(), QStringLiteral("⌃⌥⌘K"));
    EXPECT_EQ(o.value("mode").toString(), QStringLiteral("relaxed"));
    EXPECT_TRUE(o.value("enabled").toBool());
    EXPECT_FALSE(o.value("onboarded").toBool());
    EXPECT_FALSE(o.value("debugLog").toBool());
    EXPECT_EQ(o.value("disabledPacks").toArray().size(), 0);
    EXPECT_EQ(o.value("alwaysWorthIt").toArray().size(), 19);
    const QJsonObject savings = o.value("savings").toObject();
    EXPECT_EQ(savings.size(), 4);
    EXPECT_EQ(savings.value("pointSeconds").toDouble(), 1.1);
    EXPECT_EQ(savings.value("clickSeconds").toDouble(), 0.2);
    EXPECT_EQ(savings.value("handSeconds").toDouble(), 0.8);
    EXPECT_EQ(savings.value("shortcutSeconds").toDouble(), 0.5);
}

// The switches the count test above leaves out: a flipped default would
// silently turn a kind of hint on or off for everyone.
TEST(SettingsJson, EverySwitchWritesItsDefault) {
    const QJsonObject o = Settings().toJson();
    const std::vector<std::pair<const char*, bool>> cases = {
        {"menuSearchHints", true}, {"labelHints", true},
        {"focusHints", true},      {"neruHints", true},
        {"textFieldHints", true},  {"bubbleFollowsCursor", true},
        {"debugLog", false},       {"acceptSyntheticClicks", false},
        {"enabled", true},         {"onboarded", false},
    };
    for (const auto& [key, want] : cases) {
        ASSERT_TRUE(o.value(key).isBool()) << key;
        EXPECT_EQ(o.value(key).toBool(), want) << key;
    }
}

// Counts that become a number of clicks or days are held to at least one and
// to what an int holds; the file keeps what the user wrote.
TEST(SettingLimits, CountsAreHeldToOneAndTheLargestInt) {
    struct Case {
        qint64 written;
        int want;
    };
    for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, 1}, Case{-7, 1},
                         Case{std::numeric_limits<qint64>::max(), INT_MAX}, Case{qint64(INT_MAX) + 1, INT_MAX}}) {
        Settings settings;
        settings.neruAfterRepeats = c.written;
        settings.worthItDays = c.written;
        EXPECT_EQ(SettingLimits::neruAfterRepeats(settings), c.want) << c.written;
        EXPECT_EQ(SettingLimits::worthItDays(settings), c.want) << c.written;
        EXPECT_EQ(settings.toJson().value("worthItDays").toInteger(), c.written);
    }
}

TEST(SettingLimits, BubbleTimeIsClampedAndNotANumberMeansTheDefault) {
    struct Case {
        double bubble;
        double cooldown;
        double wantBubble;
        double wantCooldown;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case c : {Case{3, 60, 3, 60}, Case{0, -5, 0.5, 0}, Case{1e12, 1e12, 600, 30.0 * 86400},
                         Case{std::nan(""), inf, 2.8, 300}, Case{-inf, std::nan(""), 2.8, 300}}) {
        Settings settings;
        settings.bubbleSeconds = c.bubble;
        settings.cooldownSeconds = c.cooldown;
        EXPECT_DOUBLE_EQ(SettingLimits::bubbleSeconds(settings), c.wantBubble) << c.bubble;
        EXPECT_DOUBLE_EQ(SettingLimits::cooldownSeconds(settings), c.wantCooldown) << c.cooldown;
    }
}

TEST(SettingsJson, EmptyObjectAndNullsGiveDefaults) {
    for (const char* json : {"{}", R"({"enabled": null, "savings": null, "alwaysWorthIt": null, "mode": null,
                                       "worthItAfter": null, "cooldownSeconds": null})",
                             R"({"unknownKey": [1, 2], "another": {"x": true}})"}) {
        SCOPED_TRACE(json);
        QStringList ignored;
        const Settings s = Settings::fromJson(objectOf(json), &ignored);
        EXPECT_EQ(s.toJson(), Settings().toJson());
        EXPECT_TRUE(ignored.isEmpty());
    }
}

TEST(SettingsJson, OnlyModeStrict) {
    const Settings s = Settings::fromJson(objectOf(R"({"mode": "strict"})"));
    EXPECT_TRUE(s.isStrict());
    Settings want;
    want.mode = QStringLiteral("strict");
    EXPECT_EQ(s.toJson(), want.toJson());

    // Any other text counts as Relaxed.
    EXPECT_FALSE(Settings::fromJson(objectOf(R"({"mode": "Strict"})")).isStrict());
}

TEST(SettingsJson, NestedSavingsKeysAreOptional) {
    const Settings s = Settings::fromJson(objectOf(R"({"savings": {"pointSeconds": 2.5, "shortcutSeconds": null}})"));
    SavingsSettings want;
    want.pointSeconds = 2.5;
    EXPECT_EQ(s.savings, want);
    EXPECT_EQ(Settings::fromJson(objectOf(R"({"savings": {}})")).savings, SavingsSettings());
}

// A hand-edited file with one value of the wrong type: that key alone takes
// its default and is named; the values around it stay.
TEST(SettingsJson, AValueOfTheWrongTypeCostsOnlyItsOwnKey) {
    struct Case {
        const char* member;   // the mistyped member, as written
        const char* ignored;  // the key named for it
    };
    const std::vector<Case> cases = {
        {R"("bubbleSeconds": "long")", "bubbleSeconds"},
        {R"("bubbleSeconds": true)", "bubbleSeconds"},
        {R"("cooldownSeconds": "300")", "cooldownSeconds"},
        {R"("enabled": "yes")", "enabled"},
        {R"("enabled": 1)", "enabled"},
        {R"("graduateAfter": 2.5)", "graduateAfter"},
        {R"("worthItAfter": "2")", "worthItAfter"},
        {R"("worthItDays": 1e30)", "worthItDays"},
        {R"("neruAfterRepeats": [])", "neruAfterRepeats"},
        {R"("disabledPacks": "browser-vimium.json")", "disabledPacks"},
        {R"("alwaysWorthIt": ["⌘K", 3])", "alwaysWorthIt"},
        {R"("teachShortcut": 5)", "teachShortcut"},
        {R"("modeShortcut": {})", "modeShortcut"},
        {R"("debugLog": "on")", "debugLog"},
        {R"("savings": 5)", "savings"},
        {R"("savings": [])", "savings"},
        {R"("savings": {"pointSeconds": "1.1", "handSeconds": 0.25})", "savings.pointSeconds"},
    };
    // The values a user set around the mistake, none of them defaults; a
    // mistyped member replaces the value of its key.
    const QJsonObject around = objectOf(R"({"mode": "strict", "onboarded": true, "labelHints": false,
                                            "disabledPacks": ["figma.json"], "modeShortcut": "⌥M"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        QJsonObject object = around;
        const QJsonObject member = objectOf(("{" + std::string(c.member) + "}").c_str());
        for (auto it = member.begin(); it != member.end(); ++it) object.insert(it.key(), it.value());

        QStringList ignored;
        const Settings s = Settings::fromJson(object, &ignored);
        EXPECT_EQ(ignored, QStringList{QString::fromUtf8(c.ignored)});
        EXPECT_TRUE(s.isStrict());
        EXPECT_TRUE(s.onboarded);
        EXPECT_FALSE(s.labelHints);

        // Exactly what the file gives without the mistyped value.
        const QString key = QString::fromUtf8(c.ignored);
        const QString top = key.section(u'.', 0, 0);
        if (key.contains(u'.')) {
            QJsonObject nested = object.value(top).toObject();
            nested.remove(key.section(u'.', 1));
            object.insert(top, nested);
        } else {
            object.remove(top);
        }
        EXPECT_EQ(s.toJson(), Settings::fromJson(object).toJson());
    }
}

TEST(SettingsJson, EveryMistypedKeyIsNamed) {
    QStringList ignored;
    const Settings s = Settings::fromJson(
        objectOf(R"({"bubbleSeconds": "long", "enabled": "no", "savings": {"clickSeconds": [], "handSeconds": {}},
                     "cooldownSeconds": 12})"),
        &ignored);
    EXPECT_EQ(ignored, (QStringList{QStringLiteral("bubbleSeconds"), QStringLiteral("enabled"),
                                    QStringLiteral("savings.clickSeconds"), QStringLiteral("savings.handSeconds")}));
    EXPECT_EQ(s.bubbleSeconds, Settings().bubbleSeconds);
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.savings, SavingsSettings());
    EXPECT_EQ(s.cooldownSeconds, 12);
}

TEST(SettingsJson, RoundTripThroughTheWrittenForm) {
    Settings s;
    s.cooldownSeconds = 12.5;
    s.bubbleSeconds = 4;
    s.graduateAfter = std::numeric_limits<qint64>::max();
    s.menuSearchHints = false;
    s.labelHints = false;
    s.disabledPacks = {QStringLiteral("browser-vimium.json"), QStringLiteral("figma.json")};
    s.teachShortcut = QStringLiteral("⌃⌥⌘Y");
    s.focusHints = false;
    s.neruHints = false;
    s.neruAfterRepeats = -4;
    s.textFieldHints = false;
    s.bubbleFollowsCursor = false;
    s.worthItAfter = 9;
    s.worthItDays = std::numeric_limits<qint64>::min();
    s.alwaysWorthIt = {QStringLiteral("⌘K")};
    s.debugLog = true;
    s.acceptSyntheticClicks = true;
    s.mode = QStringLiteral("strict");
    s.enabled = false;
    s.modeShortcut = QStringLiteral("⌥M");
    s.savings.handSeconds = 0.25;
    s.onboarded = true;

    const auto reread = Json::parseObject(Json::write(s.toJson()));
    ASSERT_TRUE(reread.has_value());
    QStringList ignored;
    const Settings back = Settings::fromJson(*reread, &ignored);
    EXPECT_TRUE(ignored.isEmpty());
    EXPECT_EQ(back.toJson(), s.toJson());
    EXPECT_EQ(back.graduateAfter, std::numeric_limits<qint64>::max());
    EXPECT_EQ(back.worthItDays, std::numeric_limits<qint64>::min());
    EXPECT_EQ(back.disabledPacks, s.disabledPacks);
    EXPECT_EQ(back.savings.handSeconds, 0.25);
}

TEST(SettingsJson, NonFiniteValuesAreNeverWritten) {
    Settings s;
    s.cooldownSeconds = std::numeric_limits<double>::infinity();
    s.bubbleSeconds = std::numeric_limits<double>::quiet_NaN();
    s.savings.pointSeconds = -std::numeric_limits<double>::infinity();
    // The written file must stay readable.
    const auto reread = Json::parseObject(Json::write(s.toJson()));
    ASSERT_TRUE(reread.has_value());
    QStringList ignored;
    const Settings back = Settings::fromJson(*reread, &ignored);
    EXPECT_TRUE(ignored.isEmpty());
    EXPECT_TRUE(std::isfinite(back.cooldownSeconds));
    EXPECT_TRUE(std::isfinite(back.bubbleSeconds));
    EXPECT_TRUE(std::isfinite(back.savings.pointSeconds));
}

TEST(DayKey, LocalDateAndDayArithmetic) {
    const QDateTime noon(QDate(2026, 3, 7), QTime(12, 0));
    EXPECT_EQ(DayKey::of(noon), QStringLiteral("2026-03-07"));
    EXPECT_EQ(DayKey::of(QDateTime(QDate(2026, 3, 7), QTime(0, 0))), QStringLiteral("2026-03-07"));
    EXPECT_EQ(DayKey::of(QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59))), QStringLiteral("2026-03-07"));
    EXPECT_EQ(DayKey::of(QDateTime(QDate(1, 1, 1), QTime(12, 0))), QStringLiteral("0001-01-01"));

    struct Case {
        qint64 days;
        const char* want;
    };
    for (const Case& c : std::vector<Case>{{0, "2026-03-07"},
                                           {-6, "2026-03-01"},
                                           {-7, "2026-02-28"},
                                           {1, "2026-03-08"},
                                           {366, "2027-03-08"},
                                           {-730, "2024-03-07"}}) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(DayKey::of(DayKey::addDays(noon, c.days)).toStdString(), c.want);
    }
}

TEST(DayKey, HostileOffsetsStayValidAndOrdered) {
    const QDateTime noon(QDate(2026, 3, 7), QTime(12, 0));
    const QDateTime farBack = DayKey::addDays(noon, std::numeric_limits<qint64>::min());
    const QDateTime farAhead = DayKey::addDays(noon, std::numeric_limits<qint64>::max());
    ASSERT_TRUE(farBack.isValid());
    ASSERT_TRUE(farAhead.isValid());
    EXPECT_LT(farBack, noon);
    EXPECT_GT(farAhead, noon);
    // An invalid moment stays as it is.
    EXPECT_FALSE(DayKey::addDays(QDateTime(), 3).isValid());
}

}  // namespace
}  // namespace tipwell
