#include "model/Rule.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

Rule ruleFrom(const char* json) {
    QString error;
    const auto rule = Rule::decode(QByteArray(json), &error);
    EXPECT_TRUE(rule.has_value()) << json << ": " << str(error);
    return rule.value_or(Rule{});
}

struct Case {
    const char* name;
    const char* rule;  // JSON, "keys" and "text" added
    ElementInfo info;
    MouseAction action;
    bool want;
};

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.rule);
        const QByteArray json = QByteArray(c.rule).chopped(1) + (QByteArray(c.rule) == "{}" ? "" : ", ") +
                                R"("keys": "k", "text": "t"})";
        const Rule rule = ruleFrom(json.constData());
        EXPECT_EQ(rule.matches(c.info, c.action), c.want);
    }
}

const auto click = MouseAction::click;

TEST(RuleMatches, Gesture) {
    const ElementInfo button{.role = "AXButton", .title = "OK"};
    runCases({
        {"no gesture matches a click", "{}", button, click, true},
        {"no gesture does not match a double click", "{}", button, MouseAction::doubleClick, false},
        {"no gesture does not match a right click", "{}", button, MouseAction::rightClick, false},
        {"no gesture does not match a focus change", "{}", button, MouseAction::focusWindow, false},
        {"double click matches a double click", R"({"on": "doubleClick"})", button, MouseAction::doubleClick, true},
        {"double click does not match a click", R"({"on": "doubleClick"})", button, click, false},
        {"focusText only with focusText", R"({"on": "focusText"})", button, MouseAction::focusText, true},
        {"focusText not with a click", R"({"on": "focusText"})", button, click, false},
        {"drag", R"({"on": "drag"})", button, MouseAction::drag, true},
        {"focusMonitor is not focusWindow", R"({"on": "focusMonitor"})", button, MouseAction::focusWindow, false},
    });
}

TEST(RuleMatches, RoleAndSubrole) {
    runCases({
        {"one of three roles: first", R"({"role": "AXImage|AXTextField|AXStaticText"})", {.role = "AXImage"}, click, true},
        {"one of three roles: middle", R"({"role": "AXImage|AXTextField|AXStaticText"})", {.role = "AXTextField"}, click, true},
        {"one of three roles: last", R"({"role": "AXImage|AXTextField|AXStaticText"})", {.role = "AXStaticText"}, click, true},
        {"none of three roles", R"({"role": "AXImage|AXTextField|AXStaticText"})", {.role = "AXButton"}, click, false},
        {"trailing bar is ignored", R"({"role": "AXButton|"})", {.role = "AXButton"}, click, true},
        {"doubled bars are ignored", R"({"role": "||AXLink||AXButton"})", {.role = "AXButton"}, click, true},
        {"bars only name no role", R"({"role": "|"})", {.role = "AXButton"}, click, false},
        {"role is case-sensitive", R"({"role": "axbutton"})", {.role = "AXButton"}, click, false},
        {"a piece must equal, not contain", R"({"role": "AXButton"})", {.role = "AXButtonGroup"}, click, false},
        {"subrole equal", R"({"subrole": "AXCloseButton"})", {.role = "AXButton", .subrole = "AXCloseButton"}, click, true},
        {"subrole differs", R"({"subrole": "AXCloseButton"})", {.role = "AXButton", .subrole = "AXZoomButton"}, click, false},
        {"element without subrole", R"({"subrole": "AXCloseButton"})", {.role = "AXButton"}, click, false},
    });
}

TEST(RuleMatches, TitleConditions) {
    const ElementInfo back{.role = "AXButton", .title = "BACK"};
    const ElementInfo untitled{.role = "AXButton", .detail = "Back"};
    runCases({
        {"title ignores case", R"({"title": "Back"})", back, click, true},
        {"title is the whole title", R"({"title": "Bac"})", back, click, false},
        {"title needs a title", R"({"title": "Back"})", untitled, click, false},
        {"an empty title matches an untitled element", R"({"title": ""})", untitled, click, true},
        {"title is not looked for in the detail", R"({"title": "Back"})", {.role = "AXButton", .title = "Go", .detail = "Back"}, click, false},
        {"non-ASCII letters ignore case", R"({"title": "ÜBERSICHT"})", {.title = "Übersicht"}, click, true},
        {"ASCII before other letters", R"({"title": "GARÇON"})", {.title = "garçon"}, click, true},
        {"titleContains ignores case", R"({"titleContains": "ack"})", back, click, true},
        {"titleContains misses", R"({"titleContains": "forward"})", back, click, false},
        {"titleContains never matches without a title", R"({"titleContains": "Back"})", untitled, click, false},
        {"empty titleContains matches nothing", R"({"titleContains": ""})", back, click, false},
        {"titleContains with full case folding", R"({"titleContains": "STRASSE"})", {.title = "Hauptstraße 1"}, click, true},
    });
}

