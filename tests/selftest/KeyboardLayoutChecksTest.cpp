// The keyboard-layout lines of the self-test on a machine without a display.

#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using namespace test;

TEST(KeyboardLayoutChecks, ThreeLinesPassWithTheDefaultLayout) {
    qunsetenv("XKB_DEFAULT_LAYOUT");
    qunsetenv("DISPLAY");
    const BlockRun run = runBlock(SelfTestBlocks::keyboardLayout);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines, passing(inWholeRun(run)));
    EXPECT_EQ(run.failures, 0);
}

}  // namespace
}  // namespace tipwell
