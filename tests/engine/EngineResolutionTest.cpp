// Turning a matching rule into a hint: running tools, variables, live keys,
// menu lookups, the shortcut and the hint key.

#include "EngineSearchFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;

namespace {

ElementInfo button(std::optional<QString> title, const QString& bundleId = kEditor) {
    ElementInfo info;
    info.role = QStringLiteral("AXButton");
    info.title = std::move(title);
    info.bundleId = bundleId;
    info.appName = QStringLiteral("Editor");
    info.pid = 42;
    return info;
}

// One pack: the rule under test, then a fallback that matches every button,
// so a skipped rule shows as the fallback's hint.
QList<Pack> withFallback(const QString& rule, const QString& packFields = {}) {
    const QString json = QStringLiteral(R"({"name": "P", %1 "rules": [%2,
        {"role": "AXButton", "keys": "⌘ 0", "text": "fallback"}]})")
                             .arg(packFields, rule);
    return {pack(json.toUtf8().constData())};
}

const QString kFallback = QStringLiteral("fallback");

class ResolutionTest : public SearchTest {
protected:
    std::optional<Hint> first(const ElementInfo& info, bool web = false) {
        return search.firstMatch(packs, info, MouseAction::click, web);
    }
    std::optional<QString> text(const QString& rule, const ElementInfo& info, bool web = false) {
        packs = withFallback(rule);
        const std::optional<Hint> hint = first(info, web);
        return hint ? std::optional(hint->text) : std::nullopt;
    }
    QList<Pack> packs;
};

}  // namespace

TEST(Substitute, ReplacesPresentVariablesInOnePass) {
    const HintSearch::Variables vars{QStringLiteral("Save {app}"), QStringLiteral("Editor"), QString(),
                                     QStringLiteral("⌘ Space"), std::nullopt};
    struct Case {
        QString text;
        QString want;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("no braces"), QStringLiteral("no braces")},
        {QStringLiteral("{title} in {app}"), QStringLiteral("Save {app} in Editor")},  // a value is not searched again
        {QStringLiteral("{app}{app}"), QStringLiteral("EditorEditor")},
        {QStringLiteral("[{bundle}]"), QStringLiteral("[]")},
        {QStringLiteral("{hotkey} opens"), QStringLiteral("⌘ Space opens")},
        {QStringLiteral("{workspace} stays"), QStringLiteral("{workspace} stays")},  // absent variable
        {QStringLiteral("{unknown} {app"), QStringLiteral("{unknown} {app")},
        {QStringLiteral("{{app}}"), QStringLiteral("{Editor}")},
        {QStringLiteral("}{app}{"), QStringLiteral("}Editor{")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(HintSearch::substitute(c.text, vars), c.want);
    }
}

TEST_F(ResolutionTest, RuleTextsGetTheElementsVariables) {
    const QString rule = QStringLiteral(R"({"role": "AXButton", "keys": "⌘ O", "text": "Open {title} in {app} ({bundle}) {hotkey}"})");
    EXPECT_EQ(text(rule, button(QStringLiteral("Notes"))),
              QStringLiteral("Open Notes in Editor (com.example.Editor) {hotkey}"));
    ElementInfo bare = button(std::nullopt);
    bare.appName.reset();
    bare.bundleId.reset();
    EXPECT_EQ(text(rule, bare), QStringLiteral("Open  in  () {hotkey}"));
}

TEST_F(ResolutionTest, TheShortcutComesFromTheFinalKeys) {
    struct Case {
        QString keys;
        std::optional<Shortcut> want;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("⌘ ⇧ S"), shortcut(QStringLiteral("⇧ ⌘ S"))},
        {QStringLiteral("F"), Shortcut{Modifiers{}, QStringLiteral("F")}},
        {QStringLiteral("f"), Shortcut{Modifiers{}, QStringLiteral("F")}},
        {QStringLiteral("g i"), std::nullopt},
        {QStringLiteral("Space"), std::nullopt},
        {QStringLiteral("1"), std::nullopt},
        {QStringLiteral("⇧ H"), std::nullopt},
        {QStringLiteral("⌥ H/J/K/L"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        packs = withFallback(QStringLiteral(R"({"role": "AXButton", "keys": "%1", "text": "t"})").arg(c.keys));
        const std::optional<Hint> hint = first(button(QStringLiteral("X")));
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->keys, c.keys);
        EXPECT_EQ(hint->shortcut, c.want);
        EXPECT_EQ(hint->key, QStringLiteral("rule|P|") + c.keys + QStringLiteral("|t"));
        EXPECT_EQ(hint->minRepeats, std::nullopt);
        EXPECT_EQ(hint->withinDays, 1);
    }
}

