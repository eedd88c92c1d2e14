#include "model/Json.h"
#include "model/ModelTestSupport.h"
#include "model/Pack.h"
#include "model/Rule.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <optional>
#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

// ---------------------------------------------------------------------------
// Decoding

TEST(RuleDecode, OnlyKeysAndTextLeavesEveryConditionAbsent) {
    const auto rule = Rule::decode(R"({"keys": "⌘ W", "text": "Close"})");
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(*rule, (Rule{.keys = "⌘ W", .text = "Close"}));
    EXPECT_EQ(keysOf(rule->toJson()), (std::vector<std::string>{"keys", "text"}));
}

TEST(RuleDecode, EveryFieldByItsName) {
    const QByteArray json = R"({
        "on": "doubleClick", "role": "AXButton|AXLink", "subrole": "AXCloseButton", "title": "Close",
        "titleContains": "los", "label": "Close tab", "labelContains": "tab", "domId": "close",
        "inside": "AXTabGroup", "outside": "AXWebArea|AXToolbar", "insideId": "tabs", "insideSubrole": "AXTabs",
        "domClass": "tab-close", "nearButton": "Play video", "needs": "alfredHotkey",
        "requiresRunning": "com.runningwithcrayons.Alfred", "liveKeys": "vscode:workbench.action.closeActiveEditor",
        "menu": "Close Tab|Close", "menuApp": "com.apple.Safari", "keys": "⌘ W", "text": "Close tab"
    })";
    const auto rule = Rule::decode(json);
    ASSERT_TRUE(rule.has_value());
    const Rule want{.on = MouseAction::doubleClick,
                    .role = "AXButton|AXLink",
                    .subrole = "AXCloseButton",
                    .title = "Close",
                    .titleContains = "los",
                    .label = "Close tab",
                    .labelContains = "tab",
                    .domId = "close",
                    .inside = "AXTabGroup",
                    .outside = "AXWebArea|AXToolbar",
                    .insideId = "tabs",
                    .insideSubrole = "AXTabs",
                    .domClass = "tab-close",
                    .nearButton = "Play video",
                    .needs = "alfredHotkey",
                    .requiresRunning = "com.runningwithcrayons.Alfred",
                    .liveKeys = "vscode:workbench.action.closeActiveEditor",
                    .menu = "Close Tab|Close",
                    .menuApp = "com.apple.Safari",
                    .keys = "⌘ W",
                    .text = "Close tab"};
    EXPECT_EQ(*rule, want);

    // Written back and read again, nothing is lost.
    const auto again = Rule::decode(Json::write(rule->toJson()));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, want);
    EXPECT_EQ(rule->toJson().size(), 21);
}

TEST(RuleDecode, NullCountsAsAbsentAndUnknownKeysAreDropped) {
    const auto rule = Rule::decode(R"({"on": null, "title": null, "color": "red", "keys": "⌘ K", "text": "Go"})");
    ASSERT_TRUE(rule.has_value());
    EXPECT_FALSE(rule->on.has_value());
    EXPECT_FALSE(rule->title.has_value());
    const QJsonObject written = rule->toJson();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"keys", "text"}));
    EXPECT_FALSE(Json::write(written).contains("null"));
}

