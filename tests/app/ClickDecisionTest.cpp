// The coordinator's answer to each click report, on virtual time.

#include "CoreFixture.h"

#include "app/GlobalHotKey.h"
#include "engine/EventTap.h"

#include <cmath>
#include <limits>

namespace tipwell::testing {
namespace {

const QJsonObject debugOn{{QStringLiteral("debugLog"), true}};
// Every hint shows without waiting for repeats.
const QJsonObject noRepeats{{QStringLiteral("debugLog"), true}, {QStringLiteral("worthItAfter"), 1}};

QJsonObject with(QJsonObject base, const QString& key, const QJsonValue& value) {
    base.insert(key, value);
    return base;
}

using CoreDecision = CoreFixture;

TEST_F(CoreDecision, ShowsAHintAndCountsIt) {
    start(debugOn);
    const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
    click(save);

    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.key, save.key);
    EXPECT_EQ(bubble->shown[0].point, QPointF(100, 100));
    EXPECT_DOUBLE_EQ(bubble->shown[0].seconds, 2.8);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌃ S] Save (shown)"));
    EXPECT_EQ(core->stats().shown.value(save.key), 1);
    EXPECT_EQ(core->stats().shortcuts.value(save.key), *save.shortcut);
    EXPECT_EQ(core->state().shownToday(), 1);
    ASSERT_EQ(core->state().recent().size(), 1);
    EXPECT_EQ(core->state().recent().front().key, save.key);
}

// Everyday keys show at the first click in Relaxed mode: the Linux ones. The
// Mac keyboard's ⌘S is another shortcut here and waits like any other.
TEST_F(CoreDecision, RelaxedShowsLinuxEverydayKeysOnTheFirstClick) {
    start(debugOn);
    click(makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save")));
    click(makeHint(QStringLiteral("⌥ ←"), QStringLiteral("Back"), QStringLiteral("rule|Browser|⌥ ←|Back")));
    click(makeHint(QStringLiteral("⌘ S"), QStringLiteral("Save"), QStringLiteral("rule|mac|Save")));
    EXPECT_EQ(verdicts(), (QStringList{"[⌃ S] Save (shown)", "[⌥ ←] Back (shown)",
                                       "[⌘ S] Save (repeat 1/2 in 7d)"}));
    EXPECT_EQ(bubble->shown.size(), 2u);
}

// The repeat filter: clicks needed within a window of days, in both modes.
TEST_F(CoreDecision, RepeatFilterHoldsBackInRelaxedButNotInStrict) {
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
        makeCore();
        start(with(debugOn, QStringLiteral("mode"), QString::fromUtf8(c.mode)));
        const Hint find = makeHint(QStringLiteral("⌘ K"), QStringLiteral("Find"),
                                   QStringLiteral("rule|find") + QString::fromUtf8(c.mode), 2, 7);
        click(find);
        click(find);
        EXPECT_EQ(verdicts(), c.verdicts);
        EXPECT_EQ(bubble->shown.size(), c.shown);
        // Counted in both modes.
        EXPECT_EQ(core->stats().clicks.value(find.key).value(core->todayKey()), 2);
    }
}

TEST_F(CoreDecision, HintsOffStillCountRepeatsAndLogPausedBeforeOtherTests) {
    start(with(with(debugOn, QStringLiteral("enabled"), false), QStringLiteral("cooldownSeconds"), 300));
    const Hint find = makeHint(QStringLiteral("⌘ K"), QStringLiteral("Find"), QStringLiteral("rule|find"), 2, 7);
    core->mute(find.key);
    click(find);
    click(find);
    EXPECT_EQ(verdicts(), (QStringList{"[⌘ K] Find (repeat 1/2 in 7d)", "[⌘ K] Find (paused)"}));
    EXPECT_TRUE(bubble->shown.empty());
    EXPECT_EQ(core->stats().clicks.value(find.key).value(core->todayKey()), 2);
}

TEST_F(CoreDecision, MutedHintsAreHeldBackInBothModes) {
    for (const char* mode : {"relaxed", "strict"}) {
        SCOPED_TRACE(mode);
        QFile::remove(base + QStringLiteral("/State/debug.log"));
        makeCore();
        start(with(debugOn, QStringLiteral("mode"), QString::fromUtf8(mode)));
        const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
        click(save);
        ASSERT_EQ(core->state().recent().size(), 1);
        core->mute(save.key);
        EXPECT_TRUE(core->state().recent().isEmpty());
        EXPECT_EQ(core->state().mutedCount(), 1);
        click(save);
        const QString suffix = QString::fromUtf8(mode) == QStringLiteral("strict") ? ", strict" : "";
        EXPECT_EQ(lastVerdict(), QStringLiteral("[⌃ S] Save (muted%1)").arg(suffix));
        EXPECT_EQ(bubble->shown.size(), 1u);
        core->unmuteAll();
        EXPECT_EQ(core->state().mutedCount(), 0);
    }
}

TEST_F(CoreDecision, LearnedHintsRestInRelaxedModeOnly) {
    for (const char* mode : {"relaxed", "strict"}) {
        SCOPED_TRACE(mode);
        QFile::remove(base + QStringLiteral("/State/debug.log"));
        makeCore();
        start(with(with(debugOn, QStringLiteral("mode"), QString::fromUtf8(mode)), QStringLiteral("graduateAfter"), 5));
        const Hint save = makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
        click(save);
        for (int i = 0; i < 5; ++i) core->shortcutUsed(*save.shortcut);
        EXPECT_EQ(core->state().learnedCount(), 1);
        os.time.advance(1000);  // past the cooldown
        click(save);
        const bool strict = QString::fromUtf8(mode) == QStringLiteral("strict");
        EXPECT_EQ(lastVerdict(), strict ? QStringLiteral("[⌃ S] Save (shown, strict)")
                                        : QStringLiteral("[⌃ S] Save (learned)"));
        EXPECT_EQ(bubble->shown.size(), strict ? 2u : 1u);
    }
}

