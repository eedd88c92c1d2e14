#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using namespace test;

TEST(RepeatFilterChecks, PrintsTheNineLinesInOrderAllPassing) {
    const BlockRun run = runBlock(SelfTestBlocks::repeatFilter);
    ASSERT_EQ(run.lines.size(), 9u);
    EXPECT_EQ(run.lines, passing(inWholeRun(run)));
    EXPECT_EQ(run.failures, 0);
}

}  // namespace
}  // namespace tipwell