TEST(RuleDecode, EveryGestureName) {
    for (const char* name : {"click", "doubleClick", "rightClick", "drag", "focusWindow", "focusMonitor", "focusText"}) {
        SCOPED_TRACE(name);
        const QByteArray json = QByteArray(R"({"on": ")") + name + R"(", "keys": "k", "text": "t"})";
        const auto rule = Rule::decode(json);
        ASSERT_TRUE(rule.has_value());
        ASSERT_TRUE(rule->on.has_value());
        EXPECT_EQ(str(MouseActions::name(*rule->on)), name);
        EXPECT_EQ(str(rule->toJson().value("on").toString()), name);
    }
}

TEST(RuleDecode, FailuresFailTheWholeRule) {
    expectDecodeFailures({
        {"keys missing", R"({"text": "Close"})", R"(missing "keys")"},
        {"text missing", R"({"keys": "⌘ W"})", R"(missing "text")"},
        {"keys null", R"({"keys": null, "text": "Close"})", R"(missing "keys")"},
        {"text null", R"({"keys": "⌘ W", "text": null})", R"(missing "text")"},
        {"keys a number", R"({"keys": 1, "text": "Close"})", ""},
        {"gesture in another case", R"({"on": "Click", "keys": "k", "text": "t"})", ""},
        {"unknown gesture", R"({"on": "tripleClick", "keys": "k", "text": "t"})", ""},
        {"gesture a number", R"({"on": 1, "keys": "k", "text": "t"})", ""},
        {"condition a number", R"({"title": 3, "keys": "k", "text": "t"})", ""},
        {"condition a list", R"({"role": ["AXButton"], "keys": "k", "text": "t"})", ""},
        {"condition a boolean", R"({"menuApp": true, "keys": "k", "text": "t"})", ""},
        {"not an object", R"(["keys", "text"])", ""},
        {"not JSON", R"({"keys": "k", "text": )", ""},
    }, &Rule::decode);
}

TEST(RuleDecode, LabelTextsHaveALengthCap) {
    // Texts compared with an element's labels are names; a longer one is no
    // label any element has, and each is prepared for matching.
    const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD");  // one character of four units
    for (const char* key : {"title", "titleContains", "label", "labelContains", "nearButton"}) {
        SCOPED_TRACE(key);
        auto decode = [&](const QString& text, QString* error = nullptr) {
            QJsonObject object{{QString::fromLatin1(key), text}, {"keys", "⌘ K"}, {"text", "t"}};
            return Rule::fromJson(object, error);
        };
        EXPECT_TRUE(decode(QString(Rule::maxLabelLength, u'x')).has_value());
        EXPECT_TRUE(decode(emoji.repeated(Rule::maxLabelLength)).has_value());
        QString error;
        EXPECT_FALSE(decode(QString(Rule::maxLabelLength + 1, u'x'), &error).has_value());
        EXPECT_EQ(error, QStringLiteral("\"%1\" is longer than %2 characters").arg(key).arg(Rule::maxLabelLength));
        EXPECT_FALSE(decode(emoji.repeated(Rule::maxLabelLength + 1)).has_value());
    }
    // The hint text and the other conditions are not labels.
    const QString longText(Rule::maxLabelLength + 1, u'x');
    EXPECT_TRUE(Rule::fromJson(QJsonObject{{"role", longText}, {"keys", "⌘ K"}, {"text", longText}}).has_value());
}

TEST(RuleDecode, KeysNoUserPressesAreRefusedWithWhy) {
    // Every key cap is drawn in the bubble: thousands of modifiers made a
    // window wider than any screen.
    const struct {
        const char* name;
        QString keys;
        QString error;  // empty: accepted
    } cases[] = {
        {"a chord", QStringLiteral("⌃ ⌥ ⇧ ⌘ PageDown"), {}},
        {"a sequence of chords", QStringLiteral("⌃ K ⌃ ⇧ S ⌃ ⌥ X"), {}},
        {"sixteen caps", QStringLiteral("⌃ A ⌃ B ⌃ C ⌃ D ⌃ E ⌃ F ⌃ G ⌃ H"), {}},
        {"seventeen caps", QStringLiteral("⌃ A ⌃ B ⌃ C ⌃ D ⌃ E ⌃ F ⌃ G ⌃ H ⌃"),
         QStringLiteral("\"keys\" holds more than 16 keys")},
        {"5,000 modifiers and a key", QStringLiteral("⌃").repeated(5000) + u'S',
         QStringLiteral("\"keys\" is longer than 64 characters")},
        {"a long word", QString(65, u'k'), QStringLiteral("\"keys\" is longer than 64 characters")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto rule = Rule::fromJson(QJsonObject{{"keys", c.keys}, {"text", "t"}}, &error);
        EXPECT_EQ(rule.has_value(), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }
    // In a pack, the rule's number says which.
    QString error;
    const QByteArray pack = R"({"name": "P", "apps": ["a"], "rules": [{"keys": "⌘ K", "text": "t"}, {"keys": ")" +
                            QStringLiteral("⌃").repeated(5000).toUtf8() + R"(S", "text": "t"}]})";
    EXPECT_FALSE(Pack::decode(pack, &error).has_value());
    EXPECT_EQ(error, QStringLiteral("rule 2: \"keys\" is longer than 64 characters"));
}

