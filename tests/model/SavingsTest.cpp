#include "model/Json.h"
#include "model/Savings.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

constexpr qint64 maxCount = std::numeric_limits<qint64>::max();
constexpr double maxSeconds = std::numeric_limits<double>::max();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

const QDate todayDate(2026, 5, 20);
// Noon local time, so the day keys do not depend on the time zone.
const QDateTime today(todayDate, QTime(12, 0));

// The day key `back` days before today (negative: after).
QString dayBack(qint64 back) { return todayDate.addDays(-back).toString(QStringLiteral("yyyy-MM-dd")); }

using Day = Savings::Day;
using Total = Savings::Total;

TEST(SavingsRecord, RecordPress) {
    struct Case {
        const char* name;
        SavingsSettings settings;
        Day dayBefore;
        Total totalBefore;
        Day wantDay;
        Total wantTotal;
    };
    const SavingsSettings defaults;
    const auto with = [](double point, double click, double hand, double shortcut) {
        return SavingsSettings{point, click, hand, shortcut};
    };
    const std::vector<Case> cases = {
        {"defaults save 1.6 s", defaults, {}, {}, {1, 0, 1.6}, {1, 1.6}},
        {"counts add to what is there", defaults, {2, 5, 3.2}, {2, 3.2}, {3, 5, 4.8}, {3, 4.8}},
        {"a negative difference saves 0 but the press counts", with(1.1, 0.2, 0.8, 3.0), {}, {}, {1, 0, 0}, {1, 0}},
        {"a difference of exactly 0 counts 0", with(0.5, 0, 0, 0.5), {}, {}, {1, 0, 0}, {1, 0}},
        {"not-a-number constants save 0", with(nan, 0.2, 0.8, 0.5), {}, {}, {1, 0, 0}, {1, 0}},
        {"an infinite sum saves 0", with(maxSeconds, maxSeconds, 0, 0), {}, {}, {1, 0, 0}, {1, 0}},
        {"infinite minus infinite saves 0", with(inf, 0, 0, inf), {}, {}, {1, 0, 0}, {1, 0}},
        {"presses and uses saturate", defaults, {maxCount, maxCount, 0}, {maxCount, 0}, {maxCount, maxCount, 1.6},
         {maxCount, 1.6}},
        {"seconds saturate instead of becoming infinite", with(1e308, 0.2, 0.8, 0.5), {0, 0, maxSeconds},
         {0, maxSeconds}, {1, 0, maxSeconds}, {1, maxSeconds}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Savings s;
        s.days.insert(QStringLiteral("2026-05-20"), c.dayBefore);
        s.shortcuts.insert(QStringLiteral("⇧⌘N"), c.totalBefore);
        s.recordPress(QStringLiteral("⇧⌘N"), QStringLiteral("2026-05-20"), c.settings);
        const Day day = s.days.value(QStringLiteral("2026-05-20"));
        const Total total = s.shortcuts.value(QStringLiteral("⇧⌘N"));
        EXPECT_EQ(day.presses, c.wantDay.presses);
        EXPECT_EQ(day.mouseActions, c.wantDay.mouseActions);
        EXPECT_NEAR(day.seconds, c.wantDay.seconds, 1e-9);
        EXPECT_TRUE(std::isfinite(day.seconds));
        EXPECT_EQ(total.uses, c.wantTotal.uses);
        EXPECT_NEAR(total.seconds, c.wantTotal.seconds, 1e-9);
        EXPECT_TRUE(std::isfinite(total.seconds));
        EXPECT_EQ(s.days.size(), 1);
        EXPECT_EQ(s.shortcuts.size(), 1);
    }
}

TEST(SavingsRecord, RecordPressCreatesEntries) {
    Savings s;
    s.recordPress(QStringLiteral("⌘S"), QStringLiteral("2026-05-19"), SavingsSettings{});
    s.recordPress(QStringLiteral("⌘S"), QStringLiteral("2026-05-20"), SavingsSettings{});
    s.recordPress(QStringLiteral("⌘K"), QStringLiteral("2026-05-20"), SavingsSettings{});
    EXPECT_EQ(s.days.value(QStringLiteral("2026-05-19")).presses, 1);
    EXPECT_EQ(s.days.value(QStringLiteral("2026-05-20")).presses, 2);
    EXPECT_NEAR(s.days.value(QStringLiteral("2026-05-20")).seconds, 3.2, 1e-9);
    EXPECT_EQ(s.shortcuts.value(QStringLiteral("⌘S")).uses, 2);
    EXPECT_EQ(s.shortcuts.value(QStringLiteral("⌘K")).uses, 1);
}

TEST(SavingsRecord, RecordMouse) {
    struct Case {
        const char* name;
        std::optional<Day> before;
        Day want;
    };
    const std::vector<Case> cases = {
        {"creates the day with zeros", std::nullopt, {0, 1, 0}},
        {"adds one to what is there", Day{4, 2, 6.4}, {4, 3, 6.4}},
        {"saturates", Day{0, maxCount, 0}, {0, maxCount, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Savings s;
        if (c.before) s.days.insert(QStringLiteral("2026-05-20"), *c.before);
        s.recordMouse(QStringLiteral("2026-05-20"));
        EXPECT_EQ(s.days.value(QStringLiteral("2026-05-20")), c.want);
        EXPECT_TRUE(s.shortcuts.isEmpty());
    }
}

TEST(SavingsSettingsJson, OptionalKeysAndMistypedOnesKeepTheirDefaults) {
    EXPECT_EQ(SavingsSettings::fromJson(objectOf("{}")), SavingsSettings());
    EXPECT_EQ(SavingsSettings::fromJson(objectOf(R"({"clickSeconds": 0.4, "handSeconds": null, "x": 1})")),
              (SavingsSettings{1.1, 0.4, 0.8, 0.5}));

    QStringList ignored;
    const SavingsSettings mistyped = SavingsSettings::fromJson(
        objectOf(R"({"pointSeconds": "1", "shortcutSeconds": [0.5], "clickSeconds": false, "handSeconds": 0.3})"),
        &ignored);
    EXPECT_EQ(mistyped, (SavingsSettings{1.1, 0.2, 0.3, 0.5}));
    EXPECT_EQ(ignored, (QStringList{QStringLiteral("pointSeconds"), QStringLiteral("clickSeconds"),
                                    QStringLiteral("shortcutSeconds")}));

    const QJsonObject written = SavingsSettings{2, 0.3, 0.9, 0.1}.toJson();
    EXPECT_EQ(written.size(), 4);
    EXPECT_EQ(SavingsSettings::fromJson(written), (SavingsSettings{2, 0.3, 0.9, 0.1}));
}

// Constants from a hand-edited file are held to 0 to a minute, so that the
// time a press saves is a finite number of seconds that the totals can add.
TEST(SavingsSettingsJson, ConstantsAreClampedAndTotalsStayTrue) {
    struct Case {
        const char* json;
        SavingsSettings want;
        double savedPerPress;
    };
    const std::vector<Case> cases = {
        {R"({"pointSeconds": 1e308})", {60, 0.2, 0.8, 0.5}, 60.5},
        {R"({"pointSeconds": 1e308, "clickSeconds": 1e308, "handSeconds": 1e308})", {60, 60, 60, 0.5}, 179.5},
        {R"({"pointSeconds": -5, "shortcutSeconds": -1e308})", {0, 0.2, 0.8, 0}, 1.0},
        {R"({"shortcutSeconds": 1e308})", {1.1, 0.2, 0.8, 60}, 0},
        {R"({"handSeconds": 5e-324})", {1.1, 0.2, 5e-324, 0.5}, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        QStringList ignored;
        const SavingsSettings settings = SavingsSettings::fromJson(objectOf(c.json), &ignored);
        EXPECT_TRUE(ignored.isEmpty());
        EXPECT_EQ(settings, c.want);

        Savings savings;
        for (int i = 0; i < 3; ++i) savings.recordPress(QStringLiteral("⌘S"), dayBack(i), settings);
        const SavingsSummary summary(savings, today, settings);
        EXPECT_NEAR(summary.totalSeconds, 3 * c.savedPerPress, 1e-9);
        ASSERT_TRUE(summary.yearSeconds.has_value());
        EXPECT_TRUE(std::isfinite(*summary.yearSeconds));
        EXPECT_EQ(summary.tripsAvoided, 3);
    }
}

TEST(SavingsJson, RoundTripKeepsLargeCounters) {
    Savings s;
    s.days.insert(QStringLiteral("2026-05-19"), Day{maxCount, maxCount - 1, 1.6});
    s.days.insert(QStringLiteral("2026-05-20"), Day{3, 0, 4.8});
    s.days.insert(QStringLiteral("not a date"), Day{1, 1, 0});
    s.shortcuts.insert(QStringLiteral("⇧⌘N"), Total{maxCount, 1e12});
    s.shortcuts.insert(QStringLiteral("⌘/"), Total{0, 0});

    const QByteArray bytes = Json::write(s.toJson());
    // Slashes stay as they are in the written form.
    EXPECT_TRUE(bytes.contains("\"⌘/\""));
    const auto reread = Json::parseObject(bytes);
    ASSERT_TRUE(reread.has_value());
    const auto back = Savings::fromJson(*reread);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->days, s.days);
    EXPECT_EQ(back->shortcuts, s.shortcuts);
}

TEST(SavingsJson, EmptyValueWritesBothKeys) {
    const QJsonObject o = Savings().toJson();
    EXPECT_EQ(o.size(), 2);
    EXPECT_TRUE(o.value("days").isObject());
    EXPECT_TRUE(o.value("shortcuts").isObject());
    const auto back = Savings::fromJson(o);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->days.isEmpty());
    EXPECT_TRUE(back->shortcuts.isEmpty());
}

TEST(SavingsJson, NonFiniteSecondsAreNeverWritten) {
    Savings s;
    s.days.insert(QStringLiteral("2026-05-20"), Day{1, 0, nan});
    s.shortcuts.insert(QStringLiteral("⌘S"), Total{1, inf});
    const auto reread = Json::parseObject(Json::write(s.toJson()));
    ASSERT_TRUE(reread.has_value());
    const auto back = Savings::fromJson(*reread);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(std::isfinite(back->days.value(QStringLiteral("2026-05-20")).seconds));
    EXPECT_TRUE(std::isfinite(back->shortcuts.value(QStringLiteral("⌘S")).seconds));
}

TEST(SavingsJson, UnknownKeysAreIgnored) {
    const auto s = Savings::fromJson(objectOf(R"({"days": {"2026-05-20": {"presses": 1, "mouseActions": 2, "seconds": 1.6,
                                              "extra": "x"}}, "shortcuts": {"⌘S": {"uses": 1, "seconds": 1.6, "y": 0}},
                                              "version": 3})"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->days.value(QStringLiteral("2026-05-20")), (Day{1, 2, 1.6}));
    EXPECT_EQ(s->shortcuts.value(QStringLiteral("⌘S")), (Total{1, 1.6}));
}

