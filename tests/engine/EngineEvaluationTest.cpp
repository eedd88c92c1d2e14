// The order in which the engine asks for a hint, and the hints it builds
// without a pack.

#include "EngineSearchFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tipwell;
using namespace tipwell::testing;

namespace {

const char* kEditorPack = R"({"name": "Editor", "apps": ["com.example.Editor"], "rules": [
    {"role": "AXMenuItem", "title": "Copy", "keys": "⌘ C", "text": "Copy from the pack"},
    {"role": "AXButton", "title": "Play", "keys": "Space", "text": "Play"},
    {"role": "AXButton", "title": "Share", "keys": "⌘ ⇧ S", "text": "Share"}]})";
const char* kEverywhere = R"({"name": "Everywhere", "rules": [
    {"role": "AXButton", "title": "Close", "keys": "⌘ W", "text": "Close"},
    {"role": "AXButton", "title": "Mute", "keys": "M", "text": "Mute"},
    {"on": "rightClick", "role": "AXButton", "title": "OK", "keys": "⌘ I", "text": "Info"},
    {"on": "focusWindow", "role": "AXButton", "title": "Inbox", "keys": "⌘ 1", "text": "Inbox"},
    {"on": "focusMonitor", "role": "AXButton", "title": "Inbox", "keys": "⌘ 2", "text": "Inbox elsewhere"}]})";

class EvaluationTest : public SearchTest {
protected:
    EvaluationTest() {
        configure({pack(kEditorPack), pack(kEverywhere)});
        menu(42, {{QStringLiteral("Save…"), QStringLiteral("⌘ S")},
                  {QStringLiteral("Print"), std::nullopt},
                  {QStringLiteral("Search"), std::nullopt},
                  {QStringLiteral("Find..."), QStringLiteral("⌘ F")}});
        run(7, QString::fromLatin1(Neru::bundleId));
        neru = shortcut(QStringLiteral("⌃ ⌥ F"));
    }
};

struct Case {
    const char* name;
    ElementInfo info;
    MouseAction action = MouseAction::click;
    // keys, text, hint key; all empty for no hint
    QString keys;
    QString text;
    QString key;
};

}  // namespace

