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
    const test::BlockRun run = test::runBlock(SelfTestBlocks::onboardingChecks);
    ASSERT_EQ(run.lines.size(), 62u);
    EXPECT_EQ(run.lines, test::passing(test::inWholeRun(run)));
    EXPECT_EQ(run.failures, 0);

    const QStringList left = QDir::temp().entryList(
        {QStringLiteral("Tipwell-onboarding-") + QString::number(QCoreApplication::applicationPid()) + u'*'},
        QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
}

}  // namespace
}  // namespace tipwell
