// Rule identity and the user's edits of packs.

#include "model/HintKeys.h"
#include "model/Json.h"
#include "model/Pack.h"
#include "model/Rule.h"
#include "store/PackOverrides.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace tipwell {
namespace {

Rule ruleFrom(const char* json) {
    auto rule = Rule::decode(QByteArray(json));
    EXPECT_TRUE(rule.has_value()) << json;
    return rule.value_or(Rule());
}

TEST(RuleIdTest, IsMadeOfTheElementFields) {
    struct Case {
        const char* json;
        QString id;
    };
    const std::vector<Case> cases = {
        {R"({ "role": "AXButton", "title": "Close", "keys": "⌘ W", "text": "Close tab" })",
         QStringLiteral("|AXButton||Close||||||Close tab")},
        {R"({ "on": "click", "role": "AXButton", "inside": "AXToolbar", "text": "Back", "domId": "back-btn", "keys": "⌘ [" })",
         QStringLiteral("click|AXButton||||||AXToolbar||Back|#back-btn")},
        {R"({ "label": "Explorer", "keys": "⇧ ⌘ E", "text": "Explorer" })", QStringLiteral("|||||Explorer||||Explorer")},
        {R"({ "domId": "", "keys": "K", "text": "T" })", QStringLiteral("|||||||||T|#")},
        {R"({ "on": "focusText", "subrole": "s", "titleContains": "tc", "labelContains": "lc", "needs": "n", "keys": "K", "text": "" })",
         QStringLiteral("focusText||s||tc||lc||n|")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ruleFrom(c.json).id(), c.id);
    }
}

// A hint text of megabytes is part of the id overrides.json keeps: the file
// must stay far smaller than the program reads back, and a file written
// with the whole id keeps its edits.
TEST(RuleIdTest, ARuleWithAHintTextOfMegabytesKeepsItsEditsInASmallFile) {
    Rule rule;
    rule.label = QStringLiteral("Save");
    rule.keys = QStringLiteral("⌘ S");
    rule.text = QString(4'500'000, u'x');
    const QString id = rule.id();
    EXPECT_LE(id.size(), HintKeys::maxLength);
    EXPECT_EQ(rule.id(), id);
    Rule other = rule;
    other.text[4'000'000] = u'y';
    EXPECT_NE(other.id(), id);

    PackOverrides o;
    o.edit(QStringLiteral("p.json"), [&](PackOverride& e) {
        e.off.insert(id);
        e.keys.insert(id, QStringLiteral("⌃ S"));
    });
    EXPECT_LT(Json::write(o.toJson()).size(), 8 * 1024);

    // The same edits as an earlier build wrote them, under the whole id.
    const QString whole = QStringLiteral("|||||Save||||") + rule.text;
    ASSERT_EQ(HintKeys::bounded(whole), id);
    const QJsonObject earlier{{QStringLiteral("packs"),
                               QJsonObject{{QStringLiteral("p.json"),
                                            QJsonObject{{QStringLiteral("off"), QJsonArray{whole}},
                                                        {QStringLiteral("deleted"), QJsonArray{whole}},
                                                        {QStringLiteral("keys"), QJsonObject{{whole, QStringLiteral("⌃ S")}}}}}}}};
    const auto read = PackOverrides::fromJson(earlier);
    ASSERT_TRUE(read.has_value());
    const PackOverride& entry = read->packs.value(QStringLiteral("p.json"));
    EXPECT_EQ(entry.off, QSet<QString>{HintKeys::bounded(whole)});
    EXPECT_EQ(entry.deleted, QSet<QString>{HintKeys::bounded(whole)});
    EXPECT_EQ(entry.keys.keys(), QList<QString>{HintKeys::bounded(whole)});
}

TEST(RuleIdTest, IgnoresKeysAndResolutionFieldsButNotTheGesture) {
    const Rule base = ruleFrom(R"({ "role": "AXButton", "label": "Go", "keys": "⌘ G", "text": "Go" })");
    const std::vector<const char*> same = {
        R"({ "role": "AXButton", "label": "Go", "keys": "⌘ H", "text": "Go" })",
        R"({ "role": "AXButton", "label": "Go", "nearButton": "x", "outside": "AXMenu", "keys": "⌘ G", "text": "Go" })",
        R"({ "role": "AXButton", "label": "Go", "liveKeys": "spotlight", "menu": "Go", "menuApp": "a", "keys": "⌘ G", "text": "Go" })",
        R"({ "role": "AXButton", "label": "Go", "insideId": "i", "insideSubrole": "s", "domClass": "c", "requiresRunning": "r", "keys": "⌘ G", "text": "Go" })",
    };
    for (const char* json : same) {
        SCOPED_TRACE(json);
        EXPECT_EQ(ruleFrom(json).id(), base.id());
    }
    EXPECT_NE(ruleFrom(R"({ "on": "click", "role": "AXButton", "label": "Go", "keys": "⌘ G", "text": "Go" })").id(), base.id());
}

class PackOverridesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pack.name = QStringLiteral("P");
        pack.file = QStringLiteral("p.json");
        pack.apps = QStringList{QStringLiteral("com.p")};
        pack.version = 4;
        pack.priority = 7;
        pack.note = QStringLiteral("note");
        pack.rules = {
            ruleFrom(R"({ "label": "A", "keys": "⌘ A", "text": "A" })"),
            ruleFrom(R"({ "label": "B", "keys": "⌘ B", "text": "B", "liveKeys": "vscode:b", "menu": "B", "menuApp": "com.m" })"),
            ruleFrom(R"({ "label": "C", "keys": "⌘ C", "text": "C" })"),
            ruleFrom(R"({ "label": "A", "keys": "⌥ A", "text": "A" })"),  // same id as the first
        };
    }
    QString id(int i) const { return pack.rules.at(i).id(); }
    static QStringList keysOf(const Pack& p) {
        QStringList out;
        for (const Rule& r : p.rules) out.append(r.keys);
        return out;
    }
    Pack pack;
};