TEST(ShortcutParse, AKeysTextNobodyPressesIsNoShortcut) {
    EXPECT_TRUE(Shortcut::parse(QStringLiteral("⌃ ⌥ ⇧ ⌘ K")).has_value());
    EXPECT_FALSE(Shortcut::parse(QStringLiteral("⌃").repeated(5000) + u'S').has_value());
    EXPECT_FALSE(Shortcut::parse(QStringLiteral("⌃ ⌃ ⌃ ⌃ ⌃ ⌃ ⌃ ⌃ S")).has_value());
    EXPECT_FALSE(Shortcut::parseBareLetter(QString(100'000, u' ') + u'j').has_value());
}

TEST(RuleDecode, FromAValueThatIsNoObject) {
    QString error;
    EXPECT_FALSE(Rule::fromJson(QJsonValue(QStringLiteral("rule")), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

TEST(RuleDecode, TextsAreReadInComposedForm) {
    // "é" as e + combining acute accent
    const auto rule = Rule::decode(QByteArray("{\"title\": \"Caf") + "e\xCC\x81" + "\", \"keys\": \"k\", \"text\": \"t\"}");
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(rule->title, QStringLiteral("Café"));
}

// ---------------------------------------------------------------------------
// Equality

TEST(RuleEquality, FieldByField) {
    const Rule base{.role = "AXButton", .keys = "⌘ W", .text = "Close"};
    Rule absentVsEmpty = base;
    absentVsEmpty.title = QString();
    EXPECT_FALSE(base == absentVsEmpty);

    Rule otherGesture = base;
    otherGesture.on = MouseAction::click;  // written out, though click is what absent means
    EXPECT_FALSE(base == otherGesture);

    Rule otherKeys = base;
    otherKeys.keys = "⌘ Q";
    EXPECT_FALSE(base == otherKeys);

    EXPECT_TRUE(base == (Rule{.role = "AXButton", .keys = "⌘ W", .text = "Close"}));
}

// A rule's optional texts are held apart from it; a copy must own its own.
TEST(RuleEquality, ACopyIsEditedApartFromItsOriginal) {
    Rule original{.title = "Save", .keys = "⌃ S", .text = "Save"};
    Rule copy = original;
    *copy.title = QStringLiteral("Save As");
    copy.label = QStringLiteral("Save");
    EXPECT_EQ(original.title, QStringLiteral("Save"));
    EXPECT_FALSE(original.label.has_value());
    EXPECT_FALSE(original == copy);

    copy = original;
    EXPECT_TRUE(original == copy);
    EXPECT_FALSE(original.matches(ElementInfo{.title = "Open"}, MouseAction::click));
    original.title.reset();
    EXPECT_EQ(copy.title, QStringLiteral("Save"));
    // Each keeps matching by its own texts, the prepared forms included.
    EXPECT_FALSE(copy.matches(ElementInfo{.title = "Open"}, MouseAction::click));
    EXPECT_TRUE(original.matches(ElementInfo{.title = "Open"}, MouseAction::click));
}

TEST(RuleEquality, MatchingDoesNotChangeEquality) {
    const Rule a{.label = "Back", .keys = "⌘ [", .text = "Back"};
    const Rule b = Rule{.label = "Back", .keys = "⌘ [", .text = "Back"};
    EXPECT_TRUE(a.matches(ElementInfo{.title = "Back"}, MouseAction::click));
    EXPECT_TRUE(a == b);
}

// ---------------------------------------------------------------------------
// Stable DOM ids

TEST(RuleIsStableId, Table) {
    struct Case {
        const char* name;
        std::optional<QString> id;
        bool stable;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, false},
        {"empty", QString(), false},
        {"61 characters", QString(61, u'a'), false},
        {"60 characters", QString(60, u'a'), true},
        {"60 characters of two code units each", QString::fromUtf8("😀").repeated(60), true},
        {"61 characters of two code units each", QString::fromUtf8("😀").repeated(61), false},
        {"dotted name", QStringLiteral("status.problems"), true},
        {"underscore", QStringLiteral("movie_player"), true},
        {"dashes", QStringLiteral("requester-tab-create"), true},
        {"workbench part", QStringLiteral("workbench.parts.sidebar"), true},
        {"digits at the end", QStringLiteral("ember42"), false},
        {"digits inside", QStringLiteral("list_id_3_0"), false},
        {"a numeral that is not an ASCII digit", QStringLiteral("step-Ⅳ"), false},
        {"a fraction", QStringLiteral("half-½"), false},
        {"colon r colon", QStringLiteral(":r:"), false},
        {"colon R letters colon", QStringLiteral("menu-:Rab:-item"), false},
        {"guillemets", QStringLiteral("«rk»"), false},
        {"guillemets with capital R", QStringLiteral("x«R»"), false},
        {"underscore r underscore letters underscore", QStringLiteral("field_r_ab_"), false},
        {"underscore R form at the start", QStringLiteral("_R_x_tail"), false},
        {"underscore form needs a letter", QStringLiteral("a_r__b"), true},
        {"colon without r", QStringLiteral("a:b:c"), true},
        {"capital letters after r are not the generated form", QStringLiteral(":rAB:"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rule::isStableId(c.id), c.stable);
    }
}

}  // namespace
}  // namespace tipwell
