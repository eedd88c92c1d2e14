// The rows of the pack pages.

#include "store/AppGroup.h"

#include "model/Browsers.h"
#include "model/DefaultPacks.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>

namespace tipwell {
namespace {

Pack makePack(const char* json, const char* file) {
    auto pack = Pack::decode(QByteArray(json));
    EXPECT_TRUE(pack.has_value()) << json;
    Pack out = pack.value_or(Pack());
    out.file = QString::fromUtf8(file);
    return out;
}

QStringList names(const QList<AppGroup>& groups) {
    QStringList out;
    for (const AppGroup& g : groups) out.append(g.name);
    return out;
}

const AppGroup* find(const QList<AppGroup>& groups, const QString& id) {
    for (const AppGroup& g : groups) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

// obsidian.json is a built-in file name.
const char* builtInObsidian = R"({ "name": "Obsidian", "appName": "Obsidian", "apps": ["obsidian"], "note": "built-in note",
  "rules": [{ "label": "A", "keys": "⌘ A", "text": "A" }, { "label": "B", "keys": "⌘ B", "text": "B" }] })";
const char* taughtObsidian = R"({ "name": "My shortcuts – Files", "appName": "Files", "apps": ["obsidian"],
  "rules": [{ "label": "T", "keys": "⌘ T", "text": "T" }] })";

TEST(AppGroupTest, PacksOfOneApplicationShareAGroup) {
    const QList<Pack> packs = {makePack(builtInObsidian, "obsidian.json"), makePack(taughtObsidian, "my-obsidian.json")};
    const auto groups = AppGroup::build(packs, {}, {});
    ASSERT_EQ(groups.size(), 1);
    const AppGroup& g = groups.first();
    EXPECT_EQ(g.id, QStringLiteral("obsidian"));
    EXPECT_EQ(g.bundleId, QStringLiteral("obsidian"));
    EXPECT_EQ(g.name, QStringLiteral("Files"));  // the second pack's appName
    EXPECT_EQ(g.note, QStringLiteral("built-in note"));
    EXPECT_FALSE(g.isGlobal);
    ASSERT_EQ(g.packs.size(), 2);
    EXPECT_EQ(g.packs.at(0).kind, PackRow::Kind::builtIn);
    EXPECT_EQ(g.packs.at(1).kind, PackRow::Kind::taught);
    QStringList texts;
    for (const ShortcutRow& row : g.shortcuts) texts.append(row.text);
    EXPECT_EQ(texts, QStringList({"A", "B", "T"}));
    EXPECT_EQ(g.shortcuts.first().source(), std::nullopt);
    EXPECT_EQ(g.shortcuts.last().source(), QStringLiteral("Yours"));
    EXPECT_EQ(g.shortcuts.last().id(), QStringLiteral("my-obsidian.json#0"));
}

TEST(AppGroupTest, ABuiltInPackJoiningLaterNamesTheGroup) {
    const char* taughtOnly = R"({ "name": "Mine", "apps": ["obsidian"], "rules": [] })";
    const char* imported = R"({ "name": "Shared", "appName": "Shared Obsidian", "apps": ["obsidian"], "rules": [] })";
    const char* third = R"({ "name": "Third", "appName": "Third name", "apps": ["obsidian"], "rules": [] })";
    auto groups = AppGroup::build({makePack(taughtOnly, "my-obsidian.json")}, {}, {});
    EXPECT_EQ(names(groups), QStringList{"obsidian"});  // a taught pack without appName shows its bundle id

    groups = AppGroup::build({makePack(taughtOnly, "my-obsidian.json"), makePack(builtInObsidian, "obsidian.json")}, {}, {});
    EXPECT_EQ(names(groups), QStringList{"Obsidian"});

    // Neither the second pack nor a built-in one: the third imported pack does not rename.
    groups = AppGroup::build({makePack(imported, "a.json"), makePack(taughtOnly, "my-obsidian.json"),
                              makePack(third, "c.json")}, {}, {});
    EXPECT_EQ(names(groups), QStringList{"Shared Obsidian"});
    EXPECT_EQ(groups.first().packs.first().kind, PackRow::Kind::imported);
    EXPECT_EQ(groups.first().shortcuts.size(), 0);
}

