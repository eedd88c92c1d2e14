// The built-in packs through the engine's own order: the browser and web
// players in every Linux browser, the site packs, a launcher pack like the
// macOS Dock's and the VS Code pack, with every other pack loaded alongside.

#include "EngineSearchFixture.h"

#include "model/Browsers.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;

namespace {

class BuiltInPacksTest : public SearchTest {
protected:
    BuiltInPacksTest() { configure(builtInPacks()); }

    ElementInfo inBrowser(ElementInfo info, const QString& bundleId = kFirefox) {
        info.bundleId = bundleId;
        info.pid = 300;
        return info;
    }

    std::optional<QString> keys(const ElementInfo& info) {
        const std::optional<Hint> hint = search.evaluate(info, MouseAction::click, std::nullopt);
        return hint ? std::optional(hint->keys) : std::nullopt;
    }
};

const ElementInfo toolbarBack{.role = "AXButton", .title = "Back", .ancestorRoles = {"AXGroup", "AXToolbar", "AXWindow"}};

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
         QStringLiteral("⌥ ←")},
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
    EXPECT_EQ(keys(inBrowser(toolbarBack, QStringLiteral("chromium"))), QStringLiteral("⌥ ←"));
}

// Firefox and Chromium show no menu bar item for these commands: the rules
// stand on their own keys.
TEST_F(BuiltInPacksTest, FirefoxAndChromiumGetTheLinuxKeysWithoutMenus) {
    const ElementInfo reload{.role = "AXButton", .title = "Reload", .ancestorRoles = {"AXToolbar", "AXWindow"}};
    const ElementInfo newTab{.role = "AXButton", .title = "Open a new tab", .ancestorRoles = {"AXTabGroup", "AXWindow"}};
    const ElementInfo closeTab{.role = "AXButton", .title = "Close tab",
                               .ancestorRoles = {"AXRadioButton", "AXTabGroup", "AXWindow"}};
    const ElementInfo tab{.role = "AXRadioButton", .title = "Inbox", .ancestorRoles = {"AXTabGroup", "AXWindow"}};
    for (const char* browser : {"firefox", "firefox-esr", "org.mozilla.firefox", "chromium", "chromium-browser",
                                "org.chromium.Chromium", "chromium_chromium"}) {
        SCOPED_TRACE(browser);
        const QString id = QString::fromUtf8(browser);
        EXPECT_EQ(keys(inBrowser(toolbarBack, id)), QStringLiteral("⌥ ←"));
        EXPECT_EQ(keys(inBrowser(reload, id)), QStringLiteral("⌃ R"));
        EXPECT_EQ(keys(inBrowser(newTab, id)), QStringLiteral("⌃ T"));
        EXPECT_EQ(keys(inBrowser(closeTab, id)), QStringLiteral("⌃ W"));
        EXPECT_EQ(keys(inBrowser(tab, id)), QStringLiteral("⌥ 1-8"));
    }
    EXPECT_EQ(menuReads, 0);
    const std::optional<Hint> back = search.evaluate(inBrowser(toolbarBack), MouseAction::click, std::nullopt);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->shortcut, shortcut(QStringLiteral("⌥ ←")));
    EXPECT_EQ(back->key, QStringLiteral("rule|Browser|⌥ ←|Back"));
}

// Every browser of the list gets the browser pack and the site packs; an
// application that is no browser gets neither.
TEST_F(BuiltInPacksTest, EveryLinuxBrowserGetsTheBrowserAndSitePacks) {
    const ElementInfo jumpTo{.role = "AXButton", .title = "Jump to…", .ancestorRoles = {"AXGroup", "AXWebArea", "AXWindow"}};
    QStringList apps = Browsers::ids();
    apps << QStringLiteral("chrome-kbdhpemeclgiggljbfcmlnmibnmolaih-Default")
         << QStringLiteral("msedge-abcdefghijklmnopabcdefghijklmnop-Profile_1");
    for (const QString& id : apps) {
        SCOPED_TRACE(id.toStdString());
        url = QUrl(QStringLiteral("https://app.slack.com/client/T1/C2"));
        ElementInfo page = inBrowser(jumpTo, id);
        page.webArea = AXElement{};
        EXPECT_EQ(keys(page), QStringLiteral("⌃ K"));
        const bool webApp = Browsers::isWebApp(id);
        EXPECT_EQ(keys(inBrowser(toolbarBack, id)), webApp ? std::nullopt : std::optional(QStringLiteral("⌥ ←")));
    }
    ElementInfo editor = inBrowser(jumpTo, QStringLiteral("code"));
    editor.webArea = AXElement{};
    EXPECT_EQ(keys(editor), std::nullopt);
}

