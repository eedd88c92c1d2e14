// The coordinator's answer to each click report, on virtual time.

#include "CoreFixture.h"

#include "app/GlobalHotKey.h"

namespace tipwell::testing {
namespace {

const QJsonObject debugOn{{QStringLiteral("debugLog"), true}};

QJsonObject with(QJsonObject base, const QString& key, const QJsonValue& value) {
    base.insert(key, value);
    return base;
}

using CoreDecision = CoreFixture;

TEST_F(CoreDecision, ShowsAHintAndCountsIt) {
    start(debugOn);
    const Hint save = makeHint(QStringLiteral("⌘ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
    click(save);

    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.key, save.key);
    EXPECT_EQ(bubble->shown[0].point, QPointF(100, 100));
    EXPECT_DOUBLE_EQ(bubble->shown[0].seconds, 2.8);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌘ S] Save (shown)"));
    EXPECT_EQ(core->stats().shown.value(save.key), 1);
    EXPECT_EQ(core->stats().shortcuts.value(save.key), *save.shortcut);
    EXPECT_EQ(core->state().shownToday(), 1);
    ASSERT_EQ(core->state().recent().size(), 1);
    EXPECT_EQ(core->state().recent().front().key, save.key);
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
        const Hint save = makeHint(QStringLiteral("⌘ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
        click(save);
        ASSERT_EQ(core->state().recent().size(), 1);
        core->mute(save.key);
        EXPECT_TRUE(core->state().recent().isEmpty());
        EXPECT_EQ(core->state().mutedCount(), 1);
        click(save);
        const QString suffix = QString::fromUtf8(mode) == QStringLiteral("strict") ? ", strict" : "";
        EXPECT_EQ(lastVerdict(), QStringLiteral("[⌘ S] Save (muted%1)").arg(suffix));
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
        const Hint save = makeHint(QStringLiteral("⌘ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
        click(save);
        for (int i = 0; i < 5; ++i) core->shortcutUsed(*save.shortcut);
        EXPECT_EQ(core->state().learnedCount(), 1);
        os.time.advance(1000);  // past the cooldown
        click(save);
        const bool strict = QString::fromUtf8(mode) == QStringLiteral("strict");
        EXPECT_EQ(lastVerdict(), strict ? QStringLiteral("[⌘ S] Save (shown, strict)")
                                        : QStringLiteral("[⌘ S] Save (learned)"));
        EXPECT_EQ(bubble->shown.size(), strict ? 2u : 1u);
    }
}

TEST_F(CoreDecision, CooldownHoldsBackUntilExactlyTheCooldown) {
    start(with(debugOn, QStringLiteral("cooldownSeconds"), 300));
    const Hint save = makeHint(QStringLiteral("⌘ S"), QStringLiteral("Save"), QStringLiteral("menu|Save"));
    click(save);
    os.time.advance(10);
    click(save);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌘ S] Save (cooldown)"));
    os.time.advance(289.5);
    click(save);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌘ S] Save (cooldown)"));
    os.time.advance(0.5);  // exactly 300 s after it was shown
    click(save);
    EXPECT_EQ(lastVerdict(), QStringLiteral("[⌘ S] Save (shown)"));
    EXPECT_EQ(bubble->shown.size(), 2u);
}

}  // namespace
}  // namespace tipwell::testing