TEST(SavingsJson, MissingKeyOrWrongTypeFailsTheWholeFile) {
    const std::vector<const char*> cases = {
        R"({"days": {}})",
        R"({"shortcuts": {}})",
        R"({"days": null, "shortcuts": {}})",
        R"({"days": [], "shortcuts": {}})",
        R"({"days": {"2026-05-20": {"presses": 1, "seconds": 1.6}}, "shortcuts": {}})",
        R"({"days": {"2026-05-20": {"mouseActions": 1, "seconds": 1.6}}, "shortcuts": {}})",
        R"({"days": {"2026-05-20": {"presses": 1, "mouseActions": 0}}, "shortcuts": {}})",
        R"({"days": {"2026-05-20": {"presses": 1.5, "mouseActions": 0, "seconds": 0}}, "shortcuts": {}})",
        R"({"days": {"2026-05-20": {"presses": "1", "mouseActions": 0, "seconds": 0}}, "shortcuts": {}})",
        R"({"days": {"2026-05-20": {"presses": 1, "mouseActions": 0, "seconds": "0"}}, "shortcuts": {}})",
        R"({"days": {"2026-05-20": 5}, "shortcuts": {}})",
        R"({"days": {}, "shortcuts": {"⌘S": {"seconds": 1.6}}})",
        R"({"days": {}, "shortcuts": {"⌘S": {"uses": 1}}})",
        R"({"days": {}, "shortcuts": {"⌘S": {"uses": 1, "seconds": null}}})",
        R"({"days": {}, "shortcuts": {"⌘S": []}})",
    };
    expectObjectFailures(cases, &Savings::fromJson);
}