TEST(RuleMatches, LabelCondition) {
    runCases({
        {"a shortcut written in the title is cut out", R"({"label": "close tab"})",
         {.role = "AXMenuItem", .title = "Close Tab ⌘W"}, click, true},
        {"the same in capitals", R"({"label": "CLOSE TAB"})", {.role = "AXMenuItem", .title = "Close Tab ⌘W"}, click, true},
        {"tooltip with its shortcut in brackets", R"({"label": "explorer"})",
         {.role = "AXButton", .help = "Explorer (⇧⌘E)"}, click, true},
        {"a label is not a substring search", R"({"label": "Search"})",
         {.role = "AXButton", .help = "Explorer (⇧⌘E)"}, click, false},
        {"the part before \", \" gets a second chance", R"({"label": "Back"})",
         {.role = "AXButton", .detail = "Back, go to the previous page"}, click, true},
        {"the rule's own label is cut too", R"({"label": "Back, the way you came"})",
         {.role = "AXButton", .title = "Back"}, click, true},
        {"the second chance compares whole parts", R"({"label": "Bac"})",
         {.role = "AXButton", .title = "Back, go to the previous page"}, click, false},
        {"spaces and tabs around the part are trimmed", R"({"label": "back"})",
         {.role = "AXButton", .title = " \tBack , again"}, click, true},
        {"an empty part keeps the whole text", R"({"label": ", more"})",
         {.role = "AXButton", .title = ", more"}, click, true},
        {"an empty part is no match for an empty text", R"({"label": ""})",
         {.role = "AXButton", .title = ", more"}, click, false},
        {"a later label agrees", R"({"label": "bold"})",
         {.role = "AXButton", .title = "B", .detail = "Strong", .help = "Bold (⌘B)"}, click, true},
        {"the parent's label for an element without its own", R"({"label": "Inbox"})",
         {.role = "AXImage", .parentLabels = {"Mail", "Inbox"}}, click, true},
        {"the parent's label does not reach a titled element", R"({"label": "Inbox"})",
         {.role = "AXImage", .title = "Icon", .parentLabels = {"Inbox"}}, click, false},
        {"no labels at all", R"({"label": "Inbox"})", {.role = "AXImage"}, click, false},
        {"a label that is only a shortcut is compared whole", R"({"label": "⌘B"})",
         {.role = "AXButton", .help = "⌘B"}, click, true},
    });
}

TEST(RuleMatches, StaticTextValueCountsAsLabel) {
    const ElementInfo inbox{.role = "AXStaticText", .textValue = "Inbox"};
    const ElementInfo sendLater{.role = "AXStaticText", .textValue = "Send later"};
    runCases({
        {"static text value with a static text role", R"({"role": "AXStaticText", "label": "Inbox"})", inbox, click, true},
        {"not with a role that lists others too", R"({"role": "AXStaticText|AXButton", "label": "Inbox"})", inbox, click, false},
        {"not without a role", R"({"label": "Inbox"})", inbox, click, false},
        {"labelContains sees the value too", R"({"role": "AXStaticText", "labelContains": "later"})", sendLater, click, true},
        {"labelContains alone does not", R"({"labelContains": "later"})", sendLater, click, false},
        {"the value is tried after the labels", R"({"role": "AXStaticText", "label": "Send later"})",
         {.role = "AXStaticText", .parentLabels = {"Row"}, .textValue = "Send later"}, click, true},
    });
}

TEST(RuleMatches, DomIdAndLabelContains) {
    runCases({
        {"domId whatever the title", R"({"domId": "movie_player"})",
         {.role = "AXGroup", .title = "Anything", .domId = "movie_player"}, click, true},
        {"another domId", R"({"domId": "movie_player"})", {.role = "AXGroup", .domId = "player"}, click, false},
        {"no domId", R"({"domId": "movie_player"})", {.role = "AXGroup"}, click, false},
        {"labelContains in the help", R"({"labelContains": "close"})",
         {.role = "AXButton", .title = "x", .help = "Close tab"}, click, true},
        {"labelContains with the shortcut still in it", R"({"labelContains": "plor"})",
         {.role = "AXButton", .help = "Explorer (⇧⌘E)"}, click, true},
        {"labelContains without labels", R"({"labelContains": "close"})", {.role = "AXButton"}, click, false},
        {"empty labelContains matches nothing", R"({"labelContains": ""})", {.role = "AXButton", .title = "Close"}, click, false},
        {"a one-letter needle", R"({"labelContains": "X"})", {.role = "AXButton", .title = "Box"}, click, true},
        {"a needle longer than every label", R"({"labelContains": "Close all tabs"})",
         {.role = "AXButton", .title = "Close", .help = "tabs"}, click, false},
        {"letters of the needle spread over the label", R"({"labelContains": "tab close"})",
         {.role = "AXButton", .title = "close tab, close window"}, click, false},
    });
}

