#include "app/PackExport.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The shared pack reaches the application however the receiver installed it.
TEST(PackExport, AnApplicationNamedByItsPackageIdsKeepsEveryId) {
    QList<Pack> loaded{
        pack(QStringLiteral("editor.json"), QStringLiteral("Editor"), {rule(QStringLiteral("Save"), QStringLiteral("⌃ S"))}),
        pack(QStringLiteral("my-editor.json"), QStringLiteral("Mine"), {rule(QStringLiteral("Share"), QStringLiteral("⌃ ⇧ S"))}),
    };
    loaded[0].apps = QStringList{QStringLiteral("editor"), QStringLiteral("org.example.Editor"), QStringLiteral("editor_editor")};
    loaded[0].appName = QStringLiteral("Editor");
    const AppGroup group = groupOf(loaded, {});
    const std::optional<Pack> merged = PackExport::build(group, loaded, {});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->apps, loaded[0].apps);
    EXPECT_EQ(merged->rules.size(), 2);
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

TEST(PackExport, TheDownloadFolderIsTheOneTheDesktopNames) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    const QDir h(home.path());
    ASSERT_TRUE(h.mkpath(QStringLiteral(".config")));
    struct Case {
        const char* what;
        QByteArray userDirs;  // empty: no user-dirs.dirs
        QString folder;
        QString file;  // a file in the folder's place, when not empty
        bool made;
    };
    const Case cases[] = {
        {"no user-dirs.dirs: ~/Downloads", {}, h.filePath(QStringLiteral("Downloads")), {}, true},
        {"the desktop's name, two levels missing", "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements/Web\"\n",
         h.filePath(QStringLiteral("Téléchargements/Web")), {}, true},
        {"an absolute path", "XDG_DOWNLOAD_DIR=\"" + h.filePath(QStringLiteral("elsewhere")).toUtf8() + "\"\n",
         h.filePath(QStringLiteral("elsewhere")), {}, true},
        {"a file in the way", {}, h.filePath(QStringLiteral("Downloads")), h.filePath(QStringLiteral("Downloads")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(h.filePath(QStringLiteral(".config/user-dirs.dirs")));
        if (!c.userDirs.isEmpty()) {
            QFile dirs(h.filePath(QStringLiteral(".config/user-dirs.dirs")));
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write("# written by xdg-user-dirs-update\n" + c.userDirs);
        }
        QDir(c.folder).removeRecursively();
        QFile::remove(c.folder);
        if (!c.file.isEmpty()) {
            QFile in(c.file);
            ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        }

        EXPECT_EQ(PackExport::downloadFolder(), c.folder);
        // The dialogs start at home until the folder is there, and make none.
        EXPECT_EQ(PackExport::dialogFolder(), home.path());
        EXPECT_FALSE(QFileInfo(c.folder).isDir());
        EXPECT_EQ(PackExport::madeDownloadFolder(), c.made ? std::optional<QString>(c.folder) : std::nullopt);
        EXPECT_EQ(QFileInfo(c.folder).isDir(), c.made);
        EXPECT_EQ(PackExport::dialogFolder(), c.made ? c.folder : home.path());
    }
    qputenv("HOME", oldHome);
    if (oldConfig.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
}
