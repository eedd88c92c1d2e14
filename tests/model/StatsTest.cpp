#include "model/HintKeys.h"
#include "model/Json.h"
#include "model/Settings.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <limits>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

using DayCounts = QMap<QString, qint64>;
constexpr qint64 maxCount = std::numeric_limits<qint64>::max();

// Noon local time, so the day key does not depend on the time zone.
QDateTime noonOn(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(12, 0)); }

TEST(StatsClicks, RecordClickWindow) {
    struct Case {
        const char* name;
        DayCounts before;  // clicks of "k"
        QDateTime today;
        qint64 days;
        qint64 want;
        qint64 wantToday;  // today's count afterwards
    };
    const QDateTime mar10 = noonOn(2026, 3, 10);
    const std::vector<Case> cases = {
        {"first click on an empty value", {}, mar10, 7, 1, 1},
        {"second click the same day", {{"2026-03-10", 1}}, mar10, 7, 2, 2},
        {"days 1 counts only today", {{"2026-03-09", 5}, {"2026-03-10", 1}}, mar10, 1, 2, 2},
        {"six days ago is inside a window of 7", {{"2026-03-04", 1}}, mar10, 7, 2, 1},
        {"seven days ago is outside a window of 7", {{"2026-03-03", 1}}, mar10, 7, 1, 1},
        {"counts of several days add up", {{"2026-03-05", 2}, {"2026-03-08", 3}, {"2026-03-01", 9}}, mar10, 7, 6,
         1},
        {"days 0 is clamped to 1", {{"2026-03-09", 5}}, mar10, 0, 1, 1},
        {"negative days are clamped to 1", {{"2026-03-09", 5}}, mar10, -3, 1, 1},
        {"the lowest day count is clamped to 1", {{"2026-03-09", 5}}, mar10, std::numeric_limits<qint64>::min(), 1,
         1},
        {"a huge window holds all history", {{"0001-01-01", 4}, {"2020-01-01", 1}}, mar10, maxCount, 6, 1},
        {"the window crosses a month end", {{"2026-02-23", 1}, {"2026-02-22", 7}}, noonOn(2026, 3, 1), 7, 2, 1},
        {"the window crosses a year end", {{"2025-12-31", 2}, {"2025-12-25", 7}}, noonOn(2026, 1, 1), 7, 3, 1},
        {"a leap day counts", {{"2024-02-29", 1}, {"2024-02-23", 7}}, noonOn(2024, 3, 1), 7, 2, 1},
        {"later days are not earlier than the cutoff", {{"2026-03-12", 4}}, mar10, 7, 5, 1},
        {"today's count saturates", {{"2026-03-10", maxCount}}, mar10, 7, maxCount, maxCount},
        {"the sum saturates", {{"2026-03-09", maxCount}, {"2026-03-08", maxCount}}, mar10, 7, maxCount, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stats stats;
        if (!c.before.isEmpty()) stats.clicks.insert(QStringLiteral("k"), c.before);
        stats.clicks.insert(QStringLiteral("other"), DayCounts{{DayKey::of(c.today), 100}});
        EXPECT_EQ(stats.recordClick(QStringLiteral("k"), c.today, c.days), c.want);
        EXPECT_EQ(stats.clicks.value(QStringLiteral("k")).value(DayKey::of(c.today)), c.wantToday);
        // Other keys are neither counted nor changed.
        EXPECT_EQ(stats.clicks.value(QStringLiteral("other")).value(DayKey::of(c.today)), 100);
    }
}

TEST(StatsClicks, RecordClickKeepsOlderDays) {
    Stats stats;
    stats.clicks[QStringLiteral("k")] = {{"2026-01-01", 3}};
    EXPECT_EQ(stats.recordClick(QStringLiteral("k"), noonOn(2026, 3, 10), 7), 1);
    // Counting is not pruning: the old day stays until the day roll.
    EXPECT_EQ(stats.clicks.value(QStringLiteral("k")).value(QStringLiteral("2026-01-01")), 3);
}

TEST(StatsClicks, PruneClicks) {
    struct Case {
        const char* name;
        QMap<QString, DayCounts> before;
        qint64 keepDays;
        QMap<QString, DayCounts> want;
    };
    const QDateTime today = noonOn(2026, 3, 10);
    const std::vector<Case> cases = {
        {"keepDays 0 behaves as 1: only today stays",
         {{"a", {{"2026-03-10", 2}, {"2026-03-09", 1}}}},
         0,
         {{"a", {{"2026-03-10", 2}}}}},
        {"negative keepDays behaves as 1",
         {{"a", {{"2026-03-10", 2}, {"2026-03-09", 1}}}},
         std::numeric_limits<qint64>::min(),
         {{"a", {{"2026-03-10", 2}}}}},
        {"six days ago stays, seven days ago goes",
         {{"a", {{"2026-03-04", 1}, {"2026-03-03", 1}}}},
         7,
         {{"a", {{"2026-03-04", 1}}}}},
        {"a key whose days are all older disappears",
         {{"a", {{"2026-02-01", 1}}}, {"b", {{"2026-03-10", 1}}}},
         7,
         {{"b", {{"2026-03-10", 1}}}}},
        {"later days stay", {{"a", {{"2026-03-11", 1}}}}, 1, {{"a", {{"2026-03-11", 1}}}}},
        {"a huge window keeps everything",
         {{"a", {{"0001-01-01", 1}, {"2026-03-10", 1}}}},
         maxCount,
         {{"a", {{"0001-01-01", 1}, {"2026-03-10", 1}}}}},
        {"nothing to prune", {}, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stats stats;
        stats.clicks = c.before;
        stats.pruneClicks(today, c.keepDays);
        EXPECT_EQ(stats.clicks, c.want);
    }
}

TEST(StatsClicks, PruneKeyTouchesOnlyThatKey) {
    Stats stats;
    stats.clicks = {{"a", {{"2026-03-01", 1}, {"2026-03-09", 2}}}, {"b", {{"2026-03-01", 1}}}};
    stats.pruneKey(QStringLiteral("a"), QStringLiteral("2026-03-04"));
    EXPECT_EQ(stats.clicks, (QMap<QString, DayCounts>{{"a", {{"2026-03-09", 2}}}, {"b", {{"2026-03-01", 1}}}}));
    stats.pruneKey(QStringLiteral("b"), QStringLiteral("2026-03-04"));
    EXPECT_FALSE(stats.clicks.contains(QStringLiteral("b")));
    stats.pruneKey(QStringLiteral("missing"), QStringLiteral("2026-03-04"));
    EXPECT_EQ(stats.clicks.size(), 1);
}

TEST(HintKeys, OnlyKeysPastTheLimitTakeTheirBoundedForm) {
    const QString atLimit = QString(HintKeys::maxLength, u'a');
    const QString pastLimit = atLimit + u'b';
    EXPECT_EQ(HintKeys::bounded(QStringLiteral("rule|Editor|⌘ S|Save")), QStringLiteral("rule|Editor|⌘ S|Save"));
    EXPECT_EQ(HintKeys::bounded(atLimit), atLimit);

    const QString bounded = HintKeys::bounded(pastLimit);
    EXPECT_LE(bounded.size(), HintKeys::maxLength);
    EXPECT_TRUE(bounded.startsWith(QString(150, u'a')));
    EXPECT_EQ(HintKeys::bounded(bounded), bounded) << "a bounded key stays as it is";
    EXPECT_EQ(HintKeys::bounded(pastLimit), bounded) << "the same key, the same form";
    // Keys that differ only past the cut stay apart.
    EXPECT_NE(HintKeys::bounded(atLimit + u'c'), bounded);

    // A character outside the BMP across the cut is never halved.
    QString emoji;
    for (int i = 0; i < 800; ++i) emoji += QStringLiteral("😀");
    const QString cut = HintKeys::bounded(QStringLiteral("r") + emoji);
    EXPECT_EQ(cut.toUcs4().count(0xFFFD), 0);
    EXPECT_FALSE(cut.at(cut.indexOf(QStringLiteral("…#")) - 1).isHighSurrogate());
}

TEST(StatsJson, CountsUnderALongKeyAreReadUnderItsBoundedForm) {
    const QString longKey = QStringLiteral("rule|Editor|⌘ S|") + QString(4000, u'x');
    const QString bounded = HintKeys::bounded(longKey);
    Stats written;
    written.shown = {{longKey, 3}, {bounded, maxCount}, {QStringLiteral("menu|Save"), 1}};
    written.used = {{longKey, 2}};
    written.muted = {longKey, QStringLiteral("menu|Quit")};
    written.shortcuts.insert(longKey, *Shortcut::parse(QStringLiteral("⌘ S")));
    written.clicks = {{longKey, DayCounts{{QStringLiteral("2026-03-04"), 1}}},
                      {bounded, DayCounts{{QStringLiteral("2026-03-04"), 2}, {QStringLiteral("2026-03-05"), 1}}}};
    const auto read = Stats::fromJson(written.toJson());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->shown, (DayCounts{{bounded, maxCount}, {QStringLiteral("menu|Save"), 1}})) << "added, saturating";
    EXPECT_EQ(read->used, (DayCounts{{bounded, 2}}));
    EXPECT_EQ(read->muted, (QSet<QString>{bounded, QStringLiteral("menu|Quit")}));
    EXPECT_EQ(read->shortcuts.keys(), QList<QString>{bounded});
    EXPECT_EQ(read->clicks.value(bounded),
              (DayCounts{{QStringLiteral("2026-03-04"), 3}, {QStringLiteral("2026-03-05"), 1}}));
    EXPECT_EQ(read->clicks.size(), 1);
}

TEST(StatsJson, EncodingWritesAll7Keys) {
    const QJsonObject empty = Stats().toJson();
    EXPECT_EQ(empty.size(), 7);
    for (const char* key : {"shown", "used", "muted", "shortcuts", "day", "shownToday", "clicks"})
        EXPECT_TRUE(empty.contains(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(empty.value("muted").isArray());
    EXPECT_EQ(empty.value("day").toString(), QString());
    EXPECT_EQ(empty.value("shownToday").toInteger(), 0);
}

TEST(StatsJson, RoundTripThroughTheWrittenForm) {
    Stats s;
    s.shown = {{"rule|a", 3}, {"menu|b", maxCount}};
    s.used = {{"rule|a", 1}};
    s.muted = {QStringLiteral("rule|z"), QStringLiteral("menu|b")};
    s.shortcuts = {{"rule|a", Shortcut{Modifiers::command() | Modifiers::shift(), QStringLiteral("T")}}};
    s.day = QStringLiteral("2026-03-10");
    s.shownToday = 4;
    s.clicks = {{"rule|a", {{"2026-03-09", 1}, {"2026-03-10", 2}}}};

    const QJsonObject written = s.toJson();
    // The set is written as a sorted list.
    EXPECT_EQ(written.value("muted").toArray(), QJsonArray({"menu|b", "rule|z"}));

    const auto reread = Json::parseObject(Json::write(written));
    ASSERT_TRUE(reread.has_value());
    const auto back = Stats::fromJson(*reread);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->shown, s.shown);
    EXPECT_EQ(back->used, s.used);
    EXPECT_EQ(back->muted, s.muted);
    EXPECT_EQ(back->shortcuts, s.shortcuts);
    EXPECT_EQ(back->day, s.day);
    EXPECT_EQ(back->shownToday, s.shownToday);
    EXPECT_EQ(back->clicks, s.clicks);
}

TEST(StatsJson, MissingAndNullKeysTakeEmptyValues) {
    for (const char* json : {"{}", R"({"shown": {"rule|a": 2}, "day": "2026-03-10"})",
                             R"({"clicks": null, "muted": null, "shortcuts": null, "shownToday": null, "x": 1})"}) {
        SCOPED_TRACE(json);
        const auto s = Stats::fromJson(objectOf(json));
        ASSERT_TRUE(s.has_value());
        EXPECT_TRUE(s->clicks.isEmpty());
        EXPECT_TRUE(s->muted.isEmpty());
        EXPECT_TRUE(s->shortcuts.isEmpty());
        EXPECT_EQ(s->shownToday, 0);
    }
    const auto partial = Stats::fromJson(objectOf(R"({"shown": {"rule|a": 2}, "day": "2026-03-10"})"));
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->shown.value(QStringLiteral("rule|a")), 2);
    EXPECT_EQ(partial->day, QStringLiteral("2026-03-10"));
}

// Counts of the right type but out of range: never below 0, and beyond the
// largest integer the largest.
TEST(StatsJson, CountsAreClampedToWhatTheCountersHold) {
    struct Case {
        const char* json;
        qint64 want;
    };
    const std::vector<Case> cases = {
        {"-3", 0},
        {"-9223372036854775808", 0},
        {"-1e300", 0},
        {"0", 0},
        {"42", 42},
        {"9223372036854775807", maxCount},
        {"9223372036854775808", maxCount},
        {"1e300", maxCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string json = std::string(R"({"shown": {"k": )") + c.json + R"(}, "used": {"k": )" + c.json +
                                 R"(}, "shownToday": )" + c.json + R"(, "clicks": {"k": {"2026-03-10": )" + c.json +
                                 "}}}";
        const auto s = Stats::fromJson(objectOf(json.c_str()));
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->shown.value(QStringLiteral("k")), c.want);
        EXPECT_EQ(s->used.value(QStringLiteral("k")), c.want);
        EXPECT_EQ(s->shownToday, c.want);
        EXPECT_EQ(s->clicks.value(QStringLiteral("k")).value(QStringLiteral("2026-03-10")), c.want);
    }
}

TEST(StatsJson, WrongTypeFailsTheDocument) {
    const std::vector<const char*> cases = {
        R"({"muted": "rule|a"})",
        R"({"muted": [1]})",
        R"({"shown": []})",
        R"({"shown": {"rule|a": "2"}})",
        R"({"used": {"rule|a": 1.5}})",
        R"({"used": {"rule|a": null}})",
        R"({"shortcuts": {"rule|a": "⌘T"}})",
        R"({"shortcuts": {"rule|a": {"modifiers": 8}}})",
        R"({"day": 20260310})",
        R"({"shownToday": "4"})",
        R"({"shownToday": 1.5})",
        R"({"shown": {"rule|a": -0.5}})",
        R"({"clicks": {"rule|a": 3}})",
        R"({"clicks": {"rule|a": {"2026-03-10": true}}})",
        R"({"clicks": {"rule|a": null}})",
        R"({"clicks": []})",
    };
    expectObjectFailures(cases, &Stats::fromJson);
}

}  // namespace
}  // namespace tipwell