TEST(RuleMatches, AncestorsAndClasses) {
    const ElementInfo toolbarButton{.role = "AXButton",
                                    .title = "Back",
                                    .ancestorRoles = {"AXGroup", "AXToolbar", "AXWindow"},
                                    .ancestorSubroles = {"", "AXTabs", ""},
                                    .ancestorIds = {"nav", "movie_player"},
                                    .domClasses = {"btn", "btn-back"}};
    runCases({
        {"inside an ancestor role", R"({"inside": "AXToolbar"})", toolbarButton, click, true},
        {"not inside", R"({"inside": "AXWebArea"})", toolbarButton, click, false},
        {"inside is not split at bars", R"({"inside": "AXWebArea|AXToolbar"})", toolbarButton, click, false},
        {"outside is split at bars", R"({"outside": "AXWebArea|AXToolbar"})", toolbarButton, click, false},
        {"outside of roles it does not have", R"({"outside": "AXWebArea|AXTabGroup"})", toolbarButton, click, true},
        {"outside with only bars excludes nothing", R"({"outside": "||"})", toolbarButton, click, true},
        {"insideId", R"({"insideId": "movie_player"})", toolbarButton, click, true},
        {"insideId is exact", R"({"insideId": "movie"})", toolbarButton, click, false},
        {"insideSubrole", R"({"insideSubrole": "AXTabs"})", toolbarButton, click, true},
        {"insideSubrole missing", R"({"insideSubrole": "AXApplicationGroup"})", toolbarButton, click, false},
        {"domClass", R"({"domClass": "btn-back"})", toolbarButton, click, true},
        {"domClass is exact", R"({"domClass": "back"})", toolbarButton, click, false},
        {"roles of the element itself do not count", R"({"inside": "AXButton"})", toolbarButton, click, false},
    });
}

TEST(RuleMatches, NearButton) {
    const ElementInfo picture{.role = "AXGroup",
                              .subrole = "AXEmptyGroup",
                              .ancestorRoles = {"AXGroup", "AXWebArea"},
                              .nearbyButtons = {"Share", "Play Video"}};
    ElementInfo titled = picture;
    titled.title = "Gallery";
    ElementInfo parentLabelled = picture;
    parentLabelled.parentLabels = {"Player"};
    ElementInfo noButtons = picture;
    noButtons.nearbyButtons.clear();
    runCases({
        {"a nearby button in any case", R"({"nearButton": "Play video"})", picture, click, true},
        {"no such button", R"({"nearButton": "Pause video"})", picture, click, false},
        {"never for an element with a title", R"({"nearButton": "Play video"})", titled, click, false},
        {"never for an element with parent labels", R"({"nearButton": "Play video"})", parentLabelled, click, false},
        {"never without nearby buttons", R"({"nearButton": "Play video"})", noButtons, click, false},
        {"the button's written shortcut is cut out", R"({"nearButton": "play"})",
         {.role = "AXGroup", .nearbyButtons = {"Play (⌘P)"}}, click, true},
        {"the rule's text is not searched for a shortcut", R"j({"nearButton": "Play (⌘P)"})j",
         {.role = "AXGroup", .nearbyButtons = {"Play (⌘P)"}}, click, false},
        {"no second chance at \", \"", R"({"nearButton": "Play"})",
         {.role = "AXGroup", .nearbyButtons = {"Play, now"}}, click, false},
        {"a text value is no label of its own here", R"({"role": "AXStaticText", "nearButton": "Play"})",
         {.role = "AXStaticText", .textValue = "0:42", .nearbyButtons = {"Play"}}, click, true},
        {"with the gesture of a double click", R"({"on": "doubleClick", "role": "AXGroup", "nearButton": "Play video"})",
         picture, MouseAction::doubleClick, true},
    });
}

TEST(RuleMatches, ResolutionFieldsPlayNoPart) {
    runCases({
        {"empty rule matches any click", "{}", {}, click, true},
        {"needs, requiresRunning, liveKeys, menu and menuApp are ignored",
         R"({"needs": "aerospaceWorkspace", "requiresRunning": "x", "liveKeys": "spotlight", "menu": "Open", "menuApp": "y"})",
         {.role = "AXButton"}, click, true},
    });
}

