// Block 18 (text focus and click timing) and block 19's bubble, identity and
// page-text lines: every line in its place, each computed.

#include "BlockRun.h"

#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tipwell;
using test::inWholeRun;
using test::passing;
using test::runBlock;

TEST(TextFocusChecks, SeventeenLinesInOrderAllPass) {
    const test::BlockRun run = runBlock(SelfTestBlocks::textFocus);
    ASSERT_EQ(run.lines.size(), 17u);
    EXPECT_EQ(run.lines, passing(inWholeRun(run)));
    EXPECT_EQ(run.failures, 0);
}

TEST(BubbleIdentityChecks, PlacementIdentityAndPageTextLinesAllPass) {
    struct Block {
        const char* name;
        std::function<void(Checker&)> run;
        std::size_t lines;
    };
    const std::vector<Block> blocks = {
        {"bubble placement", SelfTestBlocks::bubblePlacement, 4},
        {"element identity", SelfTestBlocks::elementIdentity, 7},
        {"page text", SelfTestBlocks::pageText, 1},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        const test::BlockRun run = runBlock(block.run);
        ASSERT_EQ(run.lines.size(), block.lines);
        EXPECT_EQ(run.lines, passing(inWholeRun(run)));
        EXPECT_EQ(run.failures, 0);
    }
}
