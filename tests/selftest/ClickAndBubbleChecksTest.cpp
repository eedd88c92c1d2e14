// Block 18 (text focus and click timing) and block 19's bubble, identity and
// page-text lines: every line in its place, each computed.

#include "BlockRun.h"

#include "selftest/Blocks.h"

#include <gtest/gtest.h>

using namespace tipwell;
using test::passing;
using test::runBlock;

TEST(TextFocusChecks, SeventeenLinesInOrderAllPass) {
    const test::BlockRun run = runBlock(SelfTestBlocks::textFocus);
    EXPECT_EQ(run.lines, passing({
                             "text box roles",
                             "buttons and passwords are not text boxes",
                             "click that moves focus into a box hints",
                             "click inside the box you type in never hints",
                             "drag to select never hints",
                             "double and triple clicks never hint",
                             "click that leaves focus elsewhere never hints",
                             "a second click during the wait drops the plain-key hint",
                             "a second click before a slow read finished still counts",
                             "no second click keeps the plain-key hint",
                             "Space is a plain-key hint, so a click waits for a possible double click",
                             "a ⌘ hint shows at once",
                             "an ⌥ hint shows at once",
                             "search box by subrole or label",
                             "focusText rules match only a focus move",
                             "ChatGPT pack hints Esc only when the focus moves into its message box",
                             "new settings default on in an older settings.json",
                         }));
    EXPECT_EQ(run.failures, 0);
}

TEST(BubbleIdentityChecks, PlacementIdentityAndPageTextLinesAllPass) {
    const test::BlockRun run = runBlock([](Checker& check) {
        SelfTestBlocks::bubblePlacement(check);
        SelfTestBlocks::elementIdentity(check);
        SelfTestBlocks::pageText(check);
    });
    EXPECT_EQ(run.lines, passing({
                             "bubble starts 16 pt right of and below the cursor",
                             "bubble flips left near the right edge",
                             "bubble flips above near the bottom edge",
                             "bubble stays on the monitor under the cursor",
                             "a button isn't taken for the toolbar it sits in",
                             "text with no name of its own uses its parent's",
                             "id rule survives a name change",
                             "id rule ignores other ids",
                             "named ids are stable",
                             "made-up ids are not",
                             "old rules keep their override id",
                             "page text never trips other rules",
                         }));
    EXPECT_EQ(run.failures, 0);
}