// Counts and seconds of the right type but out of range are held to what the
// counters can take; a document of the wrong type still fails (above).
TEST(SavingsJson, OutOfRangeValuesAreClamped) {
    struct Case {
        const char* name;
        const char* day;    // the members of one day
        const char* total;  // the members of one shortcut's total
        Day wantDay;
        Total wantTotal;
    };
    const std::vector<Case> cases = {
        {"negative counts read as 0", R"("presses": -4, "mouseActions": -1, "seconds": 2)", R"("uses": -9, "seconds": 1)",
         {0, 0, 2}, {0, 1}},
        {"counts beyond the largest integer saturate",
         R"("presses": 18446744073709551616, "mouseActions": 1e300, "seconds": 0)", R"("uses": 1e19, "seconds": 0)",
         {maxCount, maxCount, 0}, {maxCount, 0}},
        {"the largest negative number reads as 0", R"("presses": -1e300, "mouseActions": 0, "seconds": 0)",
         R"("uses": -9223372036854775808, "seconds": 0)", {0, 0, 0}, {0, 0}},
        {"negative seconds read as 0", R"("presses": 1, "mouseActions": 0, "seconds": -1e308)",
         R"("uses": 1, "seconds": -0.5)", {1, 0, 0}, {1, 0}},
        {"seconds beyond any count's saving are held there", R"("presses": 1, "mouseActions": 0, "seconds": 1e308)",
         R"("uses": 1, "seconds": 1.7976931348623157e308)", {1, 0, Savings::maxSeconds}, {1, Savings::maxSeconds}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = std::string(R"({"days": {"2026-05-20": {)") + c.day +
                                 R"(}}, "shortcuts": {"⌘S": {)" + c.total + "}}}";
        const auto s = Savings::fromJson(objectOf(json.c_str()));
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->days.value(QStringLiteral("2026-05-20")), c.wantDay);
        EXPECT_EQ(s->shortcuts.value(QStringLiteral("⌘S")), c.wantTotal);
    }

    // Totals over many saturated days stay finite and are written back.
    Savings full;
    for (int i = 0; i < 1000; ++i) full.days.insert(dayBack(i), Day{maxCount, maxCount, Savings::maxSeconds});
    const SavingsSummary summary(full, today, SavingsSettings());
    EXPECT_TRUE(std::isfinite(summary.totalSeconds));
    EXPECT_GT(summary.totalSeconds, Savings::maxSeconds);
    const auto reread = Json::parseObject(Json::write(full.toJson()));
    ASSERT_TRUE(reread.has_value());
    const auto back = Savings::fromJson(*reread);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->days, full.days);
}

