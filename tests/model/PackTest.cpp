#include "model/Browsers.h"
#include "model/Json.h"
#include "model/ModelTestSupport.h"
#include "model/Pack.h"
#include "model/Rule.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUrl>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tipwell {
namespace {

using namespace test;

using LetterMap = std::map<std::string, std::set<std::string>>;

LetterMap plain(const QHash<QString, QSet<QString>>& map) {
    LetterMap out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        for (const QString& letter : it.value()) out[str(it.key())].insert(str(letter));
    }
    return out;
}

Rule keysRule(const char* keys) { return Rule{.keys = QString::fromUtf8(keys), .text = "t"}; }

// ---------------------------------------------------------------------------
// Decoding and encoding

TEST(PackDecode, NameAndEmptyRulesIsAGlobalPack) {
    const auto pack = Pack::decode(R"({"name": "Empty", "rules": []})");
    ASSERT_TRUE(pack.has_value());
    EXPECT_EQ(str(pack->name), "Empty");
    EXPECT_TRUE(pack->rules.isEmpty());
    EXPECT_TRUE(pack->isGlobal());
    EXPECT_TRUE(pack->file.isEmpty());
    EXPECT_EQ(keysOf(pack->toJson()), (std::vector<std::string>{"name", "rules"}));
}

TEST(PackDecode, EveryHeaderKey) {
    const auto pack = Pack::decode(R"({
        "name": "Notion", "apps": ["notion.id"], "sites": ["notion.so", "notion.com"], "appName": "Notion",
        "version": 3, "note": "One line", "requiresRunning": "notion.id", "priority": -2,
        "enableWebAccessibility": true, "file": "ignored.json", "extra": {"x": 1},
        "rules": [{"label": "Search", "keys": "⌘ P", "text": "Search"}, {"keys": "⌘ N", "text": "New page"}]
    })");
    ASSERT_TRUE(pack.has_value());
    EXPECT_EQ(pack->apps, QStringList{"notion.id"});
    EXPECT_EQ(pack->sites, (QStringList{"notion.so", "notion.com"}));
    EXPECT_EQ(pack->appName, QStringLiteral("Notion"));
    EXPECT_EQ(pack->version, 3);
    EXPECT_EQ(pack->note, QStringLiteral("One line"));
    EXPECT_EQ(pack->requiresRunning, QStringLiteral("notion.id"));
    EXPECT_EQ(pack->priority, -2);
    EXPECT_EQ(pack->enableWebAccessibility, true);
    ASSERT_EQ(pack->rules.size(), 2);
    EXPECT_EQ(pack->rules[0].label, QStringLiteral("Search"));
    EXPECT_EQ(str(pack->rules[1].text), "New page");
    EXPECT_TRUE(pack->file.isEmpty());  // the "file" key is not part of the format

    // Encoded: every present field and nothing else; read back, the same pack.
    const QJsonObject written = pack->toJson();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"appName", "apps", "enableWebAccessibility", "name", "note",
                                                         "priority", "requiresRunning", "rules", "sites", "version"}));
    const auto again = Pack::decode(Json::write(written));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->toJson(), written);
    EXPECT_EQ(again->rules, pack->rules);
}

