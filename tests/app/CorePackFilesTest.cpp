// Import, removal to the Trash, export, the share image and the data folder
// on a running coordinator, with a temporary home (its Downloads folder and
// Trash) and dialogs answered by the test.

#include "CoreFixture.h"

#include "app/FileChooser.h"
#include "app/PackExport.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <deque>

namespace tipwell::testing {
namespace {

class FakeChooser final : public FileChooser {
public:
    struct Call {
        QString startFolder;
        QString text;  // the message, or the proposed name
    };
    std::optional<QString> openPack(const QString& startFolder, const QString& message) override {
        opens.push_back({startFolder, message});
        return next();
    }
    std::optional<QString> savePack(const QString& startFolder, const QString& proposedName) override {
        saves.push_back({startFolder, proposedName});
        return next();
    }
    std::deque<std::optional<QString>> answers;
    std::vector<Call> opens;
    std::vector<Call> saves;

private:
    std::optional<QString> next() {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

const QByteArray sharedJson = R"({"name": "Shared", "apps": ["com.example.Shared"], "rules": [
    {"title": "Go", "keys": "⌘ G", "text": "Go"}]})";

class CorePackFiles : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        }
        home = dir.path() + QStringLiteral("/home");
        downloads = home + QStringLiteral("/Downloads");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
        QDir().mkpath(downloads);
        QDir().mkpath(home + QStringLiteral("/.local/share"));
        auto owned = std::make_unique<FakeChooser>();
        chooser = owned.get();
        core->setFileChooser(std::move(owned));
    }

    void TearDown() override {
        for (const auto& variable : saved_) {
            if (variable.wasSet) qputenv(variable.name, variable.value);
            else qunsetenv(variable.name);
        }
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QString packs() const { return base + QStringLiteral("/Packs/"); }
    QString trash() const { return home + QStringLiteral("/.local/share/Trash/files/"); }

    bool hasGroup(const QString& id) const {
        const auto& groups = core->state().groups();
        return std::any_of(groups.begin(), groups.end(), [&](const AppGroup& g) { return g.id == id; });
    }
    std::optional<AppGroup> group(const QString& id) const {
        for (const AppGroup& g : core->state().groups()) {
            if (g.id == id) return g;
        }
        return std::nullopt;
    }

    QString home;
    QString downloads;
    FakeChooser* chooser = nullptr;

private:
    struct Variable {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Variable> saved_;
};

TEST_F(CorePackFiles, ImportingStoresEachPickUnderAFreeName) {
    start();
    write(downloads + QStringLiteral("/shared.json"), sharedJson);
    write(downloads + QStringLiteral("/bad\nname.json"), QByteArray(sharedJson).replace("Shared", "Other"));
    write(downloads + QStringLiteral("/empty.json"), R"({"name": "Empty", "rules": []})");
    struct Step {
        const char* what;
        std::optional<QString> picked;
        std::optional<QString> notice;
        std::optional<QString> stored;  // the new file in the packs folder
        bool reloaded;
    };
    const Step steps[] = {
        {"a pack", downloads + QStringLiteral("/shared.json"), QStringLiteral("Imported shared.json"),
         QStringLiteral("shared.json"), true},
        {"the same file again: kept beside the first", downloads + QStringLiteral("/shared.json"),
         QStringLiteral("Imported shared-2.json into “Shared” beside the pack “Shared” you had: both are kept"),
         QStringLiteral("shared-2.json"), true},
        {"a pack without rules", downloads + QStringLiteral("/empty.json"),
         QStringLiteral("Not imported: the pack has no rules"), std::nullopt, false},
        {"cancelled: nothing changes", std::nullopt, QStringLiteral("Not imported: the pack has no rules"),
         std::nullopt, false},
        {"a control character in the picked name", downloads + QStringLiteral("/bad\nname.json"),
         QStringLiteral("Imported bad-name.json"), QStringLiteral("bad-name.json"), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QStringList before = QDir(packs()).entryList(QDir::Files);
        QSignalSpy reloads(&core->state(), &AppState::savingsChanged);
        chooser->answers.push_back(step.picked);
        core->importPack();
        os.time.runUntilIdle();
        ASSERT_FALSE(chooser->opens.empty());
        EXPECT_EQ(chooser->opens.back().startFolder, downloads);
        EXPECT_EQ(chooser->opens.back().text, QStringLiteral("Choose a Tipwell pack (.json)"));
        EXPECT_EQ(core->state().packNotice(), step.notice);
        EXPECT_EQ(reloads.count() > 0, step.reloaded);
        QStringList after = QDir(packs()).entryList(QDir::Files);
        if (step.stored) {
            EXPECT_FALSE(before.contains(*step.stored));
            EXPECT_EQ(read(packs() + *step.stored), read(*step.picked));  // the bytes as they were
            after.removeOne(*step.stored);
        }
        EXPECT_EQ(after, before);  // nothing else added, nothing replaced
    }
    EXPECT_EQ(group(QStringLiteral("com.example.Shared"))->packs.size(), 2);
    EXPECT_TRUE(hasGroup(QStringLiteral("com.example.Other")));
}

TEST_F(CorePackFiles, AnExportedPackImportedAgainIsKeptBesideItsSourceAndTheResultSaysWhere) {
    // A pack for several applications stands alone; one for an application
    // joins that application's row.
    write(packs() + QStringLiteral("Browsers.json"), R"({"name": "Browsers", "apps": ["web.one", "web.two"],
        "rules": [{"title": "Back", "keys": "⌥ ←", "text": "Back"}]})");
    write(packs() + QStringLiteral("mail.json"), R"({"name": "Mail", "appName": "Mail", "apps": ["com.example.Mail"],
        "rules": [{"title": "Send", "keys": "⌘ ↩", "text": "Send"}]})");
    start();
    struct Case {
        const char* what;
        QString group;  // exported, then imported again
        QString said;
        QString row;  // the group the new pack is listed in
        QStringList names;
    };
    const Case cases[] = {
        {"a pack standing alone: a second row with a telling name", QStringLiteral("pack:Browsers.json"),
         QStringLiteral("Imported Browsers-2.json as “Browsers (2)”: you had a pack named “Browsers”, both are kept"),
         QStringLiteral("pack:Browsers-2.json"), {"Browsers", "Browsers (2)", "Mail"}},
        {"again: the third", QStringLiteral("pack:Browsers.json"),
         QStringLiteral("Imported Browsers-3.json as “Browsers (3)”: you had a pack named “Browsers”, both are kept"),
         QStringLiteral("pack:Browsers-3.json"), {"Browsers", "Browsers (2)", "Browsers (3)", "Mail"}},
        {"an application's pack: into its own row", QStringLiteral("com.example.Mail"),
         QStringLiteral("Imported Mail.json into “Mail” beside the pack “Mail” you had: both are kept"),
         QStringLiteral("com.example.Mail"), {"Browsers", "Browsers (2)", "Browsers (3)", "Mail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString exported = downloads + u'/' + PackExport::fileName(group(c.group)->name);
        QFile::remove(exported);
        chooser->answers.push_back(exported);
        core->exportGroup(*group(c.group));
        const QStringList before = QDir(packs()).entryList(QDir::Files);
        chooser->answers.push_back(exported);
        bubble->shown.clear();
        core->importPack();
        os.time.runUntilIdle();
        EXPECT_EQ(core->state().packNotice().value_or(QString()).toStdString(), c.said.toStdString());
        ASSERT_FALSE(bubble->shown.empty());
        EXPECT_EQ(bubble->shown.back().hint.text.toStdString(), c.said.toStdString());
        // Nothing replaced: one file more, holding the exported bytes.
        const QStringList after = QDir(packs()).entryList(QDir::Files);
        EXPECT_EQ(after.size(), before.size() + 1);
        const QString stored = c.said.section(u' ', 1, 1);
        EXPECT_EQ(read(packs() + stored), read(exported));
        ASSERT_TRUE(group(c.row));
        EXPECT_TRUE(std::any_of(group(c.row)->packs.cbegin(), group(c.row)->packs.cend(),
                                [&](const PackRow& p) { return p.file == stored; }));
        QStringList names;  // the rows of these packs, beside the built-in ones
        for (const AppGroup& g : core->state().groups()) {
            if (g.name.startsWith(QStringLiteral("Browsers")) || g.name == QStringLiteral("Mail")) names << g.name;
        }
        EXPECT_EQ(names.join(u'|').toStdString(), c.names.join(u'|').toStdString());
    }
}

TEST_F(CorePackFiles, RemovingMovesTheFileToTheTrashAndForgetsItsSwitchesAndEdits) {
    write(packs() + QStringLiteral("shared.json"), sharedJson);
    PackOverrides overrides;
    overrides.edit(QStringLiteral("shared.json"), [](PackOverride& e) { e.off.insert(QStringLiteral("a")); });
    overrides.edit(QStringLiteral("obsidian.json"), [](PackOverride& e) { e.off.insert(QStringLiteral("b")); });
    Store writer(base);
        writer.loadOverrides();  // a store replaces only a file it has read
        ASSERT_TRUE(writer.save(overrides));
    start({{QStringLiteral("disabledPacks"),
            QJsonArray{QStringLiteral("shared.json"), QStringLiteral("obsidian.json"), QStringLiteral("shared.json")}}});
    ASSERT_TRUE(hasGroup(QStringLiteral("com.example.Shared")));
    core->state().setPackNotice(QStringLiteral("an earlier failure"));

    core->removePack(QStringLiteral("shared.json"));
    os.time.runUntilIdle();
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Moved shared.json to the Trash"));
    EXPECT_FALSE(QFile::exists(packs() + QStringLiteral("shared.json")));
    EXPECT_EQ(read(trash() + QStringLiteral("shared.json")), sharedJson);
    EXPECT_EQ(Store(base).loadSettings().disabledPacks, QStringList{QStringLiteral("obsidian.json")});
    EXPECT_EQ(Store(base).loadOverrides()->packs.keys(), QStringList{QStringLiteral("obsidian.json")});
    EXPECT_FALSE(hasGroup(QStringLiteral("com.example.Shared")));

    // A second file of that name does not replace the first in the Trash.
    const QByteArray second = QByteArray(sharedJson).replace("\"Go\"}", "\"Go on\"}");
    write(packs() + QStringLiteral("shared.json"), second);
    core->reloadRules();
    os.time.runUntilIdle();
    core->removePack(QStringLiteral("shared.json"));
    os.time.runUntilIdle();
    EXPECT_EQ(read(trash() + QStringLiteral("shared.json")), sharedJson);
    EXPECT_EQ(QDir(trash()).entryList(QDir::Files).size(), 2);

    struct Case {
        const char* what;
        QString file;
        QString notice;
    };
    const Case refused[] = {
        {"a built-in pack: nothing at all", QStringLiteral("obsidian.json"), QStringLiteral("an earlier failure")},
        {"a file that is not there", QStringLiteral("ghost.json"), QStringLiteral("Couldn't remove ghost.json")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        core->state().setPackNotice(QStringLiteral("an earlier failure"));
        core->removePack(c.file);
        os.time.runUntilIdle();
        EXPECT_EQ(core->state().packNotice(), c.notice);
        EXPECT_TRUE(QFile::exists(packs() + QStringLiteral("obsidian.json")));
        EXPECT_EQ(Store(base).loadSettings().disabledPacks, QStringList{QStringLiteral("obsidian.json")});
        EXPECT_EQ(Store(base).loadOverrides()->packs.keys(), QStringList{QStringLiteral("obsidian.json")});
    }
}

TEST_F(CorePackFiles, ExportingWritesTheGroupWhereTheUserChooses) {
    write(packs() + QStringLiteral("mail.json"), R"({"name": "Mail/Calendar", "apps": ["com.example.Mail"],
        "note": "A note", "priority": 5, "rules": [
        {"title": "Send", "keys": "⌘ ↩", "text": "Send"},
        {"title": "Reply", "keys": "⌘ R", "text": "Reply"},
        {"title": "Archive", "keys": "⌃ ⌘ A", "text": "Archive"}]})");
    start();
    const AppGroup mail = *group(QStringLiteral("com.example.Mail"));
    PackOverrides edits;
    edits.edit(QStringLiteral("mail.json"), [&](PackOverride& e) {
        e.off.insert(mail.shortcuts[1].ruleIds[0]);
        e.keys.insert(mail.shortcuts[2].ruleIds[0], QStringLiteral("⌥ ⌘ A"));
    });
    Store writer(base);
    writer.loadOverrides();  // a store replaces only a file it has read
    ASSERT_TRUE(writer.save(edits));
    core->reloadRules();
    os.time.runUntilIdle();

    struct Case {
        const char* what;
        bool downloadsFolder;
        std::optional<QString> answer;
        QString startFolder;
        std::optional<QString> notice;
        bool written;
    };
    const QString chosen = downloads + QStringLiteral("/Mail-Calendar.json");
    const Case cases[] = {
        {"into Downloads", true, chosen, downloads, QStringLiteral("Exported Mail-Calendar.json"), true},
        {"replacing the file the user chose", true, chosen, downloads, QStringLiteral("Exported Mail-Calendar.json"),
         true},
        {"cancelled", true, std::nullopt, downloads, QStringLiteral("an earlier failure"), false},
        {"a folder that is not there", true, downloads + QStringLiteral("/missing/x.json"), downloads,
         QStringLiteral("Couldn't save x.json"), false},
        {"without Downloads the dialog starts at home, never in the working folder", false,
         home + QStringLiteral("/elsewhere.json"), home, QStringLiteral("Exported elsewhere.json"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.downloadsFolder) QDir(downloads).removeRecursively();
        if (c.written) write(*c.answer, "old");
        core->state().setPackNotice(QStringLiteral("an earlier failure"));
        chooser->answers.push_back(c.answer);

        core->exportGroup(mail);
        ASSERT_FALSE(chooser->saves.empty());
        EXPECT_EQ(chooser->saves.back().startFolder, c.startFolder);
        EXPECT_EQ(chooser->saves.back().text, QStringLiteral("Mail-Calendar.json"));
        EXPECT_EQ(core->state().packNotice(), c.notice);
        EXPECT_EQ(QDir(downloads).exists(), c.downloadsFolder);  // a dialog makes no folder
        EXPECT_FALSE(QDir(downloads + QStringLiteral("/missing")).exists());
        if (!c.written) continue;

        const QByteArray bytes = read(*c.answer);
        const auto pack = Pack::decode(bytes);
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->name, QStringLiteral("Mail/Calendar"));
        EXPECT_EQ(pack->appName, QStringLiteral("Mail/Calendar"));
        EXPECT_EQ(pack->apps, QStringList{QStringLiteral("com.example.Mail")});
        EXPECT_EQ(pack->version, 1);
        EXPECT_FALSE(pack->note);
        EXPECT_FALSE(pack->priority);
        ASSERT_EQ(pack->rules.size(), 2);  // Reply is switched off
        EXPECT_EQ(pack->rules[0].keys, QStringLiteral("⌘ ↩"));
        EXPECT_EQ(pack->rules[1].keys, QStringLiteral("⌥ ⌘ A"));  // the user's keys
        EXPECT_TRUE(bytes.contains("\"title\": \"Send\""));  // written by the store's encoder
        EXPECT_FALSE(bytes.contains("\\/"));
    }

    // A group whose packs are gone: nothing is asked.
    const size_t asked = chooser->saves.size();
    QFile::remove(packs() + QStringLiteral("mail.json"));
    core->reloadRules();
    os.time.runUntilIdle();
    core->exportGroup(mail);
    EXPECT_EQ(chooser->saves.size(), asked);
}

TEST_F(CorePackFiles, TheShareImageGoesToTheDownloadFolderTheDesktopNamesMadeWhenMissing) {
    start();
    const QString named = home + QStringLiteral("/Téléchargements/Tipwell");  // two levels missing
    struct Case {
        const char* what;
        std::optional<QString> userDir;  // XDG_DOWNLOAD_DIR, else no user-dirs.dirs
        QString folder;                  // where the card goes
        bool exists;                     // that folder is there before
        bool blocked;                    // a file where the folder should be
        std::optional<bool> renders;     // none: no renderer
        QStringList news;
        QStringList notices;
        QString log;
    };
    const QString card = QStringLiteral("Tipwell-card-2026-03-02.png");
    const QString notWritten = QStringLiteral("Tipwell: could not write the share card to ");
    const Case cases[] = {
        {"into Downloads", std::nullopt, downloads, true, false, true,
         {QStringLiteral("Saved Tipwell-card-2026-03-02.png to Downloads")}, {}, {}},
        {"Downloads missing: made", std::nullopt, downloads, false, false, true,
         {QStringLiteral("Saved Tipwell-card-2026-03-02.png to Downloads")}, {}, {}},
        {"the folder the desktop names, made with its parents", QStringLiteral("$HOME/Téléchargements/Tipwell"),
         named, false, false, true, {QStringLiteral("Saved Tipwell-card-2026-03-02.png to Tipwell")}, {}, {}},
        {"the home folder when the desktop names it", QStringLiteral("$HOME/"), home, true, false, true,
         {QStringLiteral("Saved Tipwell-card-2026-03-02.png to your home folder")}, {}, {}},
        {"the picture or its file fails (a full disk)", std::nullopt, downloads, true, false, false, {},
         {QStringLiteral("Couldn't save the share card to Downloads")}, notWritten + downloads + u'/' + card},
        {"no renderer", std::nullopt, downloads, true, false, std::nullopt, {},
         {QStringLiteral("Couldn't save the share card to Downloads")}, notWritten + downloads + u'/' + card},
        {"the folder cannot be made: nothing written or shown", std::nullopt, downloads, false, true, true, {},
         {QStringLiteral("Couldn't save the share card: the folder Downloads can't be made")},
         QStringLiteral("Tipwell: could not make the download folder ") + downloads +
             QStringLiteral(", the share card is not saved")},
        {"a card written later replaces the notice", std::nullopt, downloads, true, false, true,
         {QStringLiteral("Saved Tipwell-card-2026-03-02.png to Downloads")}, {}, {}},
    };
    const QString userDirs = home + QStringLiteral("/.config/user-dirs.dirs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(userDirs);
        if (c.userDir) write(userDirs, "XDG_DOWNLOAD_DIR=\"" + c.userDir->toUtf8() + "\"\n");
        QDir(downloads).removeRecursively();
        QFile::remove(downloads);
        QDir(home + QStringLiteral("/Téléchargements")).removeRecursively();
        if (c.exists) QDir().mkpath(c.folder);
        if (c.blocked) write(downloads, "a file, not a folder");
        os.workspace.revealed.clear();
        QStringList rendered;
        std::optional<SavingsSummary> drawn;
        if (c.renders) {
            core->setShareCardRenderer([&, ok = *c.renders](const SavingsSummary& summary, const QString& to) {
                rendered << to;
                drawn = summary;
                if (ok) write(to, "png");
                return ok;
            });
        } else {
            core->setShareCardRenderer({});
        }
        QSignalSpy refreshed(&core->state(), &AppState::savingsChanged);
        core->state().setPackNotice(std::nullopt);
        LogCapture log;

        core->saveShareCard();
        const QString path = c.folder + u'/' + card;
        EXPECT_EQ(refreshed.count(), 1);
        EXPECT_EQ(rendered, c.renders && !c.blocked ? QStringList{path} : QStringList{});
        if (drawn) {
            EXPECT_EQ(drawn->totalSeconds, core->state().savings().totalSeconds);
        }
        EXPECT_EQ(os.workspace.revealed, c.news.isEmpty() ? QStringList{} : QStringList{path});
        EXPECT_EQ(QFile::exists(path), !c.news.isEmpty());
        EXPECT_EQ(log.lines, c.log.isEmpty() ? QStringList{} : QStringList{c.log});
        EXPECT_FALSE(core->state().packNotice());
        EXPECT_EQ(core->state().news(), c.news);
        EXPECT_EQ(core->state().notices(), c.notices);
        // Said in the panel and, with the panel closed (no panel here), as a
        // bubble.
        ASSERT_FALSE(bubble->shown.empty());
        EXPECT_EQ(bubble->shown.back().hint.text, c.news.isEmpty() ? c.notices.value(0) : c.news.value(0));
    }
}

TEST_F(CorePackFiles, ResultsStayInThePanelAndComeAsABubbleWhileItIsClosed) {
    write(downloads + QStringLiteral("/shared.json"), sharedJson);
    start();
    bool panelShown = false;
    core->setPanelShown([&] { return panelShown; });
    struct Case {
        const char* what;
        bool panelShown;
        std::function<void()> act;
        QString said;
        bool packPage;  // said on the pack pages, else on the home page
    };
    const Case cases[] = {
        {"an import with the panel open", true, [&] {
             chooser->answers.push_back(downloads + QStringLiteral("/shared.json"));
             core->importPack();
         }, QStringLiteral("Imported shared.json"), true},
        {"an import with the panel gone behind the dialog", false, [&] {
             chooser->answers.push_back(downloads + QStringLiteral("/shared.json"));
             core->importPack();
         }, QStringLiteral("Imported shared-2.json into “Shared” beside the pack “Shared” you had: both are kept"), true},
        {"an export that fails", false, [&] {
             chooser->answers.push_back(downloads + QStringLiteral("/missing/x.json"));
             core->exportGroup(*group(QStringLiteral("com.example.Shared")));
         }, QStringLiteral("Couldn't save x.json"), true},
        {"the share card with the panel open", true, [&] { core->saveShareCard(); },
         QStringLiteral("Saved Tipwell-card-2026-03-02.png to Downloads"), false},
        {"the share card with the panel closed", false, [&] { core->saveShareCard(); },
         QStringLiteral("Saved Tipwell-card-2026-03-02.png to Downloads"), false},
    };
    core->setShareCardRenderer([](const SavingsSummary&, const QString&) { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panelShown = c.panelShown;
        bubble->shown.clear();
        c.act();
        // An import is read on the pack queue.
        os.time.runUntilIdle();
        if (c.packPage) {
            EXPECT_EQ(core->state().packNotice(), c.said);
        } else {
            EXPECT_EQ(core->state().news(), QStringList{c.said});
        }
        if (c.panelShown) {
            EXPECT_TRUE(bubble->shown.empty());
            continue;
        }
        ASSERT_EQ(bubble->shown.size(), 1u);
        EXPECT_EQ(bubble->shown[0].hint.text, c.said);
        EXPECT_EQ(bubble->shown[0].hint.appName, QStringLiteral("Tipwell"));
        EXPECT_TRUE(bubble->shown[0].hint.keys.isEmpty());
        EXPECT_GE(bubble->shown[0].seconds, Core::resultBubbleSeconds);
    }

    // A cancelled dialog says nothing anywhere.
    bubble->shown.clear();
    core->importPack();
    EXPECT_TRUE(bubble->shown.empty());
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Couldn't save x.json"));
}

TEST_F(CorePackFiles, TheDataFolderOpensInTheFileManager) {
    start();
    core->openDataFolder();
    EXPECT_EQ(os.workspace.shownFolders, QStringList{base});
    EXPECT_TRUE(os.workspace.opened.isEmpty());
}

}  // namespace
}  // namespace tipwell::testing
