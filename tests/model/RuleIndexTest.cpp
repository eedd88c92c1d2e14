#include "model/Rule.h"
#include "model/RuleIndex.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

Rule ruleFrom(const QByteArray& json) {
    QString error;
    const auto rule = Rule::decode(json, &error);
    EXPECT_TRUE(rule.has_value()) << json.constData() << ": " << str(error);
    return rule.value_or(Rule{});
}

// Rules of every kind the index files differently, in an order where an
// earlier, looser rule shadows a later, narrower one.
QList<Rule> tableOfRules() {
    const char* conditions[] = {
        R"("title": "Save")",
        R"("title": "save", "role": "AXMenuItem")",
        R"("title": "SAVE", "on": "doubleClick")",
        R"("title": "")",
        R"("title": "Ünïcode")",
        R"("role": "AXButton")",
        R"("role": "AXButton|AXMenuItem", "labelContains": "open")",
        R"("role": "|AXCheckBox|")",
        R"("role": "|")",
        R"("domId": "submit")",
        R"("domId": "submit", "title": "Send")",
        R"("domId": "other", "role": "AXLink")",
        R"("labelContains": "print")",
        R"("label": "Close")",
        R"("titleContains": "ave")",
        R"("inside": "AXToolbar")",
        R"("subrole": "AXCloseButton")",
        R"("on": "rightClick")",
        R"("nearButton": "OK")",
        R"("title": "Open", "role": "AXButton")",
        R"("title": "Print")",
    };
    QList<Rule> rules;
    for (const char* condition : conditions) {
        rules.append(ruleFrom(QByteArray("{") + condition + R"(, "keys": "⌘S", "text": "t"})"));
    }
    return rules;
}

std::vector<ElementInfo> tableOfElements() {
    return {
        {.role = "AXButton", .title = "Save"},
        {.role = "AXButton", .title = "SAVE"},
        {.role = "AXMenuItem", .title = "save"},
        {.role = "AXButton"},
        {.role = "AXButton", .title = ""},
        {.role = "AXCheckBox", .title = "Wrap"},
        {.role = "AXMenuItem", .title = "Open File…"},
        {.role = "AXLink", .title = "Send", .domId = "submit"},
        {.role = "AXLink", .title = "Go", .domId = "other"},
        {.role = "AXLink", .domId = "submit"},
        {.role = "AXStaticText", .title = "Print preview"},
        {.role = "AXButton", .subrole = "AXCloseButton", .title = "Close"},
        {.role = "AXGroup", .ancestorRoles = {"AXToolbar"}},
        {.role = "AXImage", .nearbyButtons = {"OK"}},
        {.role = "AXButton", .title = "ünïcode"},
        {.role = "AXButton", .title = "Open"},
        {.role = "AXUnknown", .title = "Print"},
    };
}

TEST(RuleIndex, FindsEveryRuleThatMatchesInOrder) {
    const QList<Rule> rules = tableOfRules();
    const RuleIndex index(rules);
    const MouseAction actions[] = {MouseAction::click, MouseAction::doubleClick, MouseAction::rightClick};
    for (const ElementInfo& info : tableOfElements()) {
        SCOPED_TRACE(str(info.role) + " " + str(info.title.value_or(QStringLiteral("(no title)"))));
        const std::vector<qsizetype> candidates = index.candidates(info);
        EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
        EXPECT_EQ(std::adjacent_find(candidates.begin(), candidates.end()), candidates.end());
        for (MouseAction action : actions) {
            std::vector<qsizetype> matching, matchingCandidates;
            for (qsizetype i = 0; i < rules.size(); ++i) {
                if (rules[i].matches(info, action)) matching.push_back(i);
            }
            for (qsizetype i : candidates) {
                if (rules[i].matches(info, action)) matchingCandidates.push_back(i);
            }
            EXPECT_EQ(matchingCandidates, matching);
        }
    }
}

TEST(RuleIndex, LeavesOutRulesOfOtherTitlesIdsAndRoles) {
    const QList<Rule> rules = tableOfRules();
    const RuleIndex index(rules);
    const ElementInfo save{.role = "AXButton", .title = "Save"};
    const std::vector<qsizetype> candidates = index.candidates(save);
    auto has = [&](qsizetype i) { return std::find(candidates.begin(), candidates.end(), i) != candidates.end(); };
    EXPECT_TRUE(has(0));    // its title
    EXPECT_TRUE(has(5));    // its role
    EXPECT_FALSE(has(4));   // another title
    EXPECT_FALSE(has(7));   // another role
    EXPECT_FALSE(has(8));   // no role at all: never matches
    EXPECT_FALSE(has(9));   // a DOM id it lacks
    EXPECT_TRUE(has(12));   // no title, id or role: always tried
}

TEST(RuleIndex, AManyRulePackLeavesFewCandidates) {
    QList<Rule> rules;
    for (int i = 0; i < 10000; ++i) {
        rules.append(ruleFrom(QStringLiteral(R"({"title": "Item %1", "keys": "⌘A", "text": "t"})").arg(i).toUtf8()));
    }
    rules.append(ruleFrom(R"({"role": "AXButton", "keys": "⌘B", "text": "t"})"));
    const RuleIndex index(rules);
    EXPECT_EQ(index.candidates(ElementInfo{.role = "AXButton", .title = "item 42"}), (std::vector<qsizetype>{42, 10000}));
    EXPECT_EQ(index.candidates(ElementInfo{.role = "AXMenuItem", .title = "Nothing"}), std::vector<qsizetype>{});
}

TEST(RuleIndex, ABuildToldToStopGivesNoIndex) {
    QList<Rule> rules;
    for (int i = 0; i < 5000; ++i) {
        rules.append(ruleFrom(QStringLiteral(R"({"title": "Item %1", "keys": "⌘A", "text": "t"})").arg(i).toUtf8()));
    }
    std::atomic<bool> stop{false};
    const std::unique_ptr<const RuleIndex> built = RuleIndex::build(rules, stop);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->candidates(ElementInfo{.role = "AXButton", .title = "Item 4999"}), std::vector<qsizetype>{4999});
    // A half-built index would miss rules: one told to stop is none at all.
    stop = true;
    EXPECT_FALSE(RuleIndex::build(rules, stop));
}

}  // namespace
}  // namespace tipwell