TEST(AppGroupTest, StandAloneAndGlobalGroups) {
    const QList<Pack> packs = {
        makePack(R"({ "name": "Everywhere", "apps": ["*"], "rules": [] })", "star.json"),
        makePack(R"({ "name": "No scope", "rules": [] })", "noscope.json"),
        makePack(R"({ "name": "Two apps", "apps": ["a", "b"], "rules": [] })", "two.json"),
        makePack(R"({ "name": "Sites", "sites": ["example.com"], "rules": [] })", "sites.json"),
        makePack(R"({ "name": "Zed", "apps": ["com.zed"], "rules": [] })", "zed.json"),
    };
    const auto groups = AppGroup::build(packs, {}, {});
    EXPECT_EQ(names(groups), QStringList({"Sites", "Two apps", "Zed", "Everywhere", "No scope"}));
    struct Case {
        QString id;
        bool global;
    };
    for (const Case& c : std::vector<Case>{{"pack:star.json", true}, {"pack:noscope.json", true},
                                           {"pack:two.json", false}, {"pack:sites.json", false}, {"com.zed", false}}) {
        SCOPED_TRACE(c.id.toStdString());
        const AppGroup* g = find(groups, c.id);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->isGlobal, c.global);
        EXPECT_EQ(g->bundleId.has_value(), c.id == QStringLiteral("com.zed"));
    }
}

// Rows that stand alone under a name another row shows are numbered, the
// built-in pack's first and then the files in their numbered order; an
// application's row keeps its name (its subtitle names the application).
TEST(AppGroupTest, StandAloneRowsOfOneNameAreNumbered) {
    const char* browsers = R"({ "name": "Browser", "apps": ["web.one", "web.two"], "rules": [] })";
    const QList<Pack> packs = {
        makePack(browsers, "Browser-10.json"),
        makePack(browsers, "Browser-2.json"),
        makePack(browsers, "browser.json"),  // a built-in file name
        makePack(R"({ "name": "Browser", "apps": ["web.three"], "rules": [] })", "web-three.json"),
        makePack(R"({ "name": "Sites", "sites": ["a.example"], "rules": [] })", "sites.json"),
        makePack(R"({ "name": "Sites", "sites": ["b.example"], "rules": [] })", "sites-2.json"),
        makePack(R"({ "name": "Other", "sites": ["c.example"], "rules": [] })", "Sites.json"),
    };
    ASSERT_TRUE(DefaultPacks::isBuiltIn(QStringLiteral("browser.json")));
    const auto groups = AppGroup::build(packs, {}, {});
    struct Case {
        const char* id;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"pack:browser.json", "Browser"},
                                           {"pack:Browser-2.json", "Browser (2)"},
                                           {"pack:Browser-10.json", "Browser (3)"},
                                           {"web.three", "Browser"},
                                           {"pack:sites.json", "Sites"},
                                           {"pack:sites-2.json", "Sites (2)"},
                                           {"pack:Sites.json", "Other"}}) {
        SCOPED_TRACE(c.id);
        const AppGroup* g = find(groups, QString::fromUtf8(c.id));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->name.toStdString(), c.name);
    }
}

// A pack names an application by every id its builds have (distribution,
// Flathub, Snap): it is one row of the pack list, not one per id, and the
// packs of single ids beside it keep their own rows.
TEST(AppGroupTest, APackNamingSeveralIdsIsOneGroup) {
    QList<Pack> packs;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) packs.append(makePack(entry.json.toUtf8().constData(),
                                                                                   entry.file.toUtf8().constData()));
    packs.append(makePack(R"({ "name": "Mine", "apps": ["firefox-esr"], "rules": [{ "label": "T", "keys": "⌃ T", "text": "T" }] })",
                          "my-firefox-esr.json"));
    const auto groups = AppGroup::build(packs, {}, {});

    QHash<QString, int> rowsOfFile;
    for (const AppGroup& g : groups) {
        for (const PackRow& row : g.packs) ++rowsOfFile[row.file];
    }
    for (const Pack& pack : packs) EXPECT_EQ(rowsOfFile.value(pack.file), 1) << pack.file.toStdString();

    const AppGroup* browser = find(groups, QStringLiteral("pack:browser.json"));
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->packs.size(), 1);
    EXPECT_EQ(browser->packs.first().file, QStringLiteral("browser.json"));
    EXPECT_EQ(browser->name, QStringLiteral("Browser"));
    EXPECT_FALSE(browser->isGlobal);
    const auto browserPack = std::find_if(packs.begin(), packs.end(),
                                          [](const Pack& p) { return p.file == QStringLiteral("browser.json"); });
    ASSERT_NE(browserPack, packs.end());
    qsizetype rules = 0;
    for (const ShortcutRow& row : browser->shortcuts) rules += row.indices.size();
    EXPECT_EQ(rules, browserPack->rules.size());
    // No group per browser id.
    for (const QString& id : Browsers::ids()) {
        if (id != QStringLiteral("firefox-esr")) {
            EXPECT_EQ(find(groups, id), nullptr) << id.toStdString();
        }
    }
    EXPECT_EQ(names(groups).count(QStringLiteral("Browser")), 1);
}

