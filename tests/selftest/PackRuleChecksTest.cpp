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
    std::vector<std::string> lines;
};

TEST(PackRuleChecks, EveryBlockPrintsItsLinesInOrderAllPassing) {
    const std::vector<Block> blocks = {
        {"browser pack",
         SelfTestBlocks::browserPack,
         {"browser pack covers Firefox and Chromium", "Vimium outranks the browser pack", "browser Back button hints ⌥ ←",
          "a web page's own Back button gets no browser hint", "a web video's play button hints Space",
          "a Playlist button gets no play hint", "clicking a custom player's picture hints Space",
          "an empty box without a play button gets no play hint"}},
        // The macOS Dock pack the self-test keeps.
        {"Dock pack",
         SelfTestBlocks::dockPack,
         {"Dock tries Alfred, then Raycast, then Spotlight", "Dock fallback is Spotlight ⌘ Space"}},
        {"VS Code pack",
         SelfTestBlocks::vscodePack,
         {"VS Code split key is a backslash", "VS Code: a tooltip that mentions the Command Palette gets no ⌃⇧P hint"}},
        {"tool letters", SelfTestBlocks::toolLetters, {"Figma's tool letters are collected for the browsers only"}},
        {"site packs",
         SelfTestBlocks::sitePacks,
         {"Docs pack covers a document", "Docs pack stays out of Sheets", "site pack is not a pack for every app",
          "Notion pack covers a subdomain", "a look-alike host is not covered", "Docs menu bar File hints ⌥⇧F",
          "Higgsfield pack covers a project page", "double-clicking Higgsfield's video hints F",
          "Higgsfield's Fullscreen video button hints F",
          "a single click on Higgsfield's video is left to the Space rule"}},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        const BlockRun run = runBlock(block.run);
        EXPECT_EQ(run.lines, passing(block.lines));
        EXPECT_EQ(run.failures, 0);
    }
}

}  // namespace
}  // namespace tipwell