using Scores = std::vector<std::optional<double>>;

Scores scores(const QList<std::optional<double>>& list) { return Scores(list.cbegin(), list.cend()); }

TEST(SavingsSummary, EmptySavings) {
    const SavingsSettings settings{2, 0.3, 0.9, 0.1};
    const SavingsSummary s(Savings{}, today, settings);
    EXPECT_EQ(s.totalSeconds, 0);
    EXPECT_EQ(s.tripsAvoided, 0);
    EXPECT_TRUE(s.top.isEmpty());
    EXPECT_FALSE(s.yearSeconds.has_value());
    EXPECT_EQ(s.weekNumber, 1);
    EXPECT_FALSE(s.scoreThisWeek.has_value());
    EXPECT_FALSE(s.scoreFirstWeek.has_value());
    EXPECT_TRUE(s.weeklyScores.isEmpty());
    EXPECT_EQ(s.settings, settings);
}

// The first day holds 1 press and 3 mouse actions (score 0.25), today 3 presses
// and 1 mouse action (0.75); when they are the same day only the first counts.
TEST(SavingsSummary, WeeksFromTheFirstDay) {
    struct Case {
        qint64 d;
        qint64 weekNumber;
        std::optional<double> firstWeek;
        Scores weekly;
    };
    const std::nullopt_t n = std::nullopt;
    const std::vector<Case> cases = {
        {0, 1, n, {0.25}},
        {6, 1, n, {0.5}},
        {7, 2, 0.25, {0.25, 0.75}},
        {13, 2, 0.25, {0.25, 0.75}},
        {14, 3, 0.25, {0.25, n, 0.75}},
        {20, 3, 0.25, {0.25, n, 0.75}},
        {48, 7, 0.25, {0.25, n, n, n, n, n, 0.75}},
        {49, 8, 0.25, {0.25, n, n, n, n, n, n, 0.75}},
        {55, 8, 0.25, {0.25, n, n, n, n, n, n, 0.75}},
        {56, 9, 0.25, {n, n, n, n, n, n, n, 0.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Savings savings;
        savings.days.insert(dayBack(c.d), Day{1, 3, 1.6});
        if (c.d > 0) savings.days.insert(dayBack(0), Day{3, 1, 4.8});
        const SavingsSummary s(savings, today, SavingsSettings{});
        EXPECT_EQ(s.weekNumber, c.weekNumber);
        EXPECT_EQ(s.scoreFirstWeek, c.firstWeek);
        EXPECT_EQ(scores(s.weeklyScores), c.weekly);
        ASSERT_FALSE(s.weeklyScores.isEmpty());
        EXPECT_EQ(s.scoreThisWeek, s.weeklyScores.last());
        // Two entries are too few for a projection.
        EXPECT_FALSE(s.yearSeconds.has_value());
    }
}

TEST(SavingsSummary, FirstWeekCoversOffsetsZeroToSix) {
    Savings savings;
    savings.days.insert(dayBack(7), Day{1, 0, 0});   // offset 0
    savings.days.insert(dayBack(1), Day{0, 1, 0});   // offset 6: still week 1
    savings.days.insert(dayBack(0), Day{5, 5, 0});   // offset 7: week 2
    const SavingsSummary s(savings, today, SavingsSettings{});
    EXPECT_EQ(s.scoreFirstWeek, 0.5);
    EXPECT_EQ(s.scoreThisWeek, 0.5);
    EXPECT_EQ(scores(s.weeklyScores), (Scores{0.5, 0.5}));
}

TEST(SavingsSummary, YearProjection) {
    struct Case {
        const char* name;
        std::vector<std::pair<qint64, double>> days;  // days back, seconds
        std::optional<double> want;
    };
    const std::vector<Case> cases = {
        {"fewer than 3 entries: no projection", {{1, 10}, {0, 10}}, std::nullopt},
        {"first day 2 days back: m = 3", {{2, 3}, {1, 3}, {0, 3}}, 9.0 / 3 * 365},
        {"days without an entry still divide", {{4, 2}, {2, 2}, {0, 1}}, 5.0 / 5 * 365},
        {"first day 20 days back: only the last 14 days, divided by 14", {{20, 100}, {13, 7}, {0, 7}},
         14.0 / 14 * 365},
        {"14 days back is outside the window", {{14, 100}, {3, 7}, {0, 7}}, 14.0 / 14 * 365},
        {"three entries all outside the window", {{30, 1}, {25, 1}, {20, 1}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Savings savings;
        for (const auto& [back, seconds] : c.days) savings.days.insert(dayBack(back), Day{1, 0, seconds});
        const SavingsSummary s(savings, today, SavingsSettings{});
        ASSERT_EQ(s.yearSeconds.has_value(), c.want.has_value());
        if (c.want) {
            EXPECT_NEAR(*s.yearSeconds, *c.want, 1e-9);
        }
    }
}

TEST(SavingsSummary, TotalsAndTop) {
    Savings savings;
    savings.days.insert(dayBack(1), Day{2, 1, 3.2});
    savings.days.insert(dayBack(0), Day{4, 0, 6.4});
    savings.shortcuts.insert(QStringLiteral("⌘D"), Total{2, 3.2});
    savings.shortcuts.insert(QStringLiteral("⌘A"), Total{2, 3.2});
    savings.shortcuts.insert(QStringLiteral("⌘Z"), Total{1, 0});
    savings.shortcuts.insert(QStringLiteral("⌘C"), Total{6, 9.6});
    savings.shortcuts.insert(QStringLiteral("⌘E"), Total{1, 1.6});
    savings.shortcuts.insert(QStringLiteral("⌘N"), Total{1, -5});
    const SavingsSummary s(savings, today, SavingsSettings{});
    EXPECT_NEAR(s.totalSeconds, 9.6, 1e-9);
    EXPECT_EQ(s.tripsAvoided, 6);
    // Most first; the tie between ⌘A and ⌘D keeps the map's order.
    const QList<SavingsSummary::Top> want = {{"⌘C", 9.6}, {"⌘A", 3.2}, {"⌘D", 3.2}};
    EXPECT_EQ(s.top, want);
}

TEST(SavingsSummary, ZeroSecondShortcutCountsButIsNotTop) {
    Savings savings;
    const QString day = dayBack(0);
    savings.recordPress(QStringLiteral("⌘J"), day, SavingsSettings{1.1, 0.2, 0.8, 3.0});
    const SavingsSummary s(savings, today, SavingsSettings{});
    EXPECT_EQ(savings.shortcuts.value(QStringLiteral("⌘J")).uses, 1);
    EXPECT_EQ(s.tripsAvoided, 1);
    EXPECT_EQ(s.totalSeconds, 0);
    EXPECT_TRUE(s.top.isEmpty());
    EXPECT_EQ(s.scoreThisWeek, 1.0);
}

TEST(SavingsSummary, FirstDayInTheFutureGivesDayZero) {
    Savings savings;
    savings.days.insert(dayBack(-3), Day{5, 5, 8});
    savings.days.insert(dayBack(-10), Day{1, 0, 1.6});
    const SavingsSummary s(savings, today, SavingsSettings{});
    EXPECT_EQ(s.weekNumber, 1);
    EXPECT_FALSE(s.scoreFirstWeek.has_value());
    // Offset 0 is today, which has no entry.
    EXPECT_FALSE(s.scoreThisWeek.has_value());
    EXPECT_EQ(scores(s.weeklyScores), (Scores{std::nullopt}));
    EXPECT_EQ(s.tripsAvoided, 6);
    EXPECT_NEAR(s.totalSeconds, 9.6, 1e-9);
}

TEST(SavingsSummary, SmallestKeyNotADate) {
    for (const char* first : {"!hand edited", "1999-13-45", "0000-00-00", "1999-02-29"}) {
        SCOPED_TRACE(first);
        Savings savings;
        savings.days.insert(QString::fromLatin1(first), Day{2, 0, 3.2});
        savings.days.insert(dayBack(1), Day{1, 1, 1.6});
        savings.days.insert(dayBack(0), Day{1, 1, 1.6});
        savings.shortcuts.insert(QStringLiteral("⌘S"), Total{4, 6.4});
        const SavingsSummary s(savings, today, SavingsSettings{});
        EXPECT_NEAR(s.totalSeconds, 6.4, 1e-9);
        EXPECT_EQ(s.tripsAvoided, 4);
        EXPECT_EQ(s.top.size(), 1);
        EXPECT_FALSE(s.yearSeconds.has_value());
        EXPECT_EQ(s.weekNumber, 1);
        EXPECT_FALSE(s.scoreThisWeek.has_value());
        EXPECT_FALSE(s.scoreFirstWeek.has_value());
        EXPECT_TRUE(s.weeklyScores.isEmpty());
    }
}

TEST(SavingsSummary, FirstDayFarInThePast) {
    struct Case {
        const char* name;
        QString firstKey;
        QDateTime now;
        qint64 weekNumber;
    };
    const std::vector<Case> cases = {
        {"year 0001", QStringLiteral("0001-01-01"), today, 739755 / 7 + 1},
        {"100000 days back", dayBack(100000), today, 100000 / 7 + 1},
        {"a clock millions of years ahead", QStringLiteral("2026-01-01"),
         QDateTime(QDate(5000000, 1, 1), QTime(12, 0)), QDate(2026, 1, 1).daysTo(QDate(5000000, 1, 1)) / 7 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Savings savings;
        savings.days.insert(c.firstKey, Day{1, 0, 1});
        const QDate nowDate = c.now.date();
        const auto back = [&](qint64 n) { return nowDate.addDays(-n).toString(QStringLiteral("yyyy-MM-dd")); };
        savings.days.insert(back(1), Day{1, 1, 14});
        savings.days.insert(back(0), Day{3, 1, 14});
        QElapsedTimer timer;
        timer.start();
        const SavingsSummary s(savings, c.now, SavingsSettings{});
        // Only the days the figures use are visited, not every day since the first.
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(s.weekNumber, c.weekNumber);
        EXPECT_EQ(s.weeklyScores.size(), 8);
        EXPECT_EQ(s.scoreFirstWeek, 1.0);
        EXPECT_EQ(s.tripsAvoided, 5);
        ASSERT_TRUE(s.yearSeconds.has_value());
        EXPECT_NEAR(*s.yearSeconds, 28.0 / 14 * 365, 1e-9);
        ASSERT_TRUE(s.scoreThisWeek.has_value());
        EXPECT_EQ(s.scoreThisWeek, s.weeklyScores.last());
    }
}

TEST(SavingsSummary, HugeCountersSaturate) {
    Savings savings;
    savings.days.insert(dayBack(2), Day{maxCount, maxCount, maxSeconds});
    savings.days.insert(dayBack(1), Day{maxCount, maxCount, maxSeconds});
    savings.days.insert(dayBack(0), Day{maxCount, 0, maxSeconds});
    const SavingsSummary s(savings, today, SavingsSettings{});
    EXPECT_EQ(s.tripsAvoided, maxCount);
    EXPECT_TRUE(std::isfinite(s.totalSeconds));
    ASSERT_TRUE(s.yearSeconds.has_value());
    EXPECT_TRUE(std::isfinite(*s.yearSeconds));
    ASSERT_TRUE(s.scoreThisWeek.has_value());
    // Both sums saturate at the same limit: the ratio stays fair.
    EXPECT_NEAR(*s.scoreThisWeek, 0.5, 1e-9);
}

TEST(Duration, Text) {
    struct Case {
        double seconds;
        const char* want;
    };
    const std::vector<Case> cases = {
        {0, "0 s"},
        {42.4, "42 s"},
        {59.4, "59 s"},
        {59.5, "60 s"},
        {0.5, "1 s"},
        {60, "1 min"},
        {90, "2 min"},
        {3599, "60 min"},
        {3600, "1.0 h"},
        {5400, "1.5 h"},
        {36000, "10.0 h"},
        // Hostile inputs: no integer conversion, no undefined behaviour.
        {-0.4, "0 s"},
        {-42.5, "-43 s"},
        {-1e20, "-100000000000000000000 s"},
        {nan, "nan h"},
        {inf, "inf h"},
        {-inf, "-inf s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Duration::text(c.seconds).toStdString(), c.want);
    }
    const QString huge = Duration::text(1e300);
    EXPECT_TRUE(huge.endsWith(QStringLiteral(" h")));
    EXPECT_TRUE(huge.startsWith(QStringLiteral("2777")));
    EXPECT_TRUE(Duration::text(maxSeconds).endsWith(QStringLiteral(" h")));
}

}  // namespace
}  // namespace tipwell
