#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tipwell {
namespace {

using namespace test;

// The block prints `count` lines, the ones the whole self-test prints in its
// place, all passing.
BlockRun expectBlockPasses(const std::function<void(Checker&)>& block, std::size_t count) {
    const BlockRun run = runBlock(block);
    EXPECT_EQ(run.lines.size(), count);
    EXPECT_EQ(run.lines, passing(inWholeRun(run)));
    EXPECT_EQ(run.failures, 0);
    return run;
}

// Each line of the text table names the text it reads, the empty one last.
TEST(ShortcutChecks, ShortcutTextTableBlock) {
    const BlockRun run = expectBlockPasses(SelfTestBlocks::shortcutTextTable, 25);
    const std::vector<std::string> names = namesOf(run.lines);
    for (const std::string& name : names) EXPECT_TRUE(name.starts_with("find “") && name.ends_with("”")) << name;
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "find “”");
}

TEST(ShortcutChecks, RuleLabelTooltipBlock) { expectBlockPasses(SelfTestBlocks::ruleLabelTooltip, 4); }

TEST(ShortcutChecks, BareLettersBlock) { expectBlockPasses(SelfTestBlocks::bareLetters, 6); }

}  // namespace
}  // namespace tipwell
