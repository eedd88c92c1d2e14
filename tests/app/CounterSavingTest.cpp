// Crediting pressed shortcuts, the day roll and the saving of the counters,
// on virtual time.

#include "CoreFixture.h"

#include "app/GlobalHotKey.h"
#include "engine/EventTap.h"

#include <QFileInfo>

namespace tipwell::testing {
namespace {

using fake::FakePlatform;

const QJsonObject strict{{QStringLiteral("mode"), QStringLiteral("strict")}};

class CoreCrediting : public CoreFixture {
protected:
    bool written(const QString& name) const { return QFileInfo::exists(base + QStringLiteral("/State/") + name); }
    void forget(const QString& name) const { QFile::remove(base + QStringLiteral("/State/") + name); }

    const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
};

TEST_F(CoreCrediting, APressCreditsEveryHintShownWithItAndRecordsTheSavingOnce) {
    start(strict);
    const Hint rule = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save file"), QStringLiteral("rule|save"));
    click(save);
    click(rule);
    const double before = core->state().savings().totalSeconds;

    core->shortcutUsed(*save.shortcut);
    EXPECT_EQ(core->stats().used.value(save.key), 1);
    EXPECT_EQ(core->stats().used.value(rule.key), 1);
    EXPECT_EQ(core->savings().shortcuts.value(QStringLiteral("⌃S")).uses, 1);
    EXPECT_GT(core->state().savings().totalSeconds, before);
}

TEST_F(CoreCrediting, GraduationAfterTheSetNumberOfPresses) {
    start({{QStringLiteral("graduateAfter"), 5}});
    click(save);
    for (int i = 0; i < 4; ++i) core->shortcutUsed(*save.shortcut);
    EXPECT_EQ(core->state().learnedCount(), 0);
    core->shortcutUsed(*save.shortcut);
    EXPECT_EQ(core->state().learnedCount(), 1);
}

TEST_F(CoreCrediting, UnknownShortcutsAndTheProgramsOwnHotKeysCreditNothing) {
    start(strict);
    const Hint modeKey = makeHint(QStringLiteral("⌃ ⌥ ⌘ K"), QStringLiteral("Mode"), QStringLiteral("rule|mode"));
    const Hint teachKey = makeHint(QStringLiteral("⌃ ⌥ ⌘ T"), QStringLiteral("Teach"), QStringLiteral("rule|teach"));
    click(modeKey);
    click(teachKey);
    os.time.advance(5);
    forget(QStringLiteral("stats.json"));
    ASSERT_TRUE(core->hotKey().shortcut());
    ASSERT_TRUE(core->teachHotKey().shortcut());

    core->shortcutUsed(*modeKey.shortcut);
    core->shortcutUsed(*teachKey.shortcut);
    core->shortcutUsed(*Shortcut::parse(QStringLiteral("⌘ Q")));
    EXPECT_TRUE(core->stats().used.isEmpty());
    os.time.advance(5);
    EXPECT_FALSE(written(QStringLiteral("stats.json"))) << "nothing changed, nothing saved";
}

TEST_F(CoreCrediting, WithHintsOffAPressCountsButSavesNoTime) {
    start(strict);
    click(save);
    core->setEnabled(false);
    const SavingsSummary before = core->state().savings();
    int announced = 0;
    QObject::connect(&core->state(), &AppState::savingsChanged, [&] { ++announced; });
    core->shortcutUsed(*save.shortcut);
    EXPECT_EQ(core->stats().used.value(save.key), 1);
    EXPECT_TRUE(core->savings().shortcuts.isEmpty());
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(core->state().savings().totalSeconds, before.totalSeconds);
}

// Bare letters: only for the application in front whose pack teaches the
// letter, and never while the user is typing.
TEST_F(CoreCrediting, ABareLetterIsCreditedOnlyWhenNotTyping) {
    fake::FakeApp editor = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    fake::FakeElement window = editor.window(QStringLiteral("Doc"), {0, 0, 800, 600});
    fake::FakeElement nextButton = window.button(QStringLiteral("Next"), QRectF(10, 40, 60, 30));
    fake::FakeElement field = window.textField(QRectF(10, 80, 200, 30));
    QDir().mkpath(base + QStringLiteral("/Packs"));
    QFile pack(base + QStringLiteral("/Packs/editor.json"));
    ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
    pack.write(R"({"name": "Editor", "apps": ["com.example.Editor"],
                  "rules": [{"title": "Next", "keys": "N", "text": "Next"}]})");
    pack.close();
    os.workspace.activate(100);
    os.keyboard.select(QStringLiteral("us"));
    start({{QStringLiteral("worthItAfter"), 1}});
    EXPECT_EQ(core->bareLetters().value(QStringLiteral("com.example.Editor")), QSet<QString>{QStringLiteral("N")});
    EXPECT_EQ(core->tap().letters(), QSet<QString>{QStringLiteral("N")});