TEST(PackDecode, AppBundleIdAlias) {
    struct Case {
        const char* name;
        QByteArray json;
        std::optional<QStringList> apps;
    };
    const std::vector<Case> cases = {
        {"alias alone", R"({"name": "F", "appBundleId": "com.apple.finder", "rules": []})", QStringList{"com.apple.finder"}},
        {"apps null falls back to the alias", R"({"name": "F", "apps": null, "appBundleId": "com.apple.finder", "rules": []})",
         QStringList{"com.apple.finder"}},
        {"an empty apps list wins", R"({"name": "F", "apps": [], "appBundleId": "com.apple.finder", "rules": []})", QStringList{}},
        {"apps wins", R"({"name": "F", "apps": ["a.b"], "appBundleId": "com.apple.finder", "rules": []})", QStringList{"a.b"}},
        {"alias null", R"({"name": "F", "appBundleId": null, "rules": []})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pack = Pack::decode(c.json);
        ASSERT_TRUE(pack.has_value());
        EXPECT_EQ(pack->apps, c.apps);
        const QJsonObject written = pack->toJson();
        EXPECT_FALSE(written.contains(QStringLiteral("appBundleId")));
        EXPECT_EQ(written.contains(QStringLiteral("apps")), c.apps.has_value());
    }
}

TEST(PackDecode, WrongAliasTypeFails) {
    EXPECT_FALSE(Pack::decode(R"({"name": "F", "appBundleId": 7, "rules": []})").has_value());
    // Ignored when apps is there, whatever it holds.
    EXPECT_TRUE(Pack::decode(R"({"name": "F", "apps": [], "appBundleId": 7, "rules": []})").has_value());
}

TEST(PackDecode, FailuresFailTheWholePack) {
    expectDecodeFailures({
        {"not JSON", R"({"name": "X", "rules": [)", ""},
        {"a list", R"([{"name": "X", "rules": []}])", ""},
        {"empty object", R"({})", R"(missing "name")"},
        {"name null", R"({"name": null, "rules": []})", R"(missing "name")"},
        {"rules missing", R"({"name": "X"})", R"(missing "rules")"},
        {"rules null", R"({"name": "X", "rules": null})", R"(missing "rules")"},
        {"a rule without keys", R"({"name": "X", "rules": [{"keys": "⌘ A", "text": "A"}, {"text": "B"}]})", R"(missing "keys")"},
        {"a rule with null text", R"({"name": "X", "rules": [{"keys": "⌘ A", "text": null}]})", R"(missing "text")"},
        {"name a number", R"({"name": 1, "rules": []})", ""},
        {"version a string", R"({"name": "X", "version": "2", "rules": []})", ""},
        {"version not whole", R"({"name": "X", "version": 1.5, "rules": []})", ""},
        {"version too large", R"({"name": "X", "version": 1e30, "rules": []})", ""},
        {"priority a string", R"({"name": "X", "priority": "5", "rules": []})", ""},
        {"enableWebAccessibility a string", R"({"name": "X", "enableWebAccessibility": "true", "rules": []})", ""},
        {"enableWebAccessibility a number", R"({"name": "X", "enableWebAccessibility": 1, "rules": []})", ""},
        {"apps a single string", R"({"name": "X", "apps": "com.apple.finder", "rules": []})", ""},
        {"sites a single string", R"({"name": "X", "sites": "notion.so", "rules": []})", ""},
        {"apps with a number", R"({"name": "X", "apps": ["a", 2], "rules": []})", ""},
        {"note a list", R"({"name": "X", "note": ["a"], "rules": []})", ""},
        {"rules an object", R"({"name": "X", "rules": {"keys": "k", "text": "t"}})", ""},
        {"a rule that is a string", R"({"name": "X", "rules": ["⌘ A"]})", ""},
        {"a rule with a number for a condition", R"({"name": "X", "rules": [{"role": 5, "keys": "k", "text": "t"}]})", ""},
        {"a rule with an unknown gesture", R"({"name": "X", "rules": [{"on": "Click", "keys": "k", "text": "t"}]})", ""},
    }, &Pack::decode);
}

TEST(PackDecode, ABadRuleIsNamedByItsNumber) {
    QString error;
    EXPECT_FALSE(Pack::decode(R"({"name": "X", "rules": [{"keys": "k", "text": "t"}, {"title": 5, "keys": "k", "text": "t"}]})",
                              &error)
                     .has_value());
    EXPECT_TRUE(error.startsWith(QStringLiteral("rule 2: "))) << str(error);
    EXPECT_TRUE(error.contains(QStringLiteral("title"))) << str(error);
}

TEST(PackEncode, OmitsAbsentFieldsAndTheFileName) {
    Pack pack{.name = "Mine", .apps = QStringList{"com.example.app"}, .rules = {keysRule("⌘ K")}};
    pack.file = QStringLiteral("my-com.example.app.json");
    const QJsonObject written = pack.toJson();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"apps", "name", "rules"}));
    EXPECT_EQ(keysOf(written.value("rules").toArray().first().toObject()), (std::vector<std::string>{"keys", "text"}));
    EXPECT_FALSE(Json::write(written).contains("null"));
}

