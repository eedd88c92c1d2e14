// The walkthrough's self-test block prints its 62 lines in order, all PASS,
// and leaves no throw-away folder behind.

#include "selftest/Blocks.h"
#include "BlockRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

namespace tipwell {
namespace {

TEST(WalkthroughChecksTest, PrintsEveryLineWithItsExactNameAllPassing) {
    const std::vector<std::string> names = {
        "onboarding shows on a new install",
        "onboarding stays hidden once finished",
        "onboarding ignores unrelated arguments",
        "onboarding --onboarding shows it again",
        "onboarding --onboarding also shows a new install",
        "onboarding --onboarding-step opens that step",
        "onboarding --onboarding-step ignores unknown names",
        "onboarding --onboarding-step shows it once finished",
        "onboarding starts on the welcome step",
        "onboarding walks welcome to done",
        "onboarding finishes after the last step",
        "onboarding next stops at the last step",
        "onboarding hello, permission and done are notch panels",
        "onboarding lessons are numbered 1 to 3",
        "onboarding back stops at welcome",
        "onboarding back returns from permission to welcome",
        "onboarding back from a finished walkthrough clears finished",
        "onboarding skip moves on",
        "onboarding skipping welcome does not set the permission note",
        "onboarding skipping permission reaches try it",
        "onboarding skipping the lessons reaches done",
        "onboarding skipping the last step finishes",
        "onboarding skip on hello still asks for the permission",
        "onboarding skip on permission without it goes to done with the note",
        "onboarding skip on hello with the permission goes to done",
        "onboarding skip from a lesson goes to done",
        "onboarding welcome needs nothing",
        "onboarding permission blocks Next until trusted",
        "onboarding permission allows Next when trusted",
        "onboarding try it waits for the key",
        "onboarding try it allows Next after the key",
        "onboarding practice waits for five presses",
        "onboarding practice allows Next after five presses",
        "onboarding practice goal is five",
        "onboarding mode needs nothing",
        "onboarding lesson accepts ⌘[",
        "onboarding lesson rejects ⇧⌘[",
        "onboarding lesson rejects ⌘]",
        "onboarding lesson rejects plain [",
        "onboarding lesson rejects a key repeat",
        "onboarding demo starts still",
        "onboarding demo pointer is halfway at half time",
        "onboarding demo timer stops at the mouse time",
        "onboarding demo fades out at the end of a round",
        "onboarding demo loops",
        "onboarding demo with reduce motion shows the finished card",
        "onboarding demo pointer ends on the Back button",
        "onboarding demo pointer starts bottom right",
        "onboarding demo saves 1.6 s",
        "onboarding demo layer has its own window level",
        "onboarding Vimium off leaves other packs off",
        "onboarding Vimium on keeps other packs off",
        "onboarding Vimium on does not add duplicates",
        "onboarding keycaps split the mode spelling",
        "onboarding keycaps split the Teach spelling",
        "onboarding keycaps follow custom settings",
        "onboarding old settings count as not finished",
        "onboarding new settings start not finished",
        "onboarding finished flag survives JSON",
        "onboarding settings ignore unknown keys",
        "onboarding settings keep the finished flag",
        "onboarding finish survives another settings change",
    };
    ASSERT_EQ(names.size(), 62u);
    const test::BlockRun run = test::runBlock(SelfTestBlocks::onboardingChecks);
    EXPECT_EQ(run.lines, test::passing(names));
    EXPECT_EQ(run.failures, 0);

    const QStringList left = QDir::temp().entryList(
        {QStringLiteral("Tipwell-onboarding-") + QString::number(QCoreApplication::applicationPid()) + u'*'},
        QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
}

}  // namespace
}  // namespace tipwell