// An application's pack names it by all its package ids; a pack taught or
// imported for any one of them joins it, whichever is read first.
TEST(AppGroupTest, APackForOneOfAnApplicationsIdsJoinsIt) {
    const char* code = R"({ "name": "VS Code", "appName": "VS Code", "apps": ["code", "com.visualstudio.code", "code-oss"],
      "rules": [{ "label": "A", "keys": "⌃ A", "text": "A" }] })";
    const char* taught = R"({ "name": "Mine", "apps": ["com.visualstudio.code"], "rules": [{ "label": "T", "keys": "⌃ T", "text": "T" }] })";
    const char* other = R"({ "name": "Other", "appName": "Other", "apps": ["code-oss", "org.example.Other"], "rules": [] })";
    const char* oneMore = R"({ "name": "More", "apps": ["org.example.Other"], "rules": [] })";
    const QList<Pack> orders[] = {
        {makePack(code, "vscode.json"), makePack(taught, "my-code.json"), makePack(other, "other.json"),
         makePack(oneMore, "more.json")},
        {makePack(oneMore, "more.json"), makePack(taught, "my-code.json"), makePack(other, "other.json"),
         makePack(code, "vscode.json")},
    };
    for (const QList<Pack>& packs : orders) {
        SCOPED_TRACE(packs.first().file.toStdString());
        const auto groups = AppGroup::build(packs, {}, {});
        ASSERT_EQ(groups.size(), 1);
        const AppGroup& g = groups.first();
        EXPECT_EQ(g.name, QStringLiteral("VS Code"));
        EXPECT_EQ(g.packs.size(), 4);
        EXPECT_EQ(g.shortcuts.size(), 2);
        QStringList ids = g.bundleIds;
        ids.sort();
        EXPECT_EQ(ids, QStringList({"code", "code-oss", "com.visualstudio.code", "org.example.Other"}));
        EXPECT_EQ(g.bundleId, g.bundleIds.first());
    }
}

TEST(AppGroupTest, NamesSortWithoutCaseAndTiesKeepBuildOrder) {
    const QList<Pack> packs = {
        makePack(R"({ "name": "beta", "apps": ["b1"], "rules": [] })", "b1.json"),
        makePack(R"({ "name": "Alpha", "apps": ["a"], "rules": [] })", "a.json"),
        makePack(R"({ "name": "Beta", "apps": ["b2"], "rules": [] })", "b2.json"),
        makePack(R"({ "name": "gamma", "apps": ["g"], "rules": [] })", "g.json"),
    };
    const auto groups = AppGroup::build(packs, {}, {});
    EXPECT_EQ(names(groups), QStringList({"Alpha", "beta", "Beta", "gamma"}));
}

TEST(AppGroupTest, LinesMergeOnTextAndKeyCapsWithinOnePack) {
    const Pack pack = makePack(R"({ "name": "P", "apps": ["p"], "rules": [
        { "label": "one", "keys": "⌘ K", "text": "Same" },
        { "label": "two", "keys": "⌘K", "text": "Same" },
        { "label": "three", "keys": "⌥ K", "text": "Same" },
        { "label": "four", "keys": "⌘ K", "text": "Other" },
        { "label": "one", "keys": "⌘ K", "text": "Same" } ] })", "p.json");
    const Pack second = makePack(R"({ "name": "Q", "apps": ["p"], "rules": [{ "label": "one", "keys": "⌘ K", "text": "Same" }] })", "q.json");
    const auto groups = AppGroup::build({pack, second}, {}, {});
    ASSERT_EQ(groups.size(), 1);
    const auto& rows = groups.first().shortcuts;
    ASSERT_EQ(rows.size(), 4);  // never merged across packs
    EXPECT_EQ(rows.at(0).indices, QList<int>({0, 1, 4}));
    EXPECT_EQ(rows.at(0).ruleIds, QStringList({pack.rules.at(0).id(), pack.rules.at(1).id()}));
    EXPECT_EQ(rows.at(0).keys, QStringLiteral("⌘ K"));
    EXPECT_EQ(rows.at(1).indices, QList<int>{2});
    EXPECT_EQ(rows.at(2).text, QStringLiteral("Other"));
    EXPECT_EQ(rows.at(3).pack.file, QStringLiteral("q.json"));
    EXPECT_EQ(rows.at(1).id(), QStringLiteral("p.json#2"));
}

