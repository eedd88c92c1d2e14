// The built-in packs through the engine's own order: the browser and web
// players, the Dock's launchers and the VS Code pack, with every other pack
// loaded alongside.

#include "EngineSearchFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;

namespace {

class BuiltInPacksTest : public SearchTest {
protected:
    BuiltInPacksTest() {
        configure(builtInPacks());
        // The browser's own History menu.
        menu(300, {{QStringLiteral("Back"), QStringLiteral("⌘ [")}, {QStringLiteral("Forward"), QStringLiteral("⌘ ]")}});
    }

    ElementInfo inBrowser(ElementInfo info, const QString& bundleId = kSafari) {
        info.bundleId = bundleId;
        info.pid = 300;
        return info;
    }

    std::optional<QString> keys(const ElementInfo& info) {
        const std::optional<Hint> hint = search.evaluate(info, MouseAction::click, std::nullopt);
        return hint ? std::optional(hint->keys) : std::nullopt;
    }
};

}  // namespace

TEST_F(BuiltInPacksTest, BrowserClicksGetTheBrowserPacksKeys) {
    struct Case {
        const char* name;
        ElementInfo info;
        std::optional<QString> keys;
    };
    const std::vector<Case> cases = {
        {"the toolbar's Back button",
         {.role = "AXButton", .title = "Back", .ancestorRoles = {"AXGroup", "AXToolbar", "AXWindow"}},
         QStringLiteral("⌘ [")},
        {"a page's own Back button",
         {.role = "AXButton", .title = "Back", .ancestorRoles = {"AXGroup", "AXWebArea", "AXWindow"}},
         std::nullopt},
        {"a video's play button",
         {.role = "AXButton", .detail = "play", .ancestorRoles = {"AXGroup", "AXWebArea", "AXWindow"}},
         QStringLiteral("Space")},
        {"a Playlist button",
         {.role = "AXButton", .detail = "Playlist", .ancestorRoles = {"AXGroup", "AXWebArea", "AXWindow"}},
         std::nullopt},
        {"a custom player's picture",
         {.role = "AXGroup",
          .subrole = "AXEmptyGroup",
          .ancestorRoles = {"AXGroup", "AXGroup", "AXWebArea", "AXWindow"},
          .nearbyButtons = {"Play video", "Mute video"}},
         QStringLiteral("Space")},
        {"an empty box without play controls",
         {.role = "AXGroup",
          .subrole = "AXEmptyGroup",
          .ancestorRoles = {"AXGroup", "AXGroup", "AXWebArea", "AXWindow"},
          .nearbyButtons = {"Share", "Download"}},
         std::nullopt},
        {"a named group near play controls",
         {.role = "AXGroup",
          .subrole = "AXEmptyGroup",
          .title = "Gallery",
          .ancestorRoles = {"AXGroup", "AXGroup", "AXWebArea", "AXWindow"},
          .nearbyButtons = {"Play video", "Mute video"}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys(inBrowser(c.info)), c.keys);
    }
}

TEST_F(BuiltInPacksTest, VimiumsKeysNeedALiveSourceSoTheBrowserPackAnswers) {
    const ElementInfo back{.role = "AXButton", .title = "Back", .ancestorRoles = {"AXGroup", "AXToolbar", "AXWindow"}};
    EXPECT_EQ(keys(inBrowser(back, QStringLiteral("com.google.Chrome"))), QStringLiteral("⌘ ["));
}

TEST_F(BuiltInPacksTest, TheBrowsersBackButtonNeedsTheBackMenuItem) {
    menus.clear();
    configure(search.globalPacks() + search.appPacks().value(kSafari));  // empties the menu cache
    const ElementInfo back{.role = "AXButton", .title = "Back", .ancestorRoles = {"AXGroup", "AXToolbar", "AXWindow"}};
    EXPECT_EQ(keys(inBrowser(back)), std::nullopt);
}

TEST_F(BuiltInPacksTest, TheDockTriesTheLaunchersInOrder) {
    const ElementInfo notes{.role = "AXDockItem",
                            .subrole = "AXApplicationDockItem",
                            .title = "Notes",
                            .bundleId = "com.apple.dock",
                            .pid = 50,
                            .targetBundleId = "com.apple.Notes"};
    struct Case {
        const char* name;
        QStringList running;
        std::optional<QString> alfredKeys;
        std::optional<QString> spotlightKeys;
        std::optional<QString> text;
        std::optional<QString> keys;
    };
    const std::vector<Case> cases = {
        {"AeroSpace knows the application's workspace", {HintSearch::aerospaceId}, std::nullopt, QStringLiteral("⌘ Space"),
         QStringLiteral("Notes is on workspace 3"), QStringLiteral("⌥ 3")},
        {"Alfred with a hot key", {QStringLiteral("com.runningwithcrayons.Alfred")}, QStringLiteral("⌥ Space"),
         QStringLiteral("⌘ Space"), QStringLiteral("Open Notes with Alfred"), QStringLiteral("⌥ Space")},
        {"Alfred without a readable hot key", {QStringLiteral("com.runningwithcrayons.Alfred")}, std::nullopt,
         QStringLiteral("⌘ Space"), QStringLiteral("Open Notes with Spotlight"), QStringLiteral("⌘ Space")},
        {"Raycast never answers", {QStringLiteral("com.raycast.macos")}, std::nullopt, QStringLiteral("⌘ Space"),
         QStringLiteral("Open Notes with Spotlight"), QStringLiteral("⌘ Space")},
        {"Spotlight as the last resort", {}, std::nullopt, QStringLiteral("⌘ Space"),
         QStringLiteral("Open Notes with Spotlight"), QStringLiteral("⌘ Space")},
        {"Spotlight's key changed", {}, std::nullopt, QStringLiteral("⌃ Space"), QStringLiteral("Open Notes with Spotlight"),
         QStringLiteral("⌃ Space")},
        {"no launcher readable", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    workspaces = {{QStringLiteral("com.apple.Notes"), QStringLiteral("3")}};
    aerospaceKeys = {{QStringLiteral("workspace"), QStringLiteral("⌥ 3")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apps.clear();
        for (const QString& id : c.running) run(static_cast<qint32>(apps.size() + 1), id);
        time.advance(4);
        alfred = c.alfredKeys;
        spotlight = c.spotlightKeys;
        const std::optional<Hint> hint = search.evaluate(notes, MouseAction::click, std::nullopt);
        EXPECT_EQ(hint ? std::optional(hint->text) : std::nullopt, c.text);
        EXPECT_EQ(hint ? std::optional(hint->keys) : std::nullopt, c.keys);
    }
    EXPECT_EQ(aerospaceAsked, (QStringList{QStringLiteral("workspace"), QStringLiteral("3")}));
}

TEST_F(BuiltInPacksTest, TheVSCodePack) {
    const ElementInfo split{.role = "AXButton",
                            .detail = "Split Editor Right (⌘\\)",
                            .bundleId = "com.microsoft.VSCode",
                            .pid = 60};
    vscode = QStringLiteral("⌘ \\");  // the default is in force
    const std::optional<Hint> hint = search.evaluate(split, MouseAction::click, std::nullopt);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->keys, QStringLiteral("⌘ \\"));
    EXPECT_EQ(hint->text, QStringLiteral("Split the editor"));
    EXPECT_EQ(vscodeAsked, (QStringList{QStringLiteral("Code"), QStringLiteral("workbench.action.splitEditor"),
                                        QStringLiteral("⌘ \\")}));

    const ElementInfo tooltip{
        .role = "AXButton",
        .detail = "GitLens Launchpad. It's always accessible using the `GitLens: Open Launchpad` command from the "
                  "Command Palette",
        .bundleId = "com.microsoft.VSCode",
        .pid = 60};
    vscode = QStringLiteral("⇧ ⌘ P");
    EXPECT_EQ(keys(tooltip), std::nullopt);
}
