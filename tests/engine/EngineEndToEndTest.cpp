// Clicks on simulated applications, from the press to the result on the main
// thread, through the engine's own sources: the accessibility tree, the
// menus, the running applications and Neru's file.

#include "engine/Engine.h"
#include "engine/Neru.h"

#include "EngineFixture.h"
#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;
using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

namespace {

struct Result {
    std::optional<Hint> hint;
    ElementInfo info;
    MouseAction action = MouseAction::click;
    QString thread;
};

class EndToEndTest : public ::testing::Test {
protected:
    EndToEndTest() : use_(homeAt(home.path())) {}

    Platform homeAt(const QString& folder) {
        os.home = folder;
        return os.platform();
    }

    void start(const QList<Pack>& packs = builtInPacks(), const Settings& settings = {},
               std::optional<OutsideSources> sources = std::nullopt) {
        engine = sources ? std::make_unique<Engine>(std::move(*sources)) : std::make_unique<Engine>();
        engine->onResult = [this](const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action,
                                  QPointF) { results.append({hint, info, action, os.time.currentLabel()}); };
        engine->configure(settings, packs);
        os.time.runUntilIdle();
    }

    // A left click; the one result it reported.
    Result click(QPointF at) {
        results.clear();
        engine->mouseDown(at);
        engine->mouseUp(at, 1, false, os.time.now());
        os.time.runUntilIdle();
        EXPECT_EQ(results.size(), 1);
        return results.value(0);
    }

    std::optional<QString> keysAt(QPointF at) {
        const Result r = click(at);
        return r.hint ? std::optional(r.hint->keys) : std::nullopt;
    }

    int reads(const QString& attribute) const { return os.ax.count(QStringLiteral("copy"), attribute); }

    QTemporaryDir home;
    FakePlatform os;
    ScopedPlatform use_;
    std::unique_ptr<Engine> engine;
    QList<Result> results;
};

}  // namespace

TEST_F(EndToEndTest, ABrowsersToolbarBackButtonGetsItsShortcutAPagesOwnGetsNothing) {
    FakeApp firefox = os.app(300, QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"));
    FakeElement window = firefox.window(QStringLiteral("Example"), {100, 100, 1000, 700});
    window.toolbar(QRectF(100, 128, 1000, 40)).group(QRectF(100, 128, 200, 40)).button(QStringLiteral("Back"), QRectF(110, 133, 40, 30));
    FakeElement page = window.add(QStringLiteral("AXWebArea"), QRectF(100, 170, 1000, 600));
    page.set(QStringLiteral("AXURL"), AXValue(QUrl(QStringLiteral("https://example.com/app"))));
    page.group(QRectF(150, 250, 400, 200)).button(QStringLiteral("Back"), QRectF(200, 300, 60, 30));
    start();

    const Result toolbar = click({120, 140});
    ASSERT_TRUE(toolbar.hint);
    EXPECT_EQ(toolbar.hint->keys, QStringLiteral("⌥ ←"));
    EXPECT_EQ(toolbar.hint->key, QStringLiteral("rule|Browser|⌥ ←|Back"));
    EXPECT_EQ(toolbar.hint->shortcut, shortcut(QStringLiteral("⌥ ←")));
    EXPECT_EQ(toolbar.hint->appName, QStringLiteral("Firefox ESR"));
    EXPECT_EQ(toolbar.action, MouseAction::click);
    EXPECT_EQ(toolbar.thread, QStringLiteral("main"));

    const Result pageBack = click({210, 310});
    EXPECT_FALSE(pageBack.hint) << pageBack.hint->key.toStdString();
    EXPECT_EQ(pageBack.info.title, QStringLiteral("Back"));
}

TEST_F(EndToEndTest, AButtonTitledLikeAMenuItemGetsItsShortcutAndTheMenusAreReadOnce) {
    FakeApp editor = os.app(400, QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit"));
    FakeElement file = submenu(menuBar(editor), QStringLiteral("File"));
    item(file, QStringLiteral("Save…"), QStringLiteral("s"), 0);
    FakeElement window = editor.window(QStringLiteral("Untitled"), {100, 100, 800, 600});
    window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
    start();

    const Result first = click({120, 140});
    ASSERT_TRUE(first.hint);
    EXPECT_EQ(first.hint->keys, QStringLiteral("⌘S"));
    EXPECT_EQ(first.hint->text, QStringLiteral("Save"));
    EXPECT_EQ(first.hint->key, QStringLiteral("button|com.apple.TextEdit|Save"));
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 1);

    os.time.advance(119);
    EXPECT_EQ(keysAt({120, 140}), QStringLiteral("⌘S"));
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 1) << "served from the cache";

    os.time.advance(2);
    EXPECT_EQ(keysAt({120, 140}), QStringLiteral("⌘S"));
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 2) << "read again after two minutes";

    engine->configure(Settings{}, builtInPacks());
    EXPECT_EQ(keysAt({120, 140}), QStringLiteral("⌘S"));
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 3) << "a new configuration empties the cache";
}

