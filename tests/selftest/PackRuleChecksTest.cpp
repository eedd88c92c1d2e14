#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

struct Block {
    const char* name;
    std::function<void(Checker&)> run;
    std::size_t lines;
};

TEST(PackRuleChecks, EveryBlockPrintsItsLinesInOrderAllPassing) {
    const std::vector<Block> blocks = {
        {"browser pack", SelfTestBlocks::browserPack, 8},
        // The macOS Dock pack the self-test keeps.
        {"Dock pack", SelfTestBlocks::dockPack, 2},
        {"VS Code pack", SelfTestBlocks::vscodePack, 2},
        {"tool letters", SelfTestBlocks::toolLetters, 1},
        {"site packs", SelfTestBlocks::sitePacks, 10},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        const BlockRun run = runBlock(block.run);
        ASSERT_EQ(run.lines.size(), block.lines);
        EXPECT_EQ(run.lines, passing(inWholeRun(run)));
        EXPECT_EQ(run.failures, 0);
    }
}

}  // namespace
}  // namespace tipwell