TEST_F(EvaluationTest, EachSourceAnswersInItsTurn) {
    ElementInfo copy = element(QStringLiteral("AXMenuItem"), QStringLiteral("Copy"));
    copy.shortcut = shortcut(QStringLiteral("⌘ C"));
    ElementInfo open = element(QStringLiteral("AXMenuItem"), QStringLiteral("Open"));
    open.shortcut = shortcut(QStringLiteral("⌘ O"));
    ElementInfo untitledItem = element(QStringLiteral("AXMenuItem"), std::nullopt);
    untitledItem.shortcut = shortcut(QStringLiteral("⌥ ⌘ K"));
    ElementInfo ok = element(QStringLiteral("AXButton"), QStringLiteral("OK"));
    ok.isDefaultButton = true;
    ElementInfo untitledDefault = element(QStringLiteral("AXButton"), std::nullopt);
    untitledDefault.isDefaultButton = true;
    ElementInfo both = element(QStringLiteral("AXButton"), QStringLiteral("Done"));
    both.isDefaultButton = true;
    both.isCancelButton = true;
    ElementInfo dismiss = element(QStringLiteral("AXButton"), QStringLiteral("Dismiss"));
    dismiss.isCancelButton = true;
    ElementInfo untitledCancel = element(QStringLiteral("AXButton"), std::nullopt);
    untitledCancel.isCancelButton = true;
    ElementInfo bold = element(QStringLiteral("AXCheckBox"), std::nullopt);
    bold.help = QStringLiteral("Bold (⌘B)");
    ElementInfo onlyKeys = element(QStringLiteral("AXButton"), QStringLiteral("Italic"));
    onlyKeys.help = QStringLiteral("⌘I");
    ElementInfo onlyKeysUntitled = element(QStringLiteral("AXButton"), std::nullopt);
    onlyKeysUntitled.help = QStringLiteral("⌘U");
    ElementInfo secondLabel = element(QStringLiteral("AXButton"), QStringLiteral("Export"));
    secondLabel.help = QStringLiteral("Export the file (⇧⌘E)");
    ElementInfo divide = element(QStringLiteral("AXButton"), QStringLiteral("÷"));
    divide.help = QStringLiteral("Divide [/]");
    ElementInfo clear = element(QStringLiteral("AXButton"), QStringLiteral("Clear [Escape]"));
    clear.help = QStringLiteral("Clear all (⌘K)");
    ElementInfo nextLink = element(QStringLiteral("AXLink"), QStringLiteral("Next [N]"));
    ElementInfo text = element(QStringLiteral("AXStaticText"), QStringLiteral("Press ⌘K to link"));
    ElementInfo menuEntry = element(QStringLiteral("AXMenuItem"), QStringLiteral("Zoom"));
    menuEntry.ancestorRoles = {QStringLiteral("AXMenu"), QStringLiteral("AXMenuBarItem"), QStringLiteral("AXMenuBar")};
    menuEntry.ancestorSubroles = {QString(), QString(), QString()};
    ElementInfo extraEntry = menuEntry;
    extraEntry.ancestorSubroles = {QString(), QStringLiteral("AXMenuExtra"), QString()};
    ElementInfo link = element(QStringLiteral("AXLink"), QStringLiteral("Go"));
    ElementInfo heading = element(QStringLiteral("AXHeading"), QStringLiteral("Go"));
    ElementInfo nothing = element(QStringLiteral("AXGroup"), std::nullopt);
    ElementInfo pageSave = element(QStringLiteral("AXButton"), QStringLiteral("Save"));
    pageSave.ancestorRoles = {QStringLiteral("AXGroup"), QStringLiteral("AXWebArea"), QStringLiteral("AXWindow")};

    const std::vector<Case> cases = {
        {"a pack rule beats the item's own shortcut", copy, MouseAction::click, QStringLiteral("⌘ C"),
         QStringLiteral("Copy from the pack"), QStringLiteral("rule|Editor|⌘ C|Copy from the pack")},
        {"a menu item's own shortcut", open, MouseAction::click, QStringLiteral("⌘O"), QStringLiteral("Open"),
         QStringLiteral("menu|com.example.Editor|Open")},
        {"an untitled menu item", untitledItem, MouseAction::click, QStringLiteral("⌥⌘K"), QStringLiteral("Menu item"),
         QStringLiteral("menu|com.example.Editor|")},
        {"a default button", ok, MouseAction::click, QStringLiteral("↩"), QStringLiteral("OK is the default button"),
         QStringLiteral("default|com.example.Editor")},
        {"an untitled default button", untitledDefault, MouseAction::click, QStringLiteral("↩"),
         QStringLiteral("This is the default button"), QStringLiteral("default|com.example.Editor")},
        {"default and cancel at once is the default", both, MouseAction::click, QStringLiteral("↩"),
         QStringLiteral("Done is the default button"), QStringLiteral("default|com.example.Editor")},
        {"a cancel button", dismiss, MouseAction::click, QStringLiteral("Esc"), QStringLiteral("Dismiss"),
         QStringLiteral("cancel|com.example.Editor")},
        {"an untitled cancel button", untitledCancel, MouseAction::click, QStringLiteral("Esc"),
         QStringLiteral("Cancel"), QStringLiteral("cancel|com.example.Editor")},
        {"a right click on a default button goes to the global packs", ok, MouseAction::rightClick,
         QStringLiteral("⌘ I"), QStringLiteral("Info"), QStringLiteral("rule|Everywhere|⌘ I|Info")},
        {"a button named like a menu item", element(QStringLiteral("AXButton"), QStringLiteral("save")),
         MouseAction::click, QStringLiteral("⌘S"), QStringLiteral("save"),
         QStringLiteral("button|com.example.Editor|save")},
        {"a web page's own button is not the application's menu command", pageSave, MouseAction::click,
         QStringLiteral("⌃ ⌥ F"), {}, HintSearch::neruKey(kEditor, QStringLiteral("Save"))},
        {"a menu item without shortcut gives the button nothing",
         element(QStringLiteral("AXButton"), QStringLiteral("Print")), MouseAction::click, QStringLiteral("⌃ ⌥ F"), {},
         HintSearch::neruKey(kEditor, QStringLiteral("Print"))},
        {"a button titled only with dots finds no menu item", element(QStringLiteral("AXButton"), QStringLiteral("…")),
         MouseAction::click, QStringLiteral("⌃ ⌥ F"), {}, HintSearch::neruKey(kEditor, QStringLiteral("…"))},
        {"a global rule", element(QStringLiteral("AXButton"), QStringLiteral("Close")), MouseAction::click,
         QStringLiteral("⌘ W"), QStringLiteral("Close"), QStringLiteral("rule|Everywhere|⌘ W|Close")},
        {"a tooltip with a shortcut", bold, MouseAction::click, QStringLiteral("⌘B"), QStringLiteral("Bold"),
         QStringLiteral("label|com.example.Editor|Bold")},
        {"a tooltip of only a shortcut takes the title", onlyKeys, MouseAction::click, QStringLiteral("⌘I"),
         QStringLiteral("Italic"), QStringLiteral("label|com.example.Editor|Italic")},
        {"a tooltip of only a shortcut without a title", onlyKeysUntitled, MouseAction::click, QStringLiteral("⌘U"),
         QStringLiteral("This button"), QStringLiteral("label|com.example.Editor|This button")},
        {"the first label with a shortcut is used", secondLabel, MouseAction::click, QStringLiteral("⇧⌘E"),
         QStringLiteral("Export the file"), QStringLiteral("label|com.example.Editor|Export the file")},
        {"a button's plain key in brackets", divide, MouseAction::click, QStringLiteral("/"), QStringLiteral("Divide"),
         QStringLiteral("label|com.example.Editor|Divide")},
        {"a written key with a modifier beats a bracketed plain key", clear, MouseAction::click, QStringLiteral("⌘K"),
         QStringLiteral("Clear all"), QStringLiteral("label|com.example.Editor|Clear all")},
        {"a bracketed plain key only on a button", nextLink, MouseAction::click, QStringLiteral("⌃ ⌥ F"), {},
         HintSearch::neruKey(kEditor, QStringLiteral("Next [N]"))},
        {"text content gets no label hint", text, MouseAction::click, {}, {}, {}},
        {"a menu-bar item without shortcut gets no menu search", menuEntry, MouseAction::click, {}, {}, {}},
        {"a status menu's item gets no menu search", extraEntry, MouseAction::click, {}, {}, {}},
        {"a clickable element with a title gets Neru", link, MouseAction::click, QStringLiteral("⌃ ⌥ F"),
         QStringLiteral("Clicked 3× today. Neru ⌃⌥F clicks it from the keyboard"),
         QStringLiteral("neru|com.example.Editor|6cc8519b9158")},
        {"a heading is not clickable", heading, MouseAction::click, {}, {}, {}},
        {"a double click gets no built-in hint", link, MouseAction::doubleClick, {}, {}, {}},
        {"nothing anywhere", nothing, MouseAction::click, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Hint> hint = search.evaluate(c.info, c.action, std::nullopt);
        if (c.key.isEmpty()) {
            EXPECT_FALSE(hint) << keyOf(hint)->toStdString();
            continue;
        }
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->keys, c.keys);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(hint->text, c.text);
        }
        EXPECT_EQ(hint->key, c.key);
        EXPECT_EQ(hint->appName, QStringLiteral("Editor"));
        EXPECT_EQ(hint->withinDays, 1);
    }
}