TEST(AppGroupTest, OverridesShapeTheLines) {
    const Pack pack = makePack(R"({ "name": "P", "apps": ["p"], "rules": [
        { "label": "a", "keys": "⌘ A", "text": "Same" },
        { "label": "b", "keys": "⌘ A", "text": "Same" },
        { "label": "c", "keys": "⌘ C", "text": "C" },
        { "label": "d", "keys": "⌘ D", "text": "D" },
        { "label": "e", "keys": "⌘ E", "text": "E" } ] })", "p.json");
    PackOverrides o;
    o.edit(pack.file, [&](PackOverride& e) {
        e.off.insert(pack.rules.at(0).id());
        e.deleted.insert(pack.rules.at(2).id());
        e.keys.insert(pack.rules.at(3).id(), QStringLiteral("⌥ D"));
        e.off.insert(pack.rules.at(4).id());
    });
    auto groups = AppGroup::build({pack}, {}, o);
    ASSERT_EQ(groups.size(), 1);
    const AppGroup& g = groups.first();
    ASSERT_EQ(g.shortcuts.size(), 3);
    EXPECT_TRUE(g.shortcuts.at(0).enabled);  // one of the merged rules is still on
    EXPECT_FALSE(g.shortcuts.at(0).edited);
    EXPECT_EQ(g.shortcuts.at(1).keys, QStringLiteral("⌥ D"));
    EXPECT_TRUE(g.shortcuts.at(1).edited);
    EXPECT_EQ(g.shortcuts.at(1).indices, QList<int>{3});  // positions count deleted rules too
    EXPECT_FALSE(g.shortcuts.at(2).enabled);
    EXPECT_EQ(g.activeCount(), 2);
    EXPECT_TRUE(g.isEdited());
    EXPECT_TRUE(g.enabled());

    groups = AppGroup::build({pack}, {QStringLiteral("p.json")}, o);
    EXPECT_FALSE(groups.first().enabled());
    EXPECT_EQ(groups.first().activeCount(), 0);
}

TEST(AppGroupTest, APackWithEveryRuleDeletedKeepsItsGroup) {
    const Pack pack = makePack(R"({ "name": "P", "apps": ["p"], "rules": [{ "label": "a", "keys": "⌘ A", "text": "A" }] })", "p.json");
    PackOverrides o;
    o.edit(pack.file, [&](PackOverride& e) { e.deleted.insert(pack.rules.at(0).id()); });
    const auto groups = AppGroup::build({pack}, {}, o);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().packs.size(), 1);
    EXPECT_TRUE(groups.first().shortcuts.isEmpty());
}

TEST(AppGroupTest, PackRowKinds) {
    struct Case {
        const char* file;
        PackRow::Kind kind;
        std::optional<QString> source;
    };
    const std::vector<Case> cases = {
        {"obsidian.json", PackRow::Kind::builtIn, std::nullopt},
        {"my-com.x.json", PackRow::Kind::taught, QStringLiteral("Yours")},
        {"my-site-x.com.json", PackRow::Kind::taught, QStringLiteral("Yours")},
        {"shared-my-com.x.json", PackRow::Kind::imported, QStringLiteral("Name")},
        {"notes.json", PackRow::Kind::imported, QStringLiteral("Name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Pack pack;
        pack.name = QStringLiteral("Name");
        pack.file = QString::fromUtf8(c.file);
        const PackRow row(pack, true, false);
        EXPECT_EQ(row.kind, c.kind);
        ShortcutRow line;
        line.pack = row;
        EXPECT_EQ(line.source(), c.source);
    }
}

}  // namespace
}  // namespace tipwell