TEST_F(ResolutionTest, ToolsThePackOrRuleRequiresMustRun) {
    const ElementInfo info = button(QStringLiteral("X"));
    packs = withFallback(QStringLiteral(R"({"role": "AXButton", "keys": "⌘ 1", "text": "rule"})"),
                         QStringLiteral(R"("requiresRunning": "com.example.Tool",)"));
    EXPECT_FALSE(first(info)) << "a pack that requires a tool that is not running contributes nothing";
    EXPECT_EQ(text(QStringLiteral(R"({"role": "AXButton", "requiresRunning": "com.example.Tool", "keys": "⌘ 1", "text": "rule"})"),
                   info),
              kFallback);

    run(5, QStringLiteral("com.example.Tool"));
    time.advance(4);
    EXPECT_EQ(text(QStringLiteral(R"({"role": "AXButton", "requiresRunning": "com.example.Tool", "keys": "⌘ 1", "text": "rule"})"),
                   info),
              QStringLiteral("rule"));
    packs = withFallback(QStringLiteral(R"({"role": "AXButton", "keys": "⌘ 1", "text": "rule"})"),
                         QStringLiteral(R"("requiresRunning": "com.example.Tool",)"));
    EXPECT_EQ(first(info)->text, QStringLiteral("rule"));
}

TEST_F(ResolutionTest, AlfredsHotKeyBecomesAVariableOrTheRuleIsSkipped) {
    const QString rule =
        QStringLiteral(R"({"role": "AXButton", "needs": "alfredHotkey", "keys": "{hotkey}", "text": "Alfred: {hotkey}"})");
    EXPECT_EQ(text(rule, button(QStringLiteral("X"))), kFallback);
    alfred = QStringLiteral("⌥ Space");
    packs = withFallback(rule);
    const std::optional<Hint> hint = first(button(QStringLiteral("X")));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->keys, QStringLiteral("⌥ Space"));
    EXPECT_EQ(hint->text, QStringLiteral("Alfred: ⌥ Space"));
    EXPECT_EQ(hint->shortcut, shortcut(QStringLiteral("⌥ Space")));

    // Asked only for a rule that matches the element.
    alfredReads = 0;
    ElementInfo link = button(QStringLiteral("X"));
    link.role = QStringLiteral("AXLink");
    EXPECT_FALSE(first(link));
    EXPECT_EQ(alfredReads, 0);
}

TEST_F(ResolutionTest, TheWorkspaceOfADockItemsApplication) {
    ElementInfo dockItem;
    dockItem.role = QStringLiteral("AXDockItem");
    dockItem.title = QStringLiteral("Notes");
    dockItem.targetBundleId = QStringLiteral("com.apple.Notes");
    const QString rule = QStringLiteral(
        R"({"role": "AXDockItem", "needs": "aerospaceWorkspace", "keys": "⌥ {workspace}", "text": "Notes is on {workspace}"})");
    packs = {pack(QStringLiteral(R"({"name": "Dock", "rules": [%1, {"role": "AXDockItem", "keys": "⌘ Space", "text": "fallback"}]})")
                      .arg(rule)
                      .toUtf8()
                      .constData())};
    workspaces = {{QStringLiteral("com.apple.Notes"), QStringLiteral("3")}};

    EXPECT_EQ(first(dockItem)->text, kFallback) << "AeroSpace is not running";
    EXPECT_EQ(workspaceLists, 0);

    run(9, HintSearch::aerospaceId);
    time.advance(4);
    std::optional<Hint> hint = first(dockItem);
    EXPECT_EQ(hint->text, QStringLiteral("Notes is on 3"));
    EXPECT_EQ(hint->keys, QStringLiteral("⌥ 3"));
    EXPECT_EQ(workspaceLists, 1);

    // The list preloaded at the press is used instead of running the tool.
    search.dockWorkspaces = QHash<QString, QString>{{QStringLiteral("com.apple.Notes"), QStringLiteral("W")}};
    EXPECT_EQ(first(dockItem)->keys, QStringLiteral("⌥ W"));
    EXPECT_EQ(workspaceLists, 1);

    struct Case {
        const char* name;
        QHash<QString, QString> list;
        std::optional<QString> target;
    };
    const std::vector<Case> skipped = {
        {"no window of the application", {{QStringLiteral("com.apple.Mail"), QStringLiteral("2")}},
         QStringLiteral("com.apple.Notes")},
        {"an empty list", {}, QStringLiteral("com.apple.Notes")},
        {"not a Dock item of an application", {{QStringLiteral("com.apple.Notes"), QStringLiteral("3")}}, std::nullopt},
    };
    for (const Case& c : skipped) {
        SCOPED_TRACE(c.name);
        search.dockWorkspaces = c.list;
        ElementInfo info = dockItem;
        info.targetBundleId = c.target;
        EXPECT_EQ(first(info)->text, kFallback);
    }
}

