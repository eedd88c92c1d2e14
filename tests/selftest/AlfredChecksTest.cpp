#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using namespace test;

TEST(AlfredChecksTest, FourPassingLinesWithTheirNames) {
    const BlockRun run = runBlock(SelfTestBlocks::alfredKeys);
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.failures, 0);
    EXPECT_EQ(run.lines, passing(inWholeRun(run)));
}

}  // namespace
}  // namespace tipwell