TEST_F(EvaluationTest, BuiltInHintsCarryTheShortcutTheyShow) {
    ElementInfo open = element(QStringLiteral("AXMenuItem"), QStringLiteral("Open"));
    open.shortcut = shortcut(QStringLiteral("⌘ O"));
    ElementInfo ok = element(QStringLiteral("AXButton"), QStringLiteral("OK"));
    ok.isDefaultButton = true;
    ElementInfo bold = element(QStringLiteral("AXButton"), std::nullopt);
    bold.help = QStringLiteral("Bold (⌘B)");

    EXPECT_EQ(search.evaluate(open, MouseAction::click, std::nullopt)->shortcut, shortcut(QStringLiteral("⌘ O")));
    EXPECT_EQ(search.evaluate(ok, MouseAction::click, std::nullopt)->shortcut, std::nullopt);
    EXPECT_EQ(search.evaluate(bold, MouseAction::click, std::nullopt)->shortcut, shortcut(QStringLiteral("⌘ B")));
    EXPECT_EQ(search.evaluate(element(QStringLiteral("AXButton"), QStringLiteral("Save")), MouseAction::click,
                              std::nullopt)
                  ->shortcut,
              shortcut(QStringLiteral("⌘ S")));
}

TEST_F(EvaluationTest, SettingsSwitchTheirStepsOff) {
    ElementInfo bold = element(QStringLiteral("AXButton"), std::nullopt);
    bold.help = QStringLiteral("Bold (⌘B)");
    const ElementInfo link = element(QStringLiteral("AXLink"), QStringLiteral("Go"));
    ElementInfo inbox = element(QStringLiteral("AXButton"), QStringLiteral("Inbox"));

    ASSERT_TRUE(search.evaluate(bold, MouseAction::click, std::nullopt));
    ASSERT_TRUE(search.evaluate(link, MouseAction::click, std::nullopt));
    ASSERT_TRUE(search.evaluate(inbox, MouseAction::click, MouseAction::focusWindow));

    settings.labelHints = false;
    settings.neruHints = false;
    settings.focusHints = false;
    configure({pack(kEditorPack), pack(kEverywhere)});
    EXPECT_FALSE(search.evaluate(bold, MouseAction::click, std::nullopt));
    EXPECT_FALSE(search.evaluate(link, MouseAction::click, std::nullopt));
    // Without focus rules the Inbox button falls through to Neru, which is off.
    EXPECT_FALSE(search.evaluate(inbox, MouseAction::click, MouseAction::focusWindow));
}