TEST_F(CoreDecision, CooldownHoldsBackUntilExactlyTheCooldown) {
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
TEST_F(CoreDecision, PlainKeyHintWaitsForAPossibleDoubleClick) {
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
    core->handle(save, button(QStringLiteral("Save")), MouseAction::doubleClick, QPointF(100, 100), false);
    EXPECT_EQ(bubble->hides, 0);
}

// A bubble that follows the pointer is the clicked element's: it keeps to
// that element's window (ours and windows at the cursor's level never count)
// and the next click ends it, except the second half of a double click.
TEST_F(CoreDecision, AFollowingBubbleKeepsToTheClickedWindowAndEndsAtTheNextClick) {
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
    core->handle(std::nullopt, button(QStringLiteral("Copy")), MouseAction::click, QPointF(300, 300), false);
    EXPECT_EQ(bubble->clicksAfter, std::vector<QUuid>{find.id});

    // A bubble that stays put is given no window.
    bubble->followAreas.clear();
    bubble->setFollowsCursor(false);
    os.time.advance(1000);
    click(makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save")));
    EXPECT_TRUE(bubble->followAreas.empty());
}

TEST_F(CoreDecision, ASecondPressDuringTheWaitDropsThePlainKeyHint) {
    start(noRepeats);
    ASSERT_TRUE(core->tap().isRunning());
    const Hint next = makeHint(QStringLiteral("J"), QStringLiteral("Next"), QStringLiteral("rule|next"));
    ElementInfo info = button(QStringLiteral("Next"));
    info.clickTime = os.time.now();
    // The report arrives after a slow read, and the second press came before
    // it: it still counts.
    os.time.advance(0.2);
    os.tap.deliver(fake::FakePlatform::mouse(EventType::leftMouseDown, {100, 100}));
    os.time.advance(0.3);
    click(next, info);
    os.time.advance(1);
    EXPECT_TRUE(bubble->shown.empty());
    EXPECT_EQ(lastVerdict(), QStringLiteral("[J] dropped: a second click followed"));
}

TEST_F(CoreDecision, ADoubleClickCancelsTheWaitAndTakesBackAPlainKeyHintShownJustBefore) {
    start(noRepeats);
    const Hint next = makeHint(QStringLiteral("J"), QStringLiteral("Next"), QStringLiteral("rule|next"));
    ElementInfo info = button(QStringLiteral("Next"));
    info.clickTime = os.time.now();
    click(next, info);
    os.time.advance(0.2);
    core->doubleClicked();  // the engine's report of the second press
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
        core->handle(next, info, MouseAction::click, QPointF(100, 100), true);  // shown now
        os.time.advance(c.before);
        core->doubleClicked();
        EXPECT_EQ(bubble->hides, c.hides);
        os.time.advance(1000);  // past the cooldown
    }
}

TEST_F(CoreDecision, RecentListKeepsFiveDistinctHintsNewestFirst) {
    start(with(debugOn, QStringLiteral("mode"), QStringLiteral("strict")));
    for (int i = 1; i <= 6; ++i) {
        click(makeHint(QStringLiteral("⌘ %1").arg(i), QStringLiteral("Item %1").arg(i), QStringLiteral("k%1").arg(i)));
    }
    auto keys = [&] {
        QStringList out;
        for (const Hint& h : core->state().recent()) out.append(h.key);
        return out;
    };
    EXPECT_EQ(keys(), (QStringList{"k6", "k5", "k4", "k3", "k2"}));
    click(makeHint(QStringLiteral("⌘ 3"), QStringLiteral("Item 3"), QStringLiteral("k3")));
    EXPECT_EQ(keys(), (QStringList{"k3", "k6", "k5", "k4", "k2"}));
}

TEST_F(CoreDecision, InspectionShowsTheElementAndCountsNothing) {
    start(debugOn);
    core->state().setInspectNext(true);
    ElementInfo info = button(QStringLiteral("Save"));
    info.appName = QStringLiteral("Editor");
    click(makeHint(QStringLiteral("⌃ S"), QStringLiteral("Save"), QStringLiteral("menu|Save")), info);

    EXPECT_FALSE(core->state().inspectNext());
    EXPECT_EQ(core->state().lastInspected(), info.ruleSnippet());
    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.keys, QStringLiteral("?"));
    EXPECT_EQ(bubble->shown[0].hint.text, QStringLiteral("Button · Save · Editor"));
    EXPECT_EQ(bubble->shown[0].hint.key, QStringLiteral("inspect"));
    EXPECT_DOUBLE_EQ(bubble->shown[0].seconds, 4.0);
    EXPECT_TRUE(core->stats().shown.isEmpty());
    EXPECT_TRUE(core->state().recent().isEmpty());
    EXPECT_TRUE(verdicts().isEmpty());
}

TEST_F(CoreDecision, NoHintLogsNoneWithTheElement) {
    start(debugOn);
    ElementInfo info;
    info.role = QStringLiteral("AXGroup");
    core->handle(std::nullopt, info, MouseAction::rightClick, QPointF(1, 1), false);
    QFile file(base + QStringLiteral("/State/debug.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(line.endsWith(QStringLiteral(" rightClick AXGroup @? -> none\n"))) << line.toStdString();
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(CoreDecision, BubbleTimeIsClampedAndNotANumberMeansTheDefault) {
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

}  // namespace
}  // namespace tipwell::testing