TEST(RuleMatches, EveryConditionMustHold) {
    const Rule rule = ruleFrom(R"({"role": "AXButton", "inside": "AXToolbar", "label": "Back", "outside": "AXWebArea",
                                   "keys": "⌘ [", "text": "Back"})");
    const ElementInfo toolbar{.role = "AXButton", .title = "Back", .ancestorRoles = {"AXGroup", "AXToolbar"}};
    EXPECT_TRUE(rule.matches(toolbar, click));

    ElementInfo inPage = toolbar;
    inPage.ancestorRoles.append(QStringLiteral("AXWebArea"));
    EXPECT_FALSE(rule.matches(inPage, click));

    ElementInfo link = toolbar;
    link.role = QStringLiteral("AXLink");
    EXPECT_FALSE(rule.matches(link, click));

    ElementInfo forward = toolbar;
    forward.title = QStringLiteral("Forward");
    EXPECT_FALSE(rule.matches(forward, click));
}

// The forms prepared for matching must follow edits of either side.
TEST(RuleMatches, FollowsEditsAfterMatching) {
    ElementInfo info{.role = "AXButton", .title = "Back"};
    Rule rule = ruleFrom(R"({"label": "back", "keys": "⌘ [", "text": "Back"})");
    ASSERT_TRUE(rule.matches(info, click));

    const ElementInfo before = info;  // shares what was prepared
    info.title = QStringLiteral("Forward");
    EXPECT_FALSE(rule.matches(info, click));
    EXPECT_TRUE(rule.matches(before, click));

    info.title.reset();
    info.parentLabels = {QStringLiteral("Back")};
    EXPECT_TRUE(rule.matches(info, click));

    Rule copy = rule;
    copy.label = QStringLiteral("forward");
    EXPECT_FALSE(copy.matches(info, click));
    EXPECT_TRUE(rule.matches(info, click));

    rule = copy;
    EXPECT_FALSE(rule.matches(info, click));

    ElementInfo picture{.role = "AXGroup", .nearbyButtons = {"Play"}};
    const Rule near = ruleFrom(R"({"nearButton": "Play", "keys": "Space", "text": "Play"})");
    ASSERT_TRUE(near.matches(picture, click));
    picture.nearbyButtons = {QStringLiteral("Share")};
    EXPECT_FALSE(near.matches(picture, click));
    picture.textValue = QStringLiteral("x");  // not a label here
    picture.nearbyButtons = {QStringLiteral("Play")};
    EXPECT_TRUE(near.matches(picture, click));
}

// The engine's queue and the main thread may match the same values at once.
TEST(RuleMatches, SameValuesFromSeveralThreads) {
    const std::vector<Rule> rules = {
        ruleFrom(R"({"label": "Back", "keys": "⌘ [", "text": "Back"})"),
        ruleFrom(R"({"labelContains": "close", "keys": "⌘ W", "text": "Close"})"),
        ruleFrom(R"({"title": "BACK", "keys": "⌘ [", "text": "Back"})"),
        ruleFrom(R"({"nearButton": "Play", "keys": "Space", "text": "Play"})"),
    };
    const ElementInfo info{.role = "AXButton", .title = "Back", .help = "Back, go back (⌘[)"};
    const std::vector<bool> want = {true, false, true, false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 300; ++round) {
                for (size_t i = 0; i < rules.size(); ++i) {
                    const Rule& shared = rules[i];
                    const Rule copy = shared;  // copies share what was prepared
                    const Rule& rule = round % 2 ? copy : shared;
                    if (rule.matches(info, click) != want[i]) ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// After an edit, several threads find the prepared forms of both sides out of
// date at once and rebuild them; every answer must still be right.
TEST(RuleMatches, EditedValuesFromSeveralThreads) {
    Rule rule = ruleFrom(R"({"label": "Forward", "keys": "⌘ ]", "text": "Forward"})");
    std::atomic<int> wrong{0};
    for (int round = 0; round < 40; ++round) {
        ElementInfo info{.role = "AXButton", .title = "Back"};
        ASSERT_FALSE(rule.matches(info, click));  // both sides prepared
        info.title = QStringLiteral("Forward");
        rule.label = round % 2 ? QStringLiteral("forward") : QStringLiteral("FORWARD");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 20; ++i) {
                    if (!rule.matches(info, click)) ++wrong;
                }
            });
        }
        for (auto& thread : threads) thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tipwell