TEST_F(PackOverridesTest, ApplyWithoutEditsReturnsThePack) {
    PackOverrides none;
    EXPECT_EQ(none.apply(pack).rules, pack.rules);
    PackOverrides unrelated;
    unrelated.packs.insert(QStringLiteral("p.json"), PackOverride{{QStringLiteral("nothing")}, {QStringLiteral("else")}, {}});
    unrelated.packs.insert(QStringLiteral("other.json"), PackOverride{{id(0)}, {}, {}});
    EXPECT_EQ(unrelated.apply(pack).rules, pack.rules);
}

TEST_F(PackOverridesTest, ApplyDropsOffAndDeletedAndRebindsTheRest) {
    PackOverrides o;
    o.edit(pack.file, [&](PackOverride& e) {
        e.off.insert(id(0));  // also the fourth rule: equal ids share edits
        e.keys.insert(id(0), QStringLiteral("⌃ A"));  // off wins over a rebinding
        e.deleted.insert(id(2));
        e.keys.insert(id(1), QStringLiteral("⌥ ⌘ B"));
    });
    const Pack before = pack;
    const Pack applied = o.apply(pack);
    ASSERT_EQ(applied.rules.size(), 1);
    const Rule& rebound = applied.rules.first();
    EXPECT_EQ(rebound.keys, QStringLiteral("⌥ ⌘ B"));
    EXPECT_FALSE(rebound.liveKeys.has_value());
    EXPECT_FALSE(rebound.menu.has_value());
    EXPECT_EQ(rebound.menuApp, QStringLiteral("com.m"));
    EXPECT_EQ(rebound.label, QStringLiteral("B"));
    EXPECT_EQ(applied.name, pack.name);
    EXPECT_EQ(applied.file, pack.file);
    EXPECT_EQ(applied.apps, pack.apps);
    EXPECT_EQ(applied.version, pack.version);
    EXPECT_EQ(applied.priority, pack.priority);
    EXPECT_EQ(applied.note, pack.note);
    EXPECT_EQ(pack.rules, before.rules);  // the pack itself is untouched
}

TEST_F(PackOverridesTest, EditKeepsNoEmptyEntry) {
    PackOverrides o;
    o.edit(pack.file, [&](PackOverride& e) { e.off.insert(id(1)); });
    EXPECT_TRUE(o.isEdited(pack.file));
    EXPECT_EQ(keysOf(o.apply(pack)), QStringList({"⌘ A", "⌘ C", "⌥ A"}));
    o.edit(pack.file, [&](PackOverride& e) { e.off.remove(id(1)); });
    EXPECT_TRUE(o.packs.isEmpty());
    EXPECT_FALSE(o.isEdited(pack.file));

    o.edit(pack.file, [&](PackOverride& e) { e.deleted.insert(id(2)); });
    o.edit(QStringLiteral("q.json"), [&](PackOverride& e) { e.off.insert(QStringLiteral("x")); });
    o.reset(pack.file);
    EXPECT_FALSE(o.isEdited(pack.file));
    EXPECT_TRUE(o.isEdited(QStringLiteral("q.json")));
    EXPECT_EQ(o.apply(pack).rules, pack.rules);
    o.reset(QStringLiteral("never.json"));
    EXPECT_EQ(o.packs.size(), 1);
}

