// Crediting pressed shortcuts, the day roll and the saving of the counters,
// on virtual time.

#include "app/ClickDecisionFixture.h"
#include "app/LogCapture.h"
#include "model/Json.h"

#include <QFileInfo>

namespace tipwell::testing {
namespace {

const QJsonObject strict{{QStringLiteral("mode"), QStringLiteral("strict")}};

class CounterSavingTest : public ClickDecisionFixture {
protected:
    bool written(const QString& name) const { return QFileInfo::exists(base + QStringLiteral("/State/") + name); }
    void forget(const QString& name) const { QFile::remove(base + QStringLiteral("/State/") + name); }
    std::optional<QJsonObject> stateFile(const QString& name) const {
        QFile file(base + QStringLiteral("/State/") + name);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return Json::parseObject(file.readAll());
    }

    const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
};

TEST_F(CounterSavingTest, APressCreditsEveryHintShownWithItAndRecordsTheSavingOnce) {
    start(strict);
    const Hint rule = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save file"), QStringLiteral("rule|save"));
    click(save);
    click(rule);
    const double before = state->savings().totalSeconds;

    counters->shortcutUsed(*save.shortcut);
    EXPECT_EQ(counters->stats().used.value(save.key), 1);
    EXPECT_EQ(counters->stats().used.value(rule.key), 1);
    EXPECT_EQ(counters->savings().shortcuts.value(QStringLiteral("⌃S")).uses, 1);
    EXPECT_GT(state->savings().totalSeconds, before);
}

TEST_F(CounterSavingTest, GraduationAfterTheSetNumberOfPresses) {
    start({{QStringLiteral("graduateAfter"), 5}});
    click(save);
    for (int i = 0; i < 4; ++i) counters->shortcutUsed(*save.shortcut);
    EXPECT_EQ(state->learnedCount(), 0);
    counters->shortcutUsed(*save.shortcut);
    EXPECT_EQ(state->learnedCount(), 1);
}

TEST_F(CounterSavingTest, TheFirstUpdateAfterMidnightStartsANewDay) {
    start({{QStringLiteral("worthItDays"), 7}, {QStringLiteral("mode"), QStringLiteral("strict")}});
    const Hint find = makeHint(QStringLiteral("⌘ K"), QStringLiteral("Find"), QStringLiteral("rule|find"), 2, 7);
    click(find);  // 2026-03-02, 09:00
    EXPECT_EQ(state->shownToday(), 1);

    os.time.advance(15 * 3600 + 1);  // 2026-03-03, 00:00:01
    EXPECT_EQ(state->shownToday(), 1) << "the roll is lazy";
    counters->refreshCounters();
    EXPECT_EQ(state->shownToday(), 0);
    EXPECT_EQ(counters->stats().day, QStringLiteral("2026-03-03"));

    // With 7 days, today and the six days before remain.
    os.time.advance(5 * 86400);  // 2026-03-08
    counters->refreshCounters();
    EXPECT_TRUE(counters->stats().clicks.value(find.key).contains(QStringLiteral("2026-03-02")));
    os.time.advance(86400);  // 2026-03-09
    counters->refreshCounters();
    EXPECT_FALSE(counters->stats().clicks.contains(find.key));
}

TEST_F(CounterSavingTest, TenHintsInOneSecondAreWrittenOnceTwoSecondsLater) {
    start(strict);
    for (int i = 0; i < 10; ++i) {
        click(makeHint(QStringLiteral("⌘ %1").arg(i), QStringLiteral("Item"), QStringLiteral("k%1").arg(i)));
        os.time.advance(0.1);
    }
    os.time.advance(1.8);  // 1.9 s after the last
    EXPECT_FALSE(written(QStringLiteral("stats.json")));
    os.time.advance(0.1);
    ASSERT_TRUE(written(QStringLiteral("stats.json")));
    ASSERT_TRUE(written(QStringLiteral("savings.json")));
    EXPECT_EQ(stateFile(QStringLiteral("stats.json"))->value(QStringLiteral("shownToday")).toInt(), 10);
    forget(QStringLiteral("stats.json"));
    os.time.advance(60);
    EXPECT_FALSE(written(QStringLiteral("stats.json"))) << "written once";
}

TEST_F(CounterSavingTest, SteadyActivityIsWrittenWithinThirtySeconds) {
    start(strict);
    for (int i = 0; i < 40; ++i) {
        click(makeHint(QStringLiteral("⌘ %1").arg(i % 10), QStringLiteral("Item"), QStringLiteral("k%1").arg(i)));
        if (i == 29) {
            EXPECT_FALSE(written(QStringLiteral("stats.json"))) << "29 s after the first change";
        }
        os.time.advance(1.0);
        if (i == 29) {
            ASSERT_TRUE(written(QStringLiteral("stats.json"))) << "30 s after the first change";
            EXPECT_EQ(stateFile(QStringLiteral("stats.json"))->value(QStringLiteral("shownToday")).toInt(), 30);
        }
    }
}

TEST_F(CounterSavingTest, SavingNowWritesAtOnceAndCancelsThePendingWrite) {
    start(strict);
    click(save);
    os.time.advance(1);
    counters->saveNow();
    EXPECT_TRUE(written(QStringLiteral("stats.json")));
    EXPECT_TRUE(written(QStringLiteral("savings.json")));
    forget(QStringLiteral("stats.json"));
    os.time.advance(5);
    EXPECT_FALSE(written(QStringLiteral("stats.json")));
}

TEST_F(CounterSavingTest, AFailingWriteLogsOnceAndAgainOnlyAfterItRecovered) {
    start(strict);
    LogCapture log;
    const QString blocker = base + QStringLiteral("/State/stats.json");
    ASSERT_TRUE(QDir().mkpath(blocker));  // a folder where the file goes
    for (int i = 0; i < 3; ++i) {
        click(makeHint(QStringLiteral("⌘ %1").arg(i), QStringLiteral("Item"), QStringLiteral("k%1").arg(i)));
        os.time.advance(3);
    }
    EXPECT_EQ(log.lines.size(), 1) << log.lines.join(u'\n').toStdString();
    EXPECT_TRUE(log.lines.value(0).contains(QStringLiteral("stats.json"))) << log.lines.value(0).toStdString();

    ASSERT_TRUE(QDir(blocker).removeRecursively());
    counters->saveNow();
    EXPECT_TRUE(QFileInfo(blocker).isFile()) << "the counters were kept and written";
    ASSERT_TRUE(QFile::remove(blocker) && QDir().mkpath(blocker));
    counters->saveNow();
    EXPECT_EQ(log.lines.size(), 2);
}

}  // namespace
}  // namespace tipwell::testing