TEST_F(EvaluationTest, FocusRulesAnswerOnlyAPressThatMovedTheFocus) {
    const ElementInfo inbox = element(QStringLiteral("AXButton"), QStringLiteral("Inbox"));
    settings.neruHints = false;
    configure({pack(kEditorPack), pack(kEverywhere)});
    EXPECT_EQ(keyOf(search.evaluate(inbox, MouseAction::click, MouseAction::focusWindow)),
              QStringLiteral("rule|Everywhere|⌘ 1|Inbox"));
    EXPECT_EQ(keyOf(search.evaluate(inbox, MouseAction::click, MouseAction::focusMonitor)),
              QStringLiteral("rule|Everywhere|⌘ 2|Inbox elsewhere"));
    EXPECT_FALSE(search.evaluate(inbox, MouseAction::click, std::nullopt));
}

TEST_F(EvaluationTest, APlainKeyFromAnAppPackAfterAWindowSwitchSaysHowToGetBack) {
    const ElementInfo play = element(QStringLiteral("AXButton"), QStringLiteral("Play"));
    const ElementInfo mute = element(QStringLiteral("AXButton"), QStringLiteral("Mute"));
    const ElementInfo share = element(QStringLiteral("AXButton"), QStringLiteral("Share"));
    struct Reach {
        const char* name;
        bool aerospace;
        QHash<QString, QString> bindings;
        MouseAction focus;
        QString text;
    };
    const QHash<QString, QString> standard = {{QStringLiteral("focus"), QStringLiteral("⌥ H/J/K/L")},
                                              {QStringLiteral("monitor"), QStringLiteral("⌥ O")}};
    const std::vector<Reach> reaches = {
        {"no AeroSpace", false, standard, MouseAction::focusWindow, QStringLiteral("Play. From another window: ⌘Tab first")},
        {"AeroSpace, another window", true, standard, MouseAction::focusWindow,
         QStringLiteral("Play. From another window: ⌥H/J/K/L first")},
        {"AeroSpace, another display", true, standard, MouseAction::focusMonitor,
         QStringLiteral("Play. From another window: ⌥O first")},
        {"AeroSpace with other bindings", true,
         {{QStringLiteral("focus"), QStringLiteral("⌃ H/J/K/L")}, {QStringLiteral("monitor"), QStringLiteral("⌥ P")}},
         MouseAction::focusWindow, QStringLiteral("Play. From another window: ⌘Tab first")},
        {"AeroSpace with other bindings, another display", true, {{QStringLiteral("focus"), QStringLiteral("⌥ H/J/K/L")}},
         MouseAction::focusMonitor, QStringLiteral("Play. From another window: ⌘Tab first")},
    };
    for (const Reach& r : reaches) {
        SCOPED_TRACE(r.name);
        apps.clear();
        if (r.aerospace) run(9, HintSearch::aerospaceId);
        time.advance(4);  // past the running-applications refresh
        aerospaceKeys = r.bindings;
        const std::optional<Hint> hint = search.evaluate(play, MouseAction::click, r.focus);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->text, r.text);
        EXPECT_EQ(hint->key, QStringLiteral("rule|Editor|Space|Play"));  // the key keeps the text without suffix
    }

    // AeroSpace is asked only when the suffix is wanted.
    aerospaceKeyReads = 0;
    EXPECT_EQ(search.evaluate(play, MouseAction::click, std::nullopt)->text, QStringLiteral("Play"));
    EXPECT_EQ(search.evaluate(share, MouseAction::click, MouseAction::focusWindow)->text, QStringLiteral("Share"));
    EXPECT_EQ(aerospaceKeyReads, 0);
    // A global pack's plain key gets nothing appended.
    EXPECT_EQ(search.evaluate(mute, MouseAction::click, MouseAction::focusWindow)->text, QStringLiteral("Mute"));
}

