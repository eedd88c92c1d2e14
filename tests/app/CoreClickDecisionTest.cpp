// The coordinator's part in the click decision, on virtual time: the tap's
// presses reach the plain-key wait and prepare the bubble.

#include "CoreFixture.h"

#include "engine/EventTap.h"

namespace tipwell::testing {
namespace {

// Every hint shows without waiting for repeats.
const QJsonObject noRepeats{{QStringLiteral("debugLog"), true}, {QStringLiteral("worthItAfter"), 1}};

using CoreClickDecision = CoreFixture;

TEST_F(CoreClickDecision, ASecondPressDuringTheWaitDropsThePlainKeyHint) {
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

// The bubble's window and fonts are made at the first press, while the
// button is held, and only then: not at start, not at every press.
TEST_F(CoreClickDecision, TheFirstPressPreparesTheBubbleAndNoLaterOne) {
    start(noRepeats);
    ASSERT_TRUE(core->tap().isRunning());
    os.time.advance(1);
    EXPECT_EQ(bubble->prepares, 0) << "nothing made before a click";
    for (int press = 0; press < 3; ++press) {
        os.tap.deliver(fake::FakePlatform::mouse(EventType::leftMouseDown, {100, 100}));
        os.time.advance(0.5);
    }
    EXPECT_EQ(bubble->prepares, 1);
}

}  // namespace
}  // namespace tipwell::testing