TEST_F(PackOverridesTest, AHandWrittenEmptyEntryCountsAsNoEdit) {
    PackOverrides o;
    o.packs.insert(pack.file, PackOverride());
    EXPECT_FALSE(o.isEdited(pack.file));
    EXPECT_EQ(o.apply(pack).rules, pack.rules);
}

// A new version of a built-in pack may reword a rule's text, which is part of
// its id: the edits follow the rule for the same element, and only where
// that element names one rule in both versions.
TEST_F(PackOverridesTest, CarryOverFollowsARewordedRuleToItsNewId) {
    Pack next = pack;
    next.rules[1].text = QStringLiteral("B, reworded");  // one rule for its element
    next.rules[0].text = QStringLiteral("A, reworded");  // the element of two rules
    next.rules.removeAt(2);                              // gone in the new version
    PackOverrides o;
    o.edit(pack.file, [&](PackOverride& e) {
        e.off.insert(id(1));
        e.keys.insert(id(1), QStringLiteral("⌃ B"));
        e.deleted.insert(id(0));
        e.deleted.insert(id(2));
    });
    o.edit(QStringLiteral("other.json"), [&](PackOverride& e) { e.off.insert(id(1)); });

    EXPECT_TRUE(o.carryOver(pack.file, pack, next));
    const PackOverride moved = o.packs.value(pack.file);
    EXPECT_EQ(moved.off, QSet<QString>{next.rules[1].id()});
    EXPECT_EQ(moved.keys, (QMap<QString, QString>{{next.rules[1].id(), QStringLiteral("⌃ B")}}));
    EXPECT_EQ(moved.deleted, (QSet<QString>{id(0), id(2)}));  // ambiguous, or gone: left as they were
    EXPECT_EQ(o.packs.value(QStringLiteral("other.json")).off, QSet<QString>{id(1)});

    EXPECT_FALSE(o.carryOver(pack.file, next, next)) << "nothing changed";
    EXPECT_FALSE(o.carryOver(QStringLiteral("unedited.json"), pack, next));
    EXPECT_FALSE(o.packs.contains(QStringLiteral("unedited.json")));
}

TEST(PackOverridesJsonTest, Decoding) {
    struct Case {
        const char* json;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {R"({"packs": {}})", true},
        {R"({"packs": {"a.json": {"off": ["x", "x"], "deleted": [], "keys": {"y": "⌘ Y"}}}, "future": 1})", true},
        {R"({})", false},
        {R"({"packs": []})", false},
        {R"({"packs": {"a.json": {"off": [], "deleted": []}}})", false},
        {R"({"packs": {"a.json": {"off": [], "keys": {}}}})", false},
        {R"({"packs": {"a.json": {"off": "x", "deleted": [], "keys": {}}}})", false},
        {R"({"packs": {"a.json": {"off": [1], "deleted": [], "keys": {}}}})", false},
        {R"({"packs": {"a.json": {"off": [], "deleted": [], "keys": {"y": 3}}}})", false},
        {R"({"packs": {"a.json": {"off": null, "deleted": [], "keys": {}}}})", false},
        {R"({"packs": {"a.json": true}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto object = Json::parseObject(QByteArray(c.json));
        ASSERT_TRUE(object.has_value());
        EXPECT_EQ(PackOverrides::fromJson(*object).has_value(), c.decodes);
    }
    const auto decoded = PackOverrides::fromJson(*Json::parseObject(QByteArray(cases[1].json)));
    ASSERT_TRUE(decoded.has_value());
    const PackOverride entry = decoded->packs.value(QStringLiteral("a.json"));
    EXPECT_EQ(entry.off, QSet<QString>{QStringLiteral("x")});
    EXPECT_EQ(entry.keys.value(QStringLiteral("y")), QStringLiteral("⌘ Y"));
}

TEST(PackOverridesJsonTest, EveryEntryIsWrittenWithAllThreeKeysAndReadsBack) {
    PackOverrides o;
    o.packs.insert(QStringLiteral("a.json"), PackOverride{{QStringLiteral("x")}, {}, {}});
    o.packs.insert(QStringLiteral("b/c.json"), PackOverride{{}, {QStringLiteral("d")}, {{QStringLiteral("k"), QStringLiteral("⌘ K")}}});
    const QByteArray bytes = Json::write(o.toJson());
    const QJsonObject a = Json::parseObject(bytes)->value(QStringLiteral("packs")).toObject().value(QStringLiteral("a.json")).toObject();
    EXPECT_EQ(a.keys(), QStringList({"deleted", "keys", "off"}));
    EXPECT_TRUE(bytes.contains("\"b/c.json\""));  // slashes unescaped
    EXPECT_EQ(PackOverrides::fromJson(*Json::parseObject(bytes)), o);
}

}  // namespace
}  // namespace tipwell
