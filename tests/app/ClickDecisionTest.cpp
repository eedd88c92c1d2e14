// The answer to each click report, on virtual time.

#include "app/ClickDecisionFixture.h"

#include <QFile>

namespace tipwell::testing {
namespace {

const QJsonObject debugOn{{QStringLiteral("debugLog"), true}};
// Every hint shows without waiting for repeats.
const QJsonObject noRepeats{{QStringLiteral("debugLog"), true}, {QStringLiteral("worthItAfter"), 1}};

QJsonObject with(QJsonObject base, const QString& key, const QJsonValue& value) {
    base.insert(key, value);
    return base;
}

using ClickDecisionTest = ClickDecisionFixture;

TEST_F(ClickDecisionTest, ShowsAHintAndCountsIt) {
    start(debugOn);
    const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
    click(save);

    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.key, save.key);
    EXPECT_EQ(bubble->shown[0].point, QPointF(100, 100));
    EXPECT_DOUBLE_EQ(bubble->shown[0].seconds, 2.8);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌃ S] Save (shown)"));
    EXPECT_EQ(counters->stats().shown.value(save.key), 1);
    EXPECT_EQ(counters->stats().shortcuts.value(save.key), *save.shortcut);
    EXPECT_EQ(state->shownToday(), 1);
    ASSERT_EQ(state->recent().size(), 1);
    EXPECT_EQ(state->recent().front().key, save.key);
}

// Everyday keys show at the first click in Relaxed mode: the Linux ones. The
// Mac keyboard's ⌘S is another shortcut here and waits like any other.
TEST_F(ClickDecisionTest, RelaxedShowsLinuxEverydayKeysOnTheFirstClick) {
    start(debugOn);
    click(makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save")));
    click(makeHint(QStringLiteral("⌥ ←"), QStringLiteral("Back"), QStringLiteral("rule|Browser|⌥ ←|Back")));
    click(makeHint(QStringLiteral("⌘ S"), QStringLiteral("Save"), QStringLiteral("rule|mac|Save")));
    EXPECT_EQ(verdicts(), (QStringList{"[⌃ S] Save (shown)", "[⌥ ←] Back (shown)",
                                       "[⌘ S] Save (repeat 1/2 in 7d)"}));
    EXPECT_EQ(bubble->shown.size(), 2u);
}

// The repeat filter: clicks needed within a window of days, in both modes.
TEST_F(ClickDecisionTest, RepeatFilterHoldsBackInRelaxedButNotInStrict) {
    struct Case {
        const char* mode;
        QStringList verdicts;
        size_t shown;
    };
    const QList<Case> cases{
        {"relaxed", {"[⌘ K] Find (repeat 1/2 in 7d)", "[⌘ K] Find (shown)"}, 1},
        {"strict", {"[⌘ K] Find (shown, strict)", "[⌘ K] Find (shown, strict)"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QFile::remove(base + QStringLiteral("/State/debug.log"));
        make();
        start(with(debugOn, QStringLiteral("mode"), QString::fromUtf8(c.mode)));
        const Hint find = makeHint(QStringLiteral("⌘ K"), QStringLiteral("Find"),
                                   QStringLiteral("rule|find") + QString::fromUtf8(c.mode), 2, 7);
        click(find);
        click(find);
        EXPECT_EQ(verdicts(), c.verdicts);
        EXPECT_EQ(bubble->shown.size(), c.shown);
        // Counted in both modes.
        EXPECT_EQ(counters->stats().clicks.value(find.key).value(counters->todayKey()), 2);
    }
}

TEST_F(ClickDecisionTest, HintsOffStillCountRepeatsAndLogPausedBeforeOtherTests) {
    start(with(with(debugOn, QStringLiteral("enabled"), false), QStringLiteral("cooldownSeconds"), 300));
    const Hint find = makeHint(QStringLiteral("⌘ K"), QStringLiteral("Find"), QStringLiteral("rule|find"), 2, 7);
    clicks->mute(find.key);
    click(find);
    click(find);
    EXPECT_EQ(verdicts(), (QStringList{"[⌘ K] Find (repeat 1/2 in 7d)", "[⌘ K] Find (paused)"}));
    EXPECT_TRUE(bubble->shown.empty());
    EXPECT_EQ(counters->stats().clicks.value(find.key).value(counters->todayKey()), 2);
}

TEST_F(ClickDecisionTest, MutedHintsAreHeldBackInBothModes) {
    for (const char* mode : {"relaxed", "strict"}) {
        SCOPED_TRACE(mode);
        QFile::remove(base + QStringLiteral("/State/debug.log"));
        make();
        start(with(debugOn, QStringLiteral("mode"), QString::fromUtf8(mode)));
        const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
        click(save);
        ASSERT_EQ(state->recent().size(), 1);
        clicks->mute(save.key);
        EXPECT_TRUE(state->recent().isEmpty());
        EXPECT_EQ(state->mutedCount(), 1);
        click(save);
        const QString suffix = QString::fromUtf8(mode) == QStringLiteral("strict") ? ", strict" : "";
        EXPECT_EQ(lastVerdict(), QStringLiteral("[⌃ S] Save (muted%1)").arg(suffix));
        EXPECT_EQ(bubble->shown.size(), 1u);
        clicks->unmuteAll();
        EXPECT_EQ(state->mutedCount(), 0);
    }
}

TEST_F(ClickDecisionTest, LearnedHintsRestInRelaxedModeOnly) {
    for (const char* mode : {"relaxed", "strict"}) {
        SCOPED_TRACE(mode);
        QFile::remove(base + QStringLiteral("/State/debug.log"));
        make();
        start(with(with(debugOn, QStringLiteral("mode"), QString::fromUtf8(mode)), QStringLiteral("graduateAfter"), 5));
        const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
        click(save);
        for (int i = 0; i < 5; ++i) counters->shortcutUsed(*save.shortcut);
        EXPECT_EQ(state->learnedCount(), 1);
        os.time.advance(1000);  // past the cooldown
        click(save);
        const bool strict = QString::fromUtf8(mode) == QStringLiteral("strict");
        EXPECT_EQ(lastVerdict(), strict ? QStringLiteral("[⌃ S] Save (shown, strict)")
                                        : QStringLiteral("[⌃ S] Save (learned)"));
        EXPECT_EQ(bubble->shown.size(), strict ? 2u : 1u);
    }
}

TEST_F(ClickDecisionTest, CooldownHoldsBackUntilExactlyTheCooldown) {
    start(with(debugOn, QStringLiteral("cooldownSeconds"), 300));
    const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
    click(save);
    os.time.advance(10);
    click(save);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌃ S] Save (cooldown)"));
    os.time.advance(289.5);
    click(save);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌃ S] Save (cooldown)"));
    os.time.advance(0.5);  // exactly 300 s after it was shown
    click(save);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌃ S] Save (shown)"));
    EXPECT_EQ(bubble->shown.size(), 2u);
}