TEST_F(EndToEndTest, AnUnresponsiveApplicationsMenusAreReadOnOnceItAnswersAgain) {
    FakeApp editor = os.app(400, QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit"));
    FakeElement file = submenu(menuBar(editor), QStringLiteral("File"));
    item(file, QStringLiteral("Save"), QStringLiteral("s"), 0);
    file.fail(QStringLiteral("AXChildren"), AXError::cannotComplete);
    FakeElement window = editor.window(QStringLiteral("Untitled"), {100, 100, 800, 600});
    window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
    start();

    EXPECT_EQ(keysAt({120, 140}), std::nullopt);
    os.time.advance(4);
    click({120, 140});
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 1) << "the walk goes on where it stopped, never over again";
    file.node()->failures.clear();  // the application answers again
    // Let be a second, two, then four after each part left unanswered: the
    // part at seven seconds reads on.
    os.time.advance(2.5);
    EXPECT_EQ(keysAt({120, 140}), std::nullopt);
    os.time.advance(1);
    EXPECT_EQ(keysAt({120, 140}), QStringLiteral("⌘S"));
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 1);
}

TEST_F(EndToEndTest, ADialogsDefaultAndCancelButtons) {
    FakeApp app = os.app(400, QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit"));
    FakeElement dialog = app.window(QStringLiteral("Save changes?"), {300, 300, 400, 200}, QStringLiteral("AXDialog"));
    FakeElement ok = dialog.button(QStringLiteral("Save"), QRectF(600, 450, 80, 30));
    FakeElement cancel = dialog.button(QStringLiteral("Cancel"), QRectF(500, 450, 80, 30));
    dialog.set(QStringLiteral("AXDefaultButton"), AXValue(ok.element()));
    dialog.set(QStringLiteral("AXCancelButton"), AXValue(cancel.element()));
    start();

    const Result save = click({610, 460});
    ASSERT_TRUE(save.hint);
    EXPECT_EQ(save.hint->keys, QStringLiteral("↩"));
    EXPECT_EQ(save.hint->text, QStringLiteral("Save is the default button"));
    EXPECT_EQ(save.hint->key, QStringLiteral("default|com.apple.TextEdit"));
    EXPECT_FALSE(save.hint->shortcut);

    const Result dismiss = click({510, 460});
    ASSERT_TRUE(dismiss.hint);
    EXPECT_EQ(dismiss.hint->keys, QStringLiteral("Esc"));
    EXPECT_EQ(dismiss.hint->key, QStringLiteral("cancel|com.apple.TextEdit"));
}

TEST_F(EndToEndTest, AShortcutWrittenInATooltip) {
    FakeApp app = os.app(400, QStringLiteral("com.example.Writer"), QStringLiteral("Writer"));
    FakeElement window = app.window(QStringLiteral("Doc"), {100, 100, 800, 600});
    window.add(QStringLiteral("AXButton"), QRectF(110, 133, 30, 30)).help(QStringLiteral("Bold (⌘B)"));
    start();
    const Result bold = click({120, 140});
    ASSERT_TRUE(bold.hint);
    EXPECT_EQ(bold.hint->keys, QStringLiteral("⌘B"));
    EXPECT_EQ(bold.hint->text, QStringLiteral("Bold"));
    EXPECT_EQ(bold.hint->key, QStringLiteral("label|com.example.Writer|Bold"));
}

TEST_F(EndToEndTest, AClickIntoASearchFieldGetsTheMenusFindKey) {
    FakeApp app = os.app(400, QStringLiteral("com.example.Mail"), QStringLiteral("Mail"));
    FakeElement edit = submenu(menuBar(app), QStringLiteral("Edit"));
    item(submenu(item(edit, QStringLiteral("Find")), QStringLiteral("Find")), QStringLiteral("Find…"),
         QStringLiteral("f"), 2);  // ⌥⌘F
    FakeElement window = app.window(QStringLiteral("Inbox"), {100, 100, 800, 600});
    FakeElement field = window.textField(QRectF(600, 130, 200, 24), QStringLiteral("AXSearchField"));
    field.title(QStringLiteral("Search mail"));
    start();

    os.ax.setFocus(field);  // the application focuses the field as the press lands
    const Result r = click({610, 140});
    EXPECT_EQ(r.action, MouseAction::focusText);
    ASSERT_TRUE(r.hint);
    EXPECT_EQ(r.hint->keys, QStringLiteral("⌥⌘F"));
    EXPECT_EQ(r.hint->text, QStringLiteral("“Find” from the app's own menus"));
    EXPECT_EQ(r.hint->key, QStringLiteral("textsearch|com.example.Mail"));
}

TEST_F(EndToEndTest, PacksKeepTheirPriorityAndRequirementsAndFillInVariables) {
    FakeApp app = os.app(400, QStringLiteral("com.example.Notes"), QStringLiteral("Notes"));
    FakeElement window = app.window(QStringLiteral("Notes"), {100, 100, 800, 600});
    window.button(QStringLiteral("Go"), QRectF(110, 133, 60, 30));
    const QList<Pack> packs = {
        pack(R"({"name": "Second", "apps": ["com.example.Notes"], "rules": [
            {"role": "AXButton", "keys": "⌘ 2", "text": "second"}]})"),
        pack(R"json({"name": "First", "apps": ["com.example.Notes"], "rules": [
            {"role": "AXButton", "keys": "⌘ 1", "text": "{title} in {app} ({bundle})"}]})json"),
        pack(R"({"name": "Helper", "apps": ["com.example.Notes"], "priority": 3, "requiresRunning": "com.example.Helper",
            "rules": [{"role": "AXButton", "keys": "⌘ 3", "text": "helper"}]})"),
        pack(R"({"name": "Alfred", "apps": ["com.example.Notes"], "priority": 2, "rules": [
            {"role": "AXButton", "needs": "alfredHotkey", "keys": "{hotkey}", "text": "Alfred"}]})"),
    };
    start(packs);
    EXPECT_EQ(keysAt({120, 140}), QStringLiteral("⌘ 2")) << "equal priorities keep their given order";

    os.app(500, QStringLiteral("com.example.Helper"), QStringLiteral("Helper"), ActivationPolicy::accessory);
    os.time.advance(4);
    EXPECT_EQ(keysAt({120, 140}), QStringLiteral("⌘ 3")) << "the helper runs now";

    OutsideSources sources = OutsideSources::live(os.platform());
    sources.alfredHotkey = [] { return std::optional(QStringLiteral("⌥ Space")); };
    start({packs[0], packs[1], packs[3]}, Settings{}, sources);
    EXPECT_EQ(keysAt({120, 140}), QStringLiteral("⌥ Space"));

    start({packs[1]});
    EXPECT_EQ(click({120, 140}).hint->text, QStringLiteral("Go in Notes (com.example.Notes)"));
}