TEST(PackEncode, LargeWholeNumbersSurviveExactly) {
    const Pack pack{.name = "Big", .version = 9007199254740993LL, .priority = -9223372036854775807LL - 1, .rules = {}};
    const auto again = Pack::decode(Json::write(pack.toJson()));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->version, pack.version);
    EXPECT_EQ(again->priority, pack.priority);
}

// ---------------------------------------------------------------------------
// Scope

TEST(PackIsGlobal, AppsAndSites) {
    struct Case {
        const char* name;
        std::optional<QStringList> apps;
        std::optional<QStringList> sites;
        bool global;
    };
    const std::vector<Case> cases = {
        {"neither apps nor sites", std::nullopt, std::nullopt, true},
        {"apps with a star", QStringList{"*"}, std::nullopt, true},
        {"a star among others", QStringList{"com.apple.finder", "*"}, std::nullopt, true},
        {"a star with sites", QStringList{"*"}, QStringList{"notion.so"}, true},
        {"one application", QStringList{"com.apple.finder"}, std::nullopt, false},
        {"an empty apps list", QStringList{}, std::nullopt, false},
        {"sites only", std::nullopt, QStringList{"docs.google.com/document"}, false},
        {"an empty sites list", std::nullopt, QStringList{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pack pack{.name = "P", .apps = c.apps, .sites = c.sites};
        EXPECT_EQ(pack.isGlobal(), c.global);
    }
}

TEST(PackCovers, HostsSubdomainsAndPathPrefixes) {
    struct Case {
        const char* name;
        QStringList sites;
        const char* url;
        bool covered;
    };
    const std::vector<Case> cases = {
        {"the host itself", {"notion.so"}, "https://notion.so/page", true},
        {"a subdomain", {"notion.so"}, "https://www.notion.so/My-page-123", true},
        {"a deeper subdomain", {"notion.so"}, "https://a.b.notion.so/", true},
        {"a host that only ends with the same letters", {"notion.so"}, "https://notnotion.so/x", false},
        {"another host", {"notion.so"}, "https://notion.com/x", false},
        {"the site's subdomain does not cover its parent", {"app.slack.com"}, "https://slack.com/", false},
        {"any letter case", {"Notion.SO"}, "https://WWW.NOTION.SO/x", true},
        {"any port", {"localhost"}, "http://localhost:8080/x", true},
        {"second entry", {"notion.so", "notion.com"}, "https://www.notion.com/", true},
        {"path prefix", {"docs.google.com/document"}, "https://docs.google.com/document/d/abc/edit", true},
        {"path prefix: other path", {"docs.google.com/document"}, "https://docs.google.com/spreadsheets/d/abc", false},
        {"path prefix compared in lower case", {"docs.google.com/Document"}, "https://docs.google.com/DOCUMENT/d/x", true},
        {"path prefix is a prefix of the path", {"docs.google.com/doc"}, "https://docs.google.com/documents", true},
        {"path prefix without a path", {"docs.google.com/document"}, "https://docs.google.com", false},
        {"path prefix with further slashes", {"example.com/a/b"}, "https://example.com/a/b/c", true},
        {"path prefix with further slashes: other path", {"example.com/a/b"}, "https://example.com/a/c", false},
        {"trailing slash means no prefix", {"example.com/"}, "https://example.com/anything", true},
        {"leading slashes are skipped", {"//example.com"}, "https://example.com/", true},
        {"an empty entry covers nothing", {""}, "https://example.com/", false},
        {"slashes only cover nothing", {"///"}, "https://example.com/", false},
        {"no host", {"localhost"}, "file:///Users/me/page.html", false},
        {"no sites entries", {}, "https://example.com/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pack pack{.name = "P", .sites = c.sites};
        EXPECT_EQ(pack.covers(QUrl(QString::fromUtf8(c.url))), c.covered);
    }
    const Pack noSites{.name = "P", .apps = QStringList{"com.apple.Safari"}};
    EXPECT_FALSE(noSites.covers(QUrl(QStringLiteral("https://example.com/"))));
}

// ---------------------------------------------------------------------------
// Bare letters

TEST(PackBareLetters, LettersPerApplication) {
    const Pack figma{.name = "Figma",
                     .apps = QStringList{"com.figma.Desktop"},
                     .sites = QStringList{"figma.com"},
                     .rules = {keysRule("V"), keysRule("R"), keysRule("⇧ 1"), keysRule("⌥ 1"), keysRule("x")}};
    EXPECT_EQ(plain(Pack::bareLetters({figma})), (LetterMap{{"com.figma.Desktop", {"V", "R", "X"}}}));
}

TEST(PackBareLetters, OnlySingleAsciiLettersCount) {
    const Pack pack{.name = "Keys",
                    .apps = QStringList{"a.b"},
                    .rules = {keysRule("⌘ V"), keysRule("g i"), keysRule("Space"), keysRule("/"), keysRule("1"),
                              keysRule("é"), keysRule("⇧ H"), keysRule("J/K"), keysRule(""), keysRule("  c  "),
                              keysRule("fn F"), keysRule("q\xCC\x81")}};  // q with a mark: no letter key
    EXPECT_EQ(plain(Pack::bareLetters({pack})), (LetterMap{{"a.b", {"C"}}}));
}

TEST(PackBareLetters, LettersOfRulesResolvedElsewhereStillCount) {
    Pack pack{.name = "Vimium", .apps = QStringList{"com.google.Chrome"}, .rules = {keysRule("r"), keysRule("f")}};
    pack.rules[0].liveKeys = QStringLiteral("vimium");
    pack.rules[1].menu = QStringLiteral("Find");
    EXPECT_EQ(plain(Pack::bareLetters({pack})), (LetterMap{{"com.google.Chrome", {"R", "F"}}}));
}

TEST(PackBareLetters, SitePacksGoToEveryBrowser) {
    const Pack site{.name = "Site", .sites = QStringList{"example.com"}, .rules = {keysRule("C")}};
    const LetterMap map = plain(Pack::bareLetters({site}));
    LetterMap want;
    for (const QString& id : Browsers::ids()) want[str(id)] = {"C"};
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(map, want);
    EXPECT_EQ(map.count("firefox-esr"), 1u);
    EXPECT_EQ(map.count("chromium"), 1u);
}

TEST(PackBareLetters, GlobalAndEmptyPacksGiveNothing) {
    const Pack global{.name = "Everywhere", .rules = {keysRule("V")}};
    const Pack star{.name = "Star", .apps = QStringList{"*", "a.b"}, .rules = {keysRule("V")}};
    const Pack noApps{.name = "None", .apps = QStringList{}, .sites = QStringList{"x.com"}, .rules = {keysRule("V")}};
    const Pack noLetters{.name = "Mods", .apps = QStringList{"a.b"}, .rules = {keysRule("⌘ V")}};
    EXPECT_TRUE(Pack::bareLetters({global, star, noApps, noLetters}).isEmpty());
}

TEST(PackBareLetters, PacksAddUp) {
    const Pack one{.name = "One", .apps = QStringList{"a.b", "c.d"}, .rules = {keysRule("A")}};
    const Pack two{.name = "Two", .apps = QStringList{"c.d"}, .rules = {keysRule("B"), keysRule("A")}};
    EXPECT_EQ(plain(Pack::bareLetters({one, two})), (LetterMap{{"a.b", {"A"}}, {"c.d", {"A", "B"}}}));
}

}  // namespace
}  // namespace tipwell