// A plain-key hint waits for the double-click interval (0.4 s offscreen)
// plus 0.05 s from the release.
TEST_F(ClickDecisionTest, PlainKeyHintWaitsForAPossibleDoubleClick) {
    start(noRepeats);
    const Hint next = makeHint(QStringLiteral("J"), QStringLiteral("Next"), QStringLiteral("rule|next"));
    ElementInfo info = button(QStringLiteral("Next"));
    info.clickTime = os.time.now();
    click(next, info);
    os.time.advance(0.4);
    EXPECT_TRUE(bubble->shown.empty());
    os.time.advance(0.05);
    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[J] Next (shown)"));

    // A hint with modifiers shows at once, and a double click leaves it.
    const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
    click(save);
    EXPECT_EQ(bubble->shown.size(), 2u);
    os.time.advance(0.1);
    clicks->handle(save, button(QStringLiteral("Save")), MouseAction::doubleClick, QPointF(100, 100), false);
    EXPECT_EQ(bubble->hides, 0);
}

// A bubble that follows the pointer is the clicked element's: it keeps to
// that element's window (ours and windows at the cursor's level never count)
// and the next click ends it, except the second half of a double click.
TEST_F(ClickDecisionTest, AFollowingBubbleKeepsToTheClickedWindowAndEndsAtTheNextClick) {
    start(noRepeats);
    const qint32 own = os.workspace.ownPid();
    const qint64 cursor = WindowServer::standardLevel(WindowLevelKey::cursor);
    os.windows.windows = {
        {QRectF(90, 90, 40, 40), 1.0, own, WindowServer::standardLevel(WindowLevelKey::help) + 1},
        {QRectF(0, 0, 1920, 1080), 1.0, 999, cursor},
        {QRectF(0, 0, 20, 20), 1.0, 42, 0},
        {QRectF(50, 60, 800, 600), 1.0, 42, 0},
        {QRectF(0, 0, 1920, 1080), 1.0, 7, 0},
    };
    const Hint find = makeHint(QStringLiteral("⌃ F"), QStringLiteral("Find"), QStringLiteral("menu|Find"));
    click(find);
    ASSERT_EQ(bubble->followAreas.size(), 1u);
    EXPECT_EQ(bubble->followAreas[0].first, find.id);
    EXPECT_EQ(bubble->followAreas[0].second, QRectF(50, 60, 800, 600));

    // A click that gives nothing ends the Find bubble; a double click does not.
    click(find, button(QStringLiteral("Find")), MouseAction::doubleClick);
    EXPECT_TRUE(bubble->clicksAfter.empty());
    clicks->handle(std::nullopt, button(QStringLiteral("Copy")), MouseAction::click, QPointF(300, 300), false);
    EXPECT_EQ(bubble->clicksAfter, std::vector<QUuid>{find.id});

    // A bubble that stays put is given no window.
    bubble->followAreas.clear();
    bubble->setFollowsCursor(false);
    os.time.advance(1000);
    click(makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save")));
    EXPECT_TRUE(bubble->followAreas.empty());
}

TEST_F(ClickDecisionTest, ADoubleClickCancelsTheWaitAndTakesBackAPlainKeyHintShownJustBefore) {
    start(noRepeats);
    const Hint next = makeHint(QStringLiteral("J"), QStringLiteral("Next"), QStringLiteral("rule|next"));
    ElementInfo info = button(QStringLiteral("Next"));
    info.clickTime = os.time.now();
    click(next, info);
    os.time.advance(0.2);
    clicks->doubleClicked();  // the engine's report of the second press
    os.time.advance(1);
    EXPECT_TRUE(bubble->shown.empty());
    EXPECT_TRUE(verdicts().isEmpty()) << "dropped without a line";

    struct Case {
        double before;
        int hides;
    };
    for (const Case c : {Case{0.5, 1}, Case{1.5, 0}}) {
        SCOPED_TRACE(c.before);
        bubble->hides = 0;
        info.clickTime = os.time.now();
        clicks->handle(next, info, MouseAction::click, QPointF(100, 100), true);  // shown now
        os.time.advance(c.before);
        clicks->doubleClicked();
        EXPECT_EQ(bubble->hides, c.hides);
        os.time.advance(1000);  // past the cooldown
    }
}

TEST_F(ClickDecisionTest, RecentListKeepsFiveDistinctHintsNewestFirst) {
    start(with(debugOn, QStringLiteral("mode"), QStringLiteral("strict")));
    for (int i = 1; i <= 6; ++i) {
        click(makeHint(QStringLiteral("⌘ %1").arg(i), QStringLiteral("Item %1").arg(i), QStringLiteral("k%1").arg(i)));
    }
    auto keys = [&] {
        QStringList out;
        for (const Hint& h : state->recent()) out.append(h.key);
        return out;
    };
    EXPECT_EQ(keys(), (QStringList{"k6", "k5", "k4", "k3", "k2"}));
    click(makeHint(QStringLiteral("⌘ 3"), QStringLiteral("Item 3"), QStringLiteral("k3")));
    EXPECT_EQ(keys(), (QStringList{"k3", "k6", "k5", "k4", "k2"}));
}

TEST_F(ClickDecisionTest, InspectionShowsTheElementAndCountsNothing) {
    start(debugOn);
    state->setInspectNext(true);
    ElementInfo info = button(QStringLiteral("Save"));
    info.appName = QStringLiteral("Editor");
    click(makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save")), info);

    EXPECT_FALSE(state->inspectNext());
    EXPECT_EQ(state->lastInspected(), info.ruleSnippet());
    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.keys, QStringLiteral("?"));
    EXPECT_EQ(bubble->shown[0].hint.text, QStringLiteral("Button · Save · Editor"));
    EXPECT_EQ(bubble->shown[0].hint.key, QStringLiteral("inspect"));
    EXPECT_DOUBLE_EQ(bubble->shown[0].seconds, 4.0);
    EXPECT_TRUE(counters->stats().shown.isEmpty());
    EXPECT_TRUE(state->recent().isEmpty());
    EXPECT_TRUE(verdicts().isEmpty());
}

TEST_F(ClickDecisionTest, NoHintLogsNoneWithTheElement) {
    start(debugOn);
    ElementInfo info;
    info.role = QStringLiteral("AXGroup");
    clicks->handle(std::nullopt, info, MouseAction::rightClick, QPointF(1, 1), false);
    QFile file(base + QStringLiteral("/State/debug.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(line.endsWith(QStringLiteral(" rightClick AXGroup @? -> none\n"))) << line.toStdString();
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

}  // namespace
}  // namespace tipwell::testing