TEST_F(EndToEndTest, APlainKeyAfterSwitchingWindowsSaysHowToGetBack) {
    FakeApp app = os.app(400, QStringLiteral("com.example.Player"), QStringLiteral("Player"));
    app.window(QStringLiteral("Library"), {100, 100, 600, 400}).button(QStringLiteral("Song"), QRectF(150, 200, 80, 30));
    app.window(QStringLiteral("Now playing"), {800, 100, 400, 300}).button(QStringLiteral("Play"), QRectF(850, 200, 60, 30));
    start({pack(R"({"name": "Player", "apps": ["com.example.Player"], "rules": [
        {"role": "AXButton", "title": "Play", "keys": "Space", "text": "Play / pause"}]})")});

    click({160, 210});
    const Result play = click({860, 210});
    ASSERT_TRUE(play.hint);
    EXPECT_EQ(play.hint->text, QStringLiteral("Play / pause. From another window: ⌘Tab first"));
    EXPECT_EQ(play.hint->key, QStringLiteral("rule|Player|Space|Play / pause"));
    EXPECT_EQ(click({860, 210}).hint->text, QStringLiteral("Play / pause")) << "the same window again";
}

TEST_F(EndToEndTest, ACloseButtonReadsTheMenusAtThePressForTheRelease) {
    FakeApp app = os.app(400, QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit"));
    FakeElement file = submenu(menuBar(app), QStringLiteral("File"));
    item(file, QStringLiteral("Close Window"), QStringLiteral("w"), 1);  // an unusual ⇧⌘W
    FakeElement window = app.window(QStringLiteral("Untitled"), {100, 100, 800, 600});
    window.windowButton(QStringLiteral("AXCloseButton"), {110, 105, 12, 12});
    // A window-button rule resolved through the menus, as the macOS pack had.
    start(builtInPacks() + QList<Pack>{pack(R"({"name": "Windows", "rules": [
        {"subrole": "AXCloseButton", "menu": "Close Window|Close", "keys": "⌃ W", "text": "Close window"}]})")});

    engine->mouseDown({115, 110});
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 0);
    os.time.runUntilIdle();
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 1) << "read while the button is held";
    engine->mouseUp({115, 110}, 1, false, os.time.now());
    os.time.runUntilIdle();
    ASSERT_EQ(results.size(), 1);
    ASSERT_TRUE(results[0].hint);
    EXPECT_EQ(results[0].hint->keys, QStringLiteral("⇧ ⌘ W"));
    EXPECT_EQ(results[0].hint->text, QStringLiteral("Close window"));
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 1);
}

