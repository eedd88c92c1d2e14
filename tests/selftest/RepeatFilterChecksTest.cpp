#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using namespace test;

TEST(RepeatFilterChecks, PrintsTheNineLinesInOrderAllPassing) {
    const BlockRun run = runBlock(SelfTestBlocks::repeatFilter);
    EXPECT_EQ(run.lines, passing({
                             "worth it: a rare button waits for 2 clicks in 7 days",
                             "worth it: everyday ⌘W shows at once",
                             "worth it: dialog ↩ shows at once",
                             "worth it: Neru keeps its own count per day",
                             "worth it: worthItAfter 1 switches the filter off",
                             "worth it: first click counts 1",
                             "worth it: a click 6 days later is the 2nd in the window",
                             "worth it: a click 7 days later drops the first one",
                             "worth it: old counts are forgotten",
                         }));
    EXPECT_EQ(run.failures, 0);
}

}  // namespace
}  // namespace tipwell