TEST_F(ResolutionTest, LiveKeysComeFromTheToolsOrSkipTheRule) {
    spotlight = QStringLiteral("⌃ Space");
    vscode = QStringLiteral("⌘ ⇧ K");
    aerospaceKeys = {{QStringLiteral("focus"), QStringLiteral("⌥ H/J/K/L")},
                     {QStringLiteral("workspace"), QStringLiteral("⌥ 3")}};
    const ElementInfo code = button(QStringLiteral("Palette"), QStringLiteral("code"));
    const ElementInfo editor = button(QStringLiteral("Palette"));
    struct Case {
        const char* name;
        QString live;
        ElementInfo info;
        bool aerospace;
        QString keys;  // the fallback's keys when the rule is skipped
    };
    const std::vector<Case> cases = {
        {"raycast never yields", QStringLiteral("raycast"), editor, true, QStringLiteral("⌘ 0")},
        {"vimium never yields", QStringLiteral("vimium"), editor, true, QStringLiteral("⌘ 0")},
        {"an unknown source", QStringLiteral("aerospace.fly"), editor, true, QStringLiteral("⌘ 0")},
        {"spotlight", QStringLiteral("spotlight"), editor, false, QStringLiteral("⌃ Space")},
        {"AeroSpace not running", QStringLiteral("aerospace.focus"), editor, false, QStringLiteral("⌘ 0")},
        {"AeroSpace running", QStringLiteral("aerospace.focus"), editor, true, QStringLiteral("⌥ H/J/K/L")},
        {"AeroSpace without that binding", QStringLiteral("aerospace.move"), editor, true, QStringLiteral("⌘ 0")},
        {"VS Code's own binding", QStringLiteral("vscode:workbench.action.showCommands"), code, false,
         QStringLiteral("⌘ ⇧ K")},
        {"an editor VS Code does not know", QStringLiteral("vscode:workbench.action.showCommands"), editor, false,
         QStringLiteral("⌘ 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apps.clear();
        if (c.aerospace) run(9, HintSearch::aerospaceId);
        time.advance(4);
        packs = withFallback(
            QStringLiteral(R"({"role": "AXButton", "liveKeys": "%1", "keys": "⌘ ⇧ {title}", "text": "t"})").arg(c.live));
        const std::optional<Hint> hint = first(c.info);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->keys, c.keys);
    }
    // The editor was asked with its folder, the command and the rule's own keys.
    EXPECT_EQ(vscodeAsked, (QStringList{QStringLiteral("Code"), QStringLiteral("workbench.action.showCommands"),
                                        QStringLiteral("⌘ ⇧ Palette")}));
}

TEST_F(ResolutionTest, AChangedLiveBindingGivesANewHintKey) {
    aerospaceKeys = {{QStringLiteral("focus"), QStringLiteral("⌥ H/J/K/L")}};
    run(9, HintSearch::aerospaceId);
    packs = withFallback(QStringLiteral(R"({"role": "AXButton", "liveKeys": "aerospace.focus", "keys": "x", "text": "Focus"})"));
    const QString before = first(button(QStringLiteral("X")))->key;
    aerospaceKeys = {{QStringLiteral("focus"), QStringLiteral("⌃ H/J/K/L")}};
    const QString after = first(button(QStringLiteral("X")))->key;
    EXPECT_EQ(before, QStringLiteral("rule|P|⌥ H/J/K/L|Focus"));
    EXPECT_EQ(after, QStringLiteral("rule|P|⌃ H/J/K/L|Focus"));
}

TEST_F(ResolutionTest, AMenuNamedByTheRuleGivesItsKeys) {
    menu(42, {{QStringLiteral("Save As..."), QStringLiteral("⌘ ⇧ S")},
              {QStringLiteral("Export"), std::nullopt},
              {QStringLiteral("Print…"), QStringLiteral("⌘ P")}});
    menu(77, {{QStringLiteral("New Note"), QStringLiteral("⌘ N")}});
    run(77, QStringLiteral("com.apple.Notes"));
    struct Case {
        const char* name;
        QString menuFields;
        QString keys;
    };
    const std::vector<Case> cases = {
        {"an ellipsis meets three dots, whatever the case", QStringLiteral(R"("menu": "SAVE AS…")"),
         QStringLiteral("⇧ ⌘ S")},
        {"three dots meet an ellipsis", QStringLiteral(R"("menu": "print...")"), QStringLiteral("⌘ P")},
        {"the first alternative that names an item", QStringLiteral(R"("menu": "Duplicate|Print|Save As")"),
         QStringLiteral("⌘ P")},
        {"an item without shortcut skips the rule", QStringLiteral(R"("menu": "Export|Print")"), QStringLiteral("⌘ 0")},
        {"no alternative names an item", QStringLiteral(R"("menu": "Duplicate|Rename")"), QStringLiteral("⌘ 0")},
        {"no alternative at all", QStringLiteral(R"("menu": "||")"), QStringLiteral("⌘ 0")},
        {"a blank alternative names nothing", QStringLiteral(R"("menu": " … |Print")"), QStringLiteral("⌘ P")},
        {"another application's menus", QStringLiteral(R"("menu": "New Note", "menuApp": "com.apple.Notes")"),
         QStringLiteral("⌘ N")},
        {"an application that is not running", QStringLiteral(R"("menu": "New Note", "menuApp": "com.apple.Mail")"),
         QStringLiteral("⌘ 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        packs = withFallback(QStringLiteral(R"({"role": "AXButton", %1, "keys": "⌘ 9", "text": "t"})").arg(c.menuFields));
        const std::optional<Hint> hint = first(button(QStringLiteral("X")));
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->keys, c.keys);
        if (hint->text == QLatin1String("t")) {
            EXPECT_EQ(hint->key, QStringLiteral("rule|P|") + c.keys + QStringLiteral("|t"));
        }
    }
    EXPECT_EQ(menuReads, 2) << "one walk per process while the cache is fresh";

    packs = withFallback(QStringLiteral(R"({"role": "AXButton", "menu": "Duplicate", "keys": "⌘ 9", "text": "t"})"));
    EXPECT_EQ(first(button(QStringLiteral("X")), true)->keys, QStringLiteral("⌘ 9")) << "site rules keep their keys";
}

TEST_F(ResolutionTest, OutsideSourcesAreAskedOnlyForAMatchingRule) {
    run(9, HintSearch::aerospaceId);
    packs = {pack(R"({"name": "P", "rules": [
        {"role": "AXLink", "needs": "alfredHotkey", "keys": "{hotkey}", "text": "a"},
        {"role": "AXLink", "needs": "aerospaceWorkspace", "keys": "x", "text": "b"},
        {"role": "AXLink", "liveKeys": "aerospace.focus", "keys": "x", "text": "c"},
        {"role": "AXLink", "menu": "Save", "keys": "x", "text": "d"}]})")};
    EXPECT_FALSE(first(button(QStringLiteral("X"))));
    EXPECT_EQ(alfredReads + workspaceLists + aerospaceKeyReads + menuReads, 0);
}