    Hint next = makeHint(QStringLiteral("N"), QStringLiteral("Next"), QStringLiteral("rule|Editor|N|Next"));
    next.shortcut = Shortcut{Modifiers(), QStringLiteral("N")};
    core->handle(next, button(QStringLiteral("Next")), MouseAction::click, QPointF(20, 50), true);
    ASSERT_EQ(core->stats().shortcuts.value(next.key), *next.shortcut);

    struct Case {
        fake::FakeElement focus;
        qint64 used;
    };
    for (const Case& c : {Case{field, 0}, Case{nextButton, 1}}) {
        os.ax.setFocus(c.focus);
        os.tap.deliver(FakePlatform::key(45)  /* N */);
        os.time.runUntilIdle();
        EXPECT_EQ(core->stats().used.value(next.key), c.used);
    }

    // Another application in front: its letters, none here.
    os.app(200, QStringLiteral("com.example.Other"), QStringLiteral("Other"));
    os.workspace.activate(200);
    EXPECT_TRUE(core->tap().letters().isEmpty());

    // A window that names no application (the desktop, a window without a
    // process) leaves none of the editor's letters behind.
    os.workspace.activate(100);
    ASSERT_EQ(core->tap().letters(), QSet<QString>{QStringLiteral("N")});
    os.workspace.activate(std::nullopt);
    EXPECT_TRUE(core->tap().letters().isEmpty());
}

TEST_F(CoreCrediting, TheFirstUpdateAfterMidnightStartsANewDay) {
    start({{QStringLiteral("worthItDays"), 7}, {QStringLiteral("mode"), QStringLiteral("strict")}});
    const Hint find = makeHint(QStringLiteral("⌘ K"), QStringLiteral("Find"), QStringLiteral("rule|find"), 2, 7);
    click(find);  // 2026-03-02, 09:00
    EXPECT_EQ(core->state().shownToday(), 1);

    os.time.advance(15 * 3600 + 1);  // 2026-03-03, 00:00:01
    EXPECT_EQ(core->state().shownToday(), 1) << "the roll is lazy";
    core->refreshCounters();
    EXPECT_EQ(core->state().shownToday(), 0);
    EXPECT_EQ(core->stats().day, QStringLiteral("2026-03-03"));

    // With 7 days, today and the six days before remain.
    os.time.advance(5 * 86400);  // 2026-03-08
    core->refreshCounters();
    EXPECT_TRUE(core->stats().clicks.value(find.key).contains(QStringLiteral("2026-03-02")));
    os.time.advance(86400);  // 2026-03-09
    core->refreshCounters();
    EXPECT_FALSE(core->stats().clicks.contains(find.key));
}

TEST_F(CoreCrediting, TenHintsInOneSecondAreWrittenOnceTwoSecondsLater) {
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

TEST_F(CoreCrediting, SteadyActivityIsWrittenWithinThirtySeconds) {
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

TEST_F(CoreCrediting, SavingNowWritesAtOnceAndCancelsThePendingWrite) {
    start(strict);
    click(save);
    os.time.advance(1);
    core->saveNow();
    EXPECT_TRUE(written(QStringLiteral("stats.json")));
    EXPECT_TRUE(written(QStringLiteral("savings.json")));
    forget(QStringLiteral("stats.json"));
    os.time.advance(5);
    EXPECT_FALSE(written(QStringLiteral("stats.json")));
}

TEST_F(CoreCrediting, AFailingWriteLogsOnceAndAgainOnlyAfterItRecovered) {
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
    core->saveNow();
    EXPECT_TRUE(QFileInfo(blocker).isFile()) << "the counters were kept and written";
    ASSERT_TRUE(QFile::remove(blocker) && QDir().mkpath(blocker));
    core->saveNow();
    EXPECT_EQ(log.lines.size(), 2);
}

}  // namespace
}  // namespace tipwell::testing