TEST_F(EndToEndTest, APagesAddressIsReadOnlyForABrowsersWebAreaWhileSitePacksExist) {
    auto pageIn = [&](qint32 pid, const QString& bundleId, QRectF frame) {
        FakeApp app = os.app(pid, bundleId, bundleId);
        FakeElement web = app.window(bundleId, frame).add(QStringLiteral("AXWebArea"), frame);
        web.set(QStringLiteral("AXURL"), AXValue(QUrl(QStringLiteral("https://docs.google.com/document/d/1/edit"))));
        web.button(QStringLiteral("Share"), QRectF(frame.x() + 10, frame.y() + 10, 60, 30));
    };
    pageIn(300, QStringLiteral("chromium"), {100, 100, 500, 400});
    pageIn(400, QStringLiteral("com.example.Reader"), {700, 100, 500, 400});
    start();

    click({120, 120});
    EXPECT_EQ(reads(QStringLiteral("AXURL")), 1) << "a browser's page";
    click({720, 120});
    EXPECT_EQ(reads(QStringLiteral("AXURL")), 1) << "a web area in an application that is no browser";

    QList<Pack> withoutSites;
    for (const Pack& p : builtInPacks()) {
        if (!p.sites) withoutSites.append(p);
    }
    engine->configure(Settings{}, withoutSites);
    click({120, 120});
    EXPECT_EQ(reads(QStringLiteral("AXURL")), 1) << "no site packs";
}

TEST_F(EndToEndTest, ANeruHintNamesTheHotKeyUnderAStableKey) {
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config/neru")));
    QFile config(home.path() + QStringLiteral("/.config/neru/config.toml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[hotkeys]\n\"Cmd+Shift+Space\" = \"hints --action=left_click\"\n");
    config.close();
    os.app(500, QString::fromLatin1(Neru::bundleId), QStringLiteral("Neru"), ActivationPolicy::accessory);
    FakeApp app = os.app(400, QStringLiteral("com.example.Site"), QStringLiteral("Site"));
    app.window(QStringLiteral("Site"), {100, 100, 800, 600}).add(QStringLiteral("AXLink"), QRectF(110, 133, 60, 20))
        .title(QStringLiteral("Pricing"));

    OutsideSources sources = OutsideSources::live(os.platform());
    auto neru = std::make_shared<Neru::Reader>(home.path(), std::nullopt, os.clock);
    sources.neruClickHotkey = [neru] { return neru->clickHotkey(); };
    start(builtInPacks(), Settings{}, sources);

    const Result r = click({120, 140});
    ASSERT_TRUE(r.hint);
    EXPECT_EQ(r.hint->keys, QStringLiteral("⇧ ⌘ Space"));
    EXPECT_EQ(r.hint->text, QStringLiteral("Clicked 3× today. Neru ⇧⌘Space clicks it from the keyboard"));
    EXPECT_EQ(r.hint->minRepeats, 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^neru\\|com\\.example\\.Site\\|[0-9a-f]{12}$"))
                    .match(r.hint->key)
                    .hasMatch())
        << r.hint->key.toStdString();
    EXPECT_EQ(r.hint->key, Engine::neruKey(QStringLiteral("com.example.Site"), QStringLiteral("Pricing")));
    EXPECT_EQ(click({120, 140}).hint->key, r.hint->key);
}

TEST_F(EndToEndTest, WithoutOutsideSourcesOnlyTheClickedElementAndThePacksAnswer) {
    FakeApp editor = os.app(400, QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit"));
    FakeElement file = submenu(menuBar(editor), QStringLiteral("File"));
    item(file, QStringLiteral("Save…"), QStringLiteral("s"), 0);
    FakeElement window = editor.window(QStringLiteral("Untitled"), {100, 100, 800, 600});
    window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
    window.add(QStringLiteral("AXButton"), QRectF(210, 233, 30, 30)).help(QStringLiteral("Bold (⌘B)"));
    start(builtInPacks(), Settings{}, OutsideSources{});

    EXPECT_EQ(keysAt({120, 140}), std::nullopt);
    EXPECT_EQ(reads(QStringLiteral("AXMenuBar")), 0);
    EXPECT_EQ(keysAt({220, 240}), QStringLiteral("⌘B"));
}
