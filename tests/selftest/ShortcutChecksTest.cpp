#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using namespace test;

TEST(ShortcutChecks, ShortcutTextTableBlock) {
    const std::vector<std::string> inputs = {
        "Explorer (⇧⌘E)",
        "Search (Ctrl+Shift+F)",
        "Bold ⌘B",
        "Toggle Sidebar (⌘\\)",
        "Command Palette (Cmd+Shift+P)",
        "Quick Open (Command-P)",
        "Run (Option-Command-Esc)",
        "Close Editor (⌘W)",
        "Zoom In ⌘+",
        "Zoom Out ⌘-",
        "Split Editor Right (⌘ \\)",
        "Jump to… ⌘ + K",
        "New line ctrl+enter",
        "Back alt+left",
        "Help (Cmd+F1)",
        "Mentions ⇧⌘M",
        "Show Terminal [⌃`]",
        "Undo ⌘z",
        "Shift-click to select",
        "Alt text",
        "Control Center",
        "⌘Bold",
        "Explorer",
        "Search (⇧F)",
        "",
    };
    std::vector<std::string> names;
    for (const std::string& input : inputs) names.push_back("find “" + input + "”");
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names.back(), "find “”");

    const BlockRun run = runBlock(SelfTestBlocks::shortcutTextTable);
    EXPECT_EQ(run.lines, passing(names));
    EXPECT_EQ(run.failures, 0);
}

TEST(ShortcutChecks, RuleLabelTooltipBlock) {
    const BlockRun run = runBlock(SelfTestBlocks::ruleLabelTooltip);
    EXPECT_EQ(run.lines, passing({
                             "rule label matches tooltip without its shortcut",
                             "rule labelContains matches tooltip",
                             "rule label needs the whole label",
                             "rule label ignores other actions",
                         }));
    EXPECT_EQ(run.failures, 0);
}

TEST(ShortcutChecks, BareLettersBlock) {
    const BlockRun run = runBlock(SelfTestBlocks::bareLetters);
    EXPECT_EQ(run.lines, passing({
                             "bare letter V parses",
                             "bare letter is case-insensitive",
                             "⇧ H is not a bare letter",
                             "g i is not a bare letter",
                             "⌘ V is not a bare letter",
                             "digits are not bare letters",
                         }));
    EXPECT_EQ(run.failures, 0);
}

}  // namespace
}  // namespace tipwell
