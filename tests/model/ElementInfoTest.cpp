#include "model/ElementInfo.h"
#include "model/Rule.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

// ---------------------------------------------------------------------------
// labels

TEST(ElementInfoLabels, OwnTextsElseParentLabels) {
    struct Case {
        const char* name;
        ElementInfo info;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"title, detail and help in that order",
         {.title = "Save", .detail = "Save the file", .help = "Saves (⌘S)", .parentLabels = {"Toolbar"}},
         {"Save", "Save the file", "Saves (⌘S)"}},
        {"only help", {.help = "Bold (⌘B)", .parentLabels = {"Format"}}, {"Bold (⌘B)"}},
        {"empty texts count as absent", {.title = "", .detail = "Close", .help = ""}, {"Close"}},
        {"no texts of its own: the parent's", {.parentLabels = {"Sidebar", "Navigation"}}, {"Sidebar", "Navigation"}},
        {"empty texts and parent labels", {.title = "", .parentLabels = {"Sidebar"}}, {"Sidebar"}},
        {"nothing at all", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strs(c.info.labels()), c.want);
    }
}

// ---------------------------------------------------------------------------
// summary

TEST(ElementInfoSummary, JoinsPresentPartsWithMiddleDot) {
    struct Case {
        const char* name;
        ElementInfo info;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"everything", {.role = "AXButton", .subrole = "AXCloseButton", .title = "Close", .appName = "Safari"},
         "AXButton · AXCloseButton · Close · Safari"},
        {"role alone has no separator", {.role = "AXGroup"}, "AXGroup"},
        {"gaps are skipped", {.role = "AXButton", .title = "Back", .appName = "Finder"}, "AXButton · Back · Finder"},
        {"empty texts are skipped", {.role = "AXButton", .subrole = "", .title = "", .appName = "Mail"},
         "AXButton · Mail"},
        {"detail and help are not part of it", {.role = "AXButton", .detail = "Go", .help = "Goes"}, "AXButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(c.info.summary()), c.want);
    }
}