TEST(ReachFirst, RewritesOnlyPlainKeysAfterAFocusChange) {
    struct Case {
        const char* name;
        QString keys;
        std::optional<MouseAction> focus;
        bool aerospace;
        QString text;
    };
    const std::vector<Case> cases = {
        {"plain, another window, AeroSpace", QStringLiteral("Space"), MouseAction::focusWindow, true,
         QStringLiteral("Play / pause. From another window: ⌥H/J/K/L first")},
        {"plain, another display, AeroSpace", QStringLiteral("Space"), MouseAction::focusMonitor, true,
         QStringLiteral("Play / pause. From another window: ⌥O first")},
        {"plain, another display, no AeroSpace", QStringLiteral("Space"), MouseAction::focusMonitor, false,
         QStringLiteral("Play / pause. From another window: ⌘Tab first")},
        {"shift is still plain", QStringLiteral("⇧ H"), MouseAction::focusWindow, false,
         QStringLiteral("Play / pause. From another window: ⌘Tab first")},
        {"same window", QStringLiteral("Space"), std::nullopt, true, QStringLiteral("Play / pause")},
        {"command", QStringLiteral("⌘ W"), MouseAction::focusWindow, true, QStringLiteral("Play / pause")},
        {"option", QStringLiteral("⌥ H/J/K/L"), MouseAction::focusWindow, false, QStringLiteral("Play / pause")},
        {"control", QStringLiteral("⌃ Tab"), MouseAction::focusWindow, false, QStringLiteral("Play / pause")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hint hint;
        hint.keys = c.keys;
        hint.text = QStringLiteral("Play / pause");
        hint.key = QStringLiteral("x");
        const Hint out = HintSearch::reachFirst(hint, c.focus, c.aerospace);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.keys, hint.keys);
        EXPECT_EQ(out.key, hint.key);
        EXPECT_EQ(out.id, hint.id);
    }
}