// The launcher rules of the macOS Dock pack, which Linux does not install:
// the engine still tries needs, running helpers and live keys in order.
TEST_F(BuiltInPacksTest, ALauncherPackTriesTheLaunchersInOrder) {
    configure(builtInPacks() + QList<Pack>{pack(R"({ "name": "Dock", "version": 7, "apps": ["com.apple.dock"], "rules": [
        { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "needs": "aerospaceWorkspace", "liveKeys": "aerospace.workspace", "keys": "⌥ {workspace}", "text": "{title} is on workspace {workspace}" },
        { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "requiresRunning": "com.runningwithcrayons.Alfred", "needs": "alfredHotkey", "keys": "{hotkey}", "text": "Open {title} with Alfred" },
        { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "requiresRunning": "com.raycast.macos", "liveKeys": "raycast", "keys": "⌥ Space", "text": "Open {title} with Raycast" },
        { "role": "AXDockItem", "subrole": "AXApplicationDockItem", "liveKeys": "spotlight", "keys": "⌘ Space", "text": "Open {title} with Spotlight" }
    ]})")});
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
                            .detail = "Split Editor Right (Ctrl+\\)",
                            .bundleId = "code",
                            .pid = 60};
    vscode = QStringLiteral("⌃ \\");  // the default is in force
    const std::optional<Hint> hint = search.evaluate(split, MouseAction::click, std::nullopt);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->keys, QStringLiteral("⌃ \\"));
    EXPECT_EQ(hint->text, QStringLiteral("Split the editor"));
    EXPECT_EQ(vscodeAsked, (QStringList{QStringLiteral("Code"), QStringLiteral("workbench.action.splitEditor"),
                                        QStringLiteral("⌃ \\")}));

    const ElementInfo tooltip{
        .role = "AXButton",
        .detail = "GitLens Launchpad. It's always accessible using the `GitLens: Open Launchpad` command from the "
                  "Command Palette",
        .bundleId = "code",
        .pid = 60};
    vscode = QStringLiteral("⌃ ⇧ P");
    EXPECT_EQ(keys(tooltip), std::nullopt);
}

// The file managers' pack: the same keys in every file manager it names,
// whatever their buttons are called, and never waiting for a menu: Thunar's
// Go menu is empty until it opens, and after a move its Back stays keyless
// until it opens again.
TEST_F(BuiltInPacksTest, FileManagersGetTheirKeysWhateverTheirMenusSay) {
    struct Case {
        const char* name;
        ElementInfo info;
        MouseAction action;
        std::optional<QString> keys;
    };
    const QStringList inView = {"AXScrollArea", "AXGroup", "AXWindow"};
    const QStringList inToolbar = {"AXToolbar", "AXGroup", "AXWindow"};
    const std::vector<Case> cases = {
        {"a double-click on an icon", {.role = "AXImage", .title = "Letters", .ancestorRoles = inView},
         MouseAction::doubleClick, QStringLiteral("↩")},
        {"a double-click on a row of the list", {.role = "AXCell", .title = "Letters", .ancestorRoles = inView},
         MouseAction::doubleClick, QStringLiteral("↩")},
        {"a single click on an icon", {.role = "AXImage", .title = "Letters", .ancestorRoles = inView},
         MouseAction::click, std::nullopt},
        {"a double-click in a name being edited", {.role = "AXTextField", .title = "Letters", .ancestorRoles = inView},
         MouseAction::doubleClick, std::nullopt},
        // Thunar shows no items, only its view, named on its parent.
        {"a double-click in Thunar's icon view", {.role = "AXGroup", .parentLabels = {"Icon view"}},
         MouseAction::doubleClick, QStringLiteral("↩")},
        {"a double-click on Caja's icon view", {.role = "AXGroup", .title = "Icon View"}, MouseAction::doubleClick,
         QStringLiteral("↩")},
        {"a click in the icon view", {.role = "AXGroup", .parentLabels = {"Icon view"}}, MouseAction::click,
         std::nullopt},
        {"Back", {.role = "AXButton", .title = "Back", .ancestorRoles = inToolbar}, MouseAction::click,
         QStringLiteral("⌥ ←")},
        {"Forward", {.role = "AXButton", .title = "Forward", .ancestorRoles = inToolbar}, MouseAction::click,
         QStringLiteral("⌥ →")},
        {"Back named only by its tooltip", {.role = "AXButton", .help = "Back", .ancestorRoles = inToolbar},
         MouseAction::click, QStringLiteral("⌥ ←")},
        {"PCManFM-Qt's Go Back", {.role = "AXButton", .title = "Go Back", .ancestorRoles = inToolbar},
         MouseAction::click, QStringLiteral("⌥ ←")},
        {"PCManFM-Qt's Go Forward", {.role = "AXButton", .title = "Go Forward", .ancestorRoles = inToolbar},
         MouseAction::click, QStringLiteral("⌥ →")},
        {"PCManFM's Previous Folder", {.role = "AXButton", .title = "Previous Folder", .ancestorRoles = inToolbar},
         MouseAction::click, QStringLiteral("⌥ ←")},
        {"PCManFM's Next Folder", {.role = "AXButton", .title = "Next Folder", .ancestorRoles = inToolbar},
         MouseAction::click, QStringLiteral("⌥ →")},
        {"a button only named like Back", {.role = "AXButton", .title = "Background", .ancestorRoles = inToolbar},
         MouseAction::click, std::nullopt},
    };
    for (const char* manager :
         {"thunar", "org.gnome.Nautilus", "org.kde.dolphin", "nemo", "caja", "caja-browser", "pcmanfm", "pcmanfm-qt"}) {
        SCOPED_TRACE(manager);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ElementInfo info = c.info;
            info.bundleId = QString::fromUtf8(manager);
            info.pid = 70;
            // Thunar's Go menu after a move: Back and Forward without keys.
            menu(70, {{QStringLiteral("Back"), std::nullopt}, {QStringLiteral("Forward"), std::nullopt}});
            const std::optional<Hint> hint = search.evaluate(info, c.action, std::nullopt);
            EXPECT_EQ(hint ? std::optional(hint->keys) : std::nullopt, c.keys);
        }
    }
    // Nothing of the pack for an application it does not name.
    const ElementInfo other{.role = "AXButton", .title = "Go Back", .bundleId = "org.xfce.mousepad", .pid = 71};
    EXPECT_EQ(keys(other), std::nullopt);
}