// The inspector's bubble names the element as a Linux desktop does, never by
// the pack format's role names.
TEST(ElementInfoDescribed, NamesTheElementInWords) {
    struct Case {
        const char* name;
        ElementInfo info;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"a menu of the menu bar", {.role = "AXMenuBarItem", .title = "File", .appName = "Text Editor"},
         "Menu · File · Text Editor"},
        {"a toggle button by its subrole", {.role = "AXCheckBox", .subrole = "AXToggle", .title = "Bold"},
         "Toggle button · Bold"},
        {"a window's subrole says nothing", {.role = "AXWindow", .subrole = "AXStandardWindow", .title = "Notes"},
         "Window · Notes"},
        {"a tab", {.role = "AXRadioButton", .subrole = "AXTabButton", .title = "Inbox"}, "Tab · Inbox"},
        {"a role without words", {.role = "AXUnknown", .appName = "Mail"}, "Element · Mail"},
        {"empty texts are skipped", {.role = "AXButton", .title = "", .appName = ""}, "Button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = str(c.info.described());
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(got.find("AX"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// ruleSnippet

TEST(ElementInfoRuleSnippet, Examples) {
    struct Case {
        const char* name;
        ElementInfo info;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"toolbar button with a title",
         {.role = "AXButton", .title = "Save", .bundleId = "com.apple.TextEdit", .ancestorRoles = {"AXToolbar", "AXWindow"}},
         "// com.apple.TextEdit\n"
         R"({ "role": "AXButton", "title": "Save", "inside": "AXToolbar", "keys": "", "text": "" })"},
        {"no bundle id",
         {.role = "AXButton", .title = "OK"},
         "// unknown app\n"
         R"({ "role": "AXButton", "title": "OK", "keys": "", "text": "" })"},
        {"help and detail comments, subrole, label from the detail",
         {.role = "AXButton", .subrole = "AXCloseButton", .detail = "Close tab", .help = "Close this tab (⌘W)",
          .bundleId = "com.apple.Safari"},
         "// com.apple.Safari\n// tooltip: Close this tab (⌘W)\n// description: Close tab\n"
         R"({ "role": "AXButton", "subrole": "AXCloseButton", "label": "Close tab", "keys": "", "text": "" })"},
        {"the first label loses its written shortcut",
         {.role = "AXButton", .help = "Bold (⌘B)", .bundleId = "com.apple.Pages"},
         "// com.apple.Pages\n// tooltip: Bold (⌘B)\n"
         R"({ "role": "AXButton", "label": "Bold", "keys": "", "text": "" })"},
        {"a label that is only a shortcut stays whole",
         {.role = "AXButton", .help = "⌘B"},
         "// unknown app\n// tooltip: ⌘B\n"
         R"({ "role": "AXButton", "label": "⌘B", "keys": "", "text": "" })"},
        {"the parent's label when the element has none",
         {.role = "AXImage", .parentLabels = {"Inbox", "Mail"}, .ancestorRoles = {"AXCell"}},
         "// unknown app\n"
         R"({ "role": "AXImage", "label": "Inbox", "inside": "AXCell", "keys": "", "text": "" })"},
        {"neither title nor labels",
         {.role = "AXGroup"},
         "// unknown app\n"
         R"({ "role": "AXGroup", "keys": "", "text": "" })"},
        {"quote and backslash are escaped, slashes are not",
         {.role = "AXButton", .title = R"(Say "hi" \ a/b)", .bundleId = "com.example.app"},
         "// com.example.app\n"
         R"({ "role": "AXButton", "title": "Say \"hi\" \\ a/b", "keys": "", "text": "" })"},
        {"line breaks stay out of the comment lines",
         {.role = "AXButton", .title = "Go", .detail = "Line one\r\nline two", .help = "First\nsecond\rthird"},
         "// unknown app\n// tooltip: First second third\n// description: Line one line two\n"
         R"({ "role": "AXButton", "title": "Go", "keys": "", "text": "" })"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(c.info.ruleSnippet()), c.want);
    }
}

// Whatever the element's texts hold, the object line pastes into a pack as a
// rule that describes the same element.
TEST(ElementInfoRuleSnippet, ObjectLineIsAValidRule) {
    const ElementInfo info{.role = "AXButton",
                           .title = "Tab \"A\"\t\\ 1/2\nnext",
                           .help = "two\nlines",
                           .bundleId = "com.example.app",
                           .ancestorRoles = {"AXToolbar"}};
    const QStringList lines = info.ruleSnippet().split(u'\n');
    ASSERT_EQ(lines.size(), 3);  // one comment line per text, then the object
    QString error;
    const auto rule = Rule::decode(lines.last().toUtf8(), &error);
    ASSERT_TRUE(rule.has_value()) << str(error);
    EXPECT_EQ(rule->title, info.title);
    EXPECT_EQ(rule->role, QStringLiteral("AXButton"));
    EXPECT_EQ(rule->inside, QStringLiteral("AXToolbar"));
    EXPECT_TRUE(rule->keys.isEmpty());
    EXPECT_TRUE(rule->text.isEmpty());
}

// ---------------------------------------------------------------------------
// MouseAction names

TEST(MouseActionNames, SevenExactNames) {
    const std::vector<std::pair<MouseAction, const char*>> all = {
        {MouseAction::click, "click"},           {MouseAction::doubleClick, "doubleClick"},
        {MouseAction::rightClick, "rightClick"}, {MouseAction::drag, "drag"},
        {MouseAction::focusWindow, "focusWindow"}, {MouseAction::focusMonitor, "focusMonitor"},
        {MouseAction::focusText, "focusText"},
    };
    for (const auto& [action, name] : all) {
        SCOPED_TRACE(name);
        EXPECT_EQ(str(MouseActions::name(action)), name);
        EXPECT_EQ(MouseActions::fromName(QString::fromLatin1(name)), action);
    }
    for (const char* bad : {"Click", "double_click", "", " click", "tap"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(MouseActions::fromName(QString::fromLatin1(bad)).has_value());
    }
}

// ---------------------------------------------------------------------------
// Hint

TEST(HintIsPlainKey, CommandOptionControlMakeItNotPlain) {
    struct Case {
        const char* keys;
        bool plain;
    };
    const std::vector<Case> cases = {
        {"Space", true},   {"⇧ ⇥", true},    {"", true},      {"F", true},        {"⇧ H", true},
        {"⌘ W", false},    {"⌥ Space", false}, {"⌃ `", false}, {"Press ⌘", false}, {"fn F", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const Hint hint{.keys = QString::fromUtf8(c.keys), .text = "x", .key = "k"};
        EXPECT_EQ(hint.isPlainKey(), c.plain);
    }
}

TEST(HintEquality, TwoHintsBuiltSeparatelyDiffer) {
    const Hint a{.keys = "⌘ W", .text = "Close", .key = "rule|x"};
    const Hint b{.keys = "⌘ W", .text = "Close", .key = "rule|x"};
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a == b);
    const Hint copy = a;
    EXPECT_TRUE(copy == a);
}

// ---------------------------------------------------------------------------
// TextFocus

TEST(TextFocusIsTextBox, RolesAndSubroles) {
    struct Case {
        const char* role;
        std::optional<QString> subrole;
        bool want;
    };
    const std::vector<Case> cases = {
        {"AXTextField", std::nullopt, true},
        {"AXTextArea", std::nullopt, true},
        {"AXComboBox", std::nullopt, true},
        {"AXSearchField", std::nullopt, true},
        {"AXGroup", QStringLiteral("AXSearchField"), true},
        {"AXTextField", QStringLiteral("AXSecureTextField"), false},
        {"AXSearchField", QStringLiteral("AXSecureTextField"), false},
        {"AXButton", std::nullopt, false},
        {"AXStaticText", std::nullopt, false},
        {"axtextfield", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " / " + str(c.subrole.value_or("-")));
        EXPECT_EQ(TextFocus::isTextBox(QString::fromLatin1(c.role), c.subrole), c.want);
    }
}

TEST(TextFocusIsSearch, RoleSubroleOrLabel) {
    struct Case {
        const char* name;
        const char* role;
        std::optional<QString> subrole;
        QStringList labels;
        bool want;
    };
    const std::vector<Case> cases = {
        {"search field role", "AXSearchField", std::nullopt, {}, true},
        {"search field subrole", "AXTextField", QStringLiteral("AXSearchField"), {}, true},
        {"label Search mail", "AXTextField", std::nullopt, {"Search mail"}, true},
        {"label in capitals", "AXTextField", std::nullopt, {"SEARCH"}, true},
        {"word inside another", "AXTextField", std::nullopt, {"Research"}, true},
        {"second label", "AXTextField", std::nullopt, {"Query", "Search the web"}, true},
        {"no such label", "AXTextField", std::nullopt, {"Subject", "To"}, false},
        {"no labels", "AXTextArea", std::nullopt, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextFocus::isSearch(QString::fromLatin1(c.role), c.subrole, c.labels), c.want);
    }
    EXPECT_EQ(TextFocus::roles().size(), 4);
}

}  // namespace
}  // namespace tipwell
