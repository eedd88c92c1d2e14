#include "app/PackExport.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tipwell;

namespace {

Rule rule(const QString& title, const QString& keys) {
    Rule r;
    r.title = title;
    r.keys = keys;
    r.text = title;
    return r;
}

Pack pack(const QString& file, const QString& name, QList<Rule> rules) {
    Pack p;
    p.file = file;
    p.name = name;
    p.apps = QStringList{QStringLiteral("org.example.Editor")};
    p.note = QStringLiteral("a note");
    p.priority = 5;
    p.requiresRunning = QStringLiteral("org.example.Helper");
    p.rules = std::move(rules);
    return p;
}

AppGroup groupOf(const QList<Pack>& packs, const PackOverrides& overrides) {
    const QList<AppGroup> groups = AppGroup::build(packs, {}, overrides);
    EXPECT_EQ(groups.size(), 1);
    return groups.value(0);
}

}  // namespace

TEST(PackExport, BuiltInThenTaughtRulesUnderOneBundleIdWithoutNotesOrPriority) {
    const QList<Pack> loaded{
        pack(QStringLiteral("editor.json"), QStringLiteral("Editor"),
             {rule(QStringLiteral("Save"), QStringLiteral("⌘ S")), rule(QStringLiteral("Open"), QStringLiteral("⌘ O"))}),
        pack(QStringLiteral("my-org.example.Editor.json"), QStringLiteral("Editor (yours)"),
             {rule(QStringLiteral("Share"), QStringLiteral("⌃ ⌥ S"))}),
    };
    PackOverrides overrides;
    overrides.edit(QStringLiteral("editor.json"), [&](PackOverride& o) {
        o.off.insert(loaded[0].rules[1].id());
        o.keys.insert(loaded[0].rules[0].id(), QStringLiteral("⌘ ⇧ S"));
    });
    const AppGroup group = groupOf(loaded, overrides);
    const std::optional<Pack> merged = PackExport::build(group, loaded, overrides);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->name, group.name);
    EXPECT_EQ(merged->appName, group.name);
    EXPECT_EQ(merged->apps, QStringList{QStringLiteral("org.example.Editor")});
    EXPECT_EQ(merged->version, 1);
    ASSERT_EQ(merged->rules.size(), 2);  // the switched-off rule is left out
    EXPECT_EQ(merged->rules[0].keys, QStringLiteral("⌘ ⇧ S"));
    EXPECT_EQ(merged->rules[1].text, QStringLiteral("Share"));

    const QJsonObject json = QJsonDocument::fromJson(*Store::json(*merged)).object();
    for (const char* absent : {"note", "priority", "requiresRunning", "enableWebAccessibility", "sites"}) {
        EXPECT_FALSE(json.contains(QLatin1String(absent))) << absent;
    }
}

TEST(PackExport, EveryRuleSwitchedOffStillWritesAnEmptyRuleList) {
    const QList<Pack> loaded{pack(QStringLiteral("editor.json"), QStringLiteral("Editor"),
                                  {rule(QStringLiteral("Save"), QStringLiteral("⌘ S"))})};
    PackOverrides overrides;
    overrides.edit(QStringLiteral("editor.json"),
                   [&](PackOverride& o) { o.off.insert(loaded[0].rules[0].id()); });
    const std::optional<Pack> merged = PackExport::build(groupOf(loaded, overrides), loaded, overrides);
    ASSERT_TRUE(merged);
    const QJsonObject json = QJsonDocument::fromJson(*Store::json(*merged)).object();
    ASSERT_TRUE(json.value(QStringLiteral("rules")).isArray());
    EXPECT_TRUE(json.value(QStringLiteral("rules")).toArray().isEmpty());
}

TEST(PackExport, NothingToExportWhenTheGroupsPacksAreGone) {
    const QList<Pack> loaded{pack(QStringLiteral("editor.json"), QStringLiteral("Editor"), {})};
    const AppGroup group = groupOf(loaded, {});
    EXPECT_FALSE(PackExport::build(group, {}, {}));
}

TEST(PackExport, FileNamesNeverLeaveTheChosenFolder) {
    struct Case {
        QString name;
        QString file;
    };
    const Case cases[] = {
        {QStringLiteral("Editor"), QStringLiteral("Editor.json")},
        {QStringLiteral("Mail/Calendar"), QStringLiteral("Mail-Calendar.json")},
        {QStringLiteral("../../x"), QStringLiteral("..-..-x.json")},
        {QStringLiteral("a\nb\tc"), QStringLiteral("a-b-c.json")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackExport::fileName(c.name), c.file);
    }
    EXPECT_EQ(PackExport::shareCardName(QDate(2026, 3, 7)), QStringLiteral("Tipwell-card-2026-03-07.png"));
}

TEST(PackExport, DownloadsFolderOnlyWhenItExists) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    EXPECT_FALSE(PackExport::downloadsFolder());
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/Downloads")).exists());  // never created
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Downloads")));
    EXPECT_EQ(PackExport::downloadsFolder(), QDir(home.path()).filePath(QStringLiteral("Downloads")));
    qputenv("HOME", oldHome);
    if (oldConfig.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
}
