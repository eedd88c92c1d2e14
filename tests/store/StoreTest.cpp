// Store folders, first start, built-in pack updates and settings.

#include "store/StoreFixture.h"

#include "model/DefaultPacks.h"
#include "model/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace tipwell::testing {
namespace {

const QByteArray oldSlack = QStringLiteral(R"({ "name": "Slack", "rules": [{ "keys": "⌘ G", "text": "Old" }] })").toUtf8();

QByteArray builtInBytes(const QString& file) { return DefaultPacks::text(file)->toUtf8(); }

QJsonObject objectOf(const std::optional<QByteArray>& bytes) {
    if (!bytes) return {};
    return Json::parseObject(*bytes).value_or(QJsonObject());
}

using StoreTest = StoreFixture;

TEST_F(StoreTest, DefaultBaseIsTipwellInTheUsersDataFolder) {
    Store plain;
    EXPECT_EQ(plain.base(), QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tipwell")));
    EXPECT_EQ(plain.packsDir(), plain.base() + QStringLiteral("/Packs"));
    EXPECT_EQ(plain.stateDir(), plain.base() + QStringLiteral("/State"));
    EXPECT_FALSE(QFileInfo::exists(plain.base()));  // nothing is created before prepare
}

TEST_F(StoreTest, DefaultBaseFallsBackWhenThereIsNoDataFolder) {
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Store().base(), QDir::cleanPath(qEnvironmentVariable("HOME") + QStringLiteral("/.local/share/Tipwell")));
}

// Without a home the base is a per-user folder under the temporary directory,
// whose name anybody can predict: it is used only when it is this user's own
// private folder.
TEST_F(StoreTest, WithoutAHomeOnlyAPrivateTemporaryFolderIsUsed) {
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "");
    const QString shared = tmp() + QStringLiteral("/tipwell-") + QString::number(::getuid());
    const QByteArray sharedName = QFile::encodeName(shared);
    const auto mode = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;  // on an empty temporary directory
        bool used;
    };
    std::vector<Case> cases = {
        {"made afresh", [] {}, true},
        {"already private", [&] { ASSERT_EQ(::mkdir(sharedName.constData(), 0700), 0); }, true},
        {"open to others",
         [&] {
             ASSERT_EQ(::mkdir(sharedName.constData(), 0700), 0);
             ASSERT_EQ(::chmod(sharedName.constData(), 0777), 0);
         },
         false},
        {"a link to a private folder",
         [&] {
             ASSERT_EQ(::mkdir(QFile::encodeName(tmp() + QStringLiteral("/elsewhere")).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(tmp() + QStringLiteral("/elsewhere"), shared));
         },
         false},
        {"a file", [&] { write(shared, "x"); }, false},
    };
    if (::getuid() == 0) {  // only root can hand a folder to another user
        cases.push_back({"another user's",
                         [&] {
                             ASSERT_EQ(::mkdir(sharedName.constData(), 0700), 0);
                             ASSERT_EQ(::chown(sharedName.constData(), 65534, 65534), 0);
                         },
                         false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(tmp()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(tmp()));
        logs.clear();
        c.arrange();
        const QString base = Store().base();
        const QString folder = QFileInfo(base).path();
        EXPECT_EQ(QFileInfo(base).fileName(), QStringLiteral("Tipwell"));
        if (c.used) {
            EXPECT_EQ(folder, shared);
            EXPECT_TRUE(logs.isEmpty());
        } else {
            // A fresh folder of this run's own instead, and one log line.
            EXPECT_TRUE(folder.startsWith(shared + QLatin1Char('-'))) << folder.toStdString();
            EXPECT_EQ(logs.size(), 1);
        }
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(mode(folder), 0700);
        EXPECT_FALSE(QFileInfo::exists(base));  // nothing more before prepare
    }
}

TEST_F(StoreTest, WithoutAHomeOrATemporaryFolderNothingIsWritten) {
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "");
    write(root() + QStringLiteral("/not-a-folder"), "x");
    qputenv("TMPDIR", QFile::encodeName(root() + QStringLiteral("/not-a-folder")));
    Store nowhere;
    EXPECT_EQ(nowhere.base(), QStringLiteral("/dev/null/Tipwell"));
    nowhere.prepare();
    EXPECT_FALSE(nowhere.updateSettings([](Settings& s) { s.enabled = false; }));
    EXPECT_TRUE(nowhere.loadSettings().enabled);
    EXPECT_TRUE(nowhere.loadPacks().first.isEmpty());
}

TEST_F(StoreTest, PrepareOnAnEmptyFolderInstallsEverythingAndIsIdempotent) {
    store->prepare();
    EXPECT_TRUE(QFileInfo(store->stateDir()).isDir());
    EXPECT_EQ(store->loadSettings().disabledPacks, QStringList{QStringLiteral("browser-vimium.json")});
    EXPECT_EQ(objectOf(read(store->settingsURL())).size(), 22);
    ASSERT_EQ(DefaultPacks::all().size(), 19);
    for (const auto& entry : DefaultPacks::all()) {
        SCOPED_TRACE(entry.file.toStdString());
        EXPECT_EQ(store->packData(entry.file), entry.json.toUtf8());
    }

    const QStringList before = entries(store->packsDir());
    const auto settingsBefore = read(store->settingsURL());
    store->prepare();
    EXPECT_EQ(entries(store->packsDir()), before);
    EXPECT_EQ(read(store->settingsURL()), settingsBefore);
    EXPECT_FALSE(QFileInfo::exists(store->stateDir() + QStringLiteral("/replaced-packs")));
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

TEST_F(StoreTest, PrepareBringsBackADeletedBuiltInPack) {
    store->prepare();
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("Packs/discord.json"))));
    store->prepare();
    EXPECT_EQ(store->packData(QStringLiteral("discord.json")), builtInBytes(QStringLiteral("discord.json")));
}

TEST_F(StoreTest, PrepareReplacesOnlyAnOlderDecodableBuiltInPack) {
    struct Case {
        const char* name;
        QByteArray stored;
        bool replaced;
    };
    const QByteArray current = builtInBytes(QStringLiteral("slack.json"));
    const std::vector<Case> cases = {
        {"no version", oldSlack, true},
        {"lower version", R"({ "name": "Slack", "version": 2, "rules": [] })", true},
        {"same version", R"({ "name": "mine", "version": 3, "rules": [] })", false},
        {"higher version", R"({ "name": "Slack", "version": 99, "rules": [] })", false},
        {"does not decode", "{ oops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        write(at(QStringLiteral("Packs/slack.json")), c.stored);
        store->prepare();
        const auto copy = read(at(QStringLiteral("State/replaced-packs/slack.json")));
        if (c.replaced) {
            EXPECT_EQ(store->packData(QStringLiteral("slack.json")), current);
            EXPECT_EQ(copy, c.stored);
        } else {
            EXPECT_EQ(store->packData(QStringLiteral("slack.json")), c.stored);
            EXPECT_FALSE(copy.has_value());
        }
    }
}

TEST_F(StoreTest, AnOutdatedPackStaysWhenItsCopyCannotBeKept) {
    write(at(QStringLiteral("Packs/slack.json")), oldSlack);
    write(at(QStringLiteral("State/replaced-packs")), "a file where the folder should be");
    store->prepare();
    EXPECT_EQ(store->packData(QStringLiteral("slack.json")), oldSlack);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs.first().contains(QStringLiteral("slack.json"))) << logs.first().toStdString();
}

TEST_F(StoreTest, AnEarlierReplacedCopyIsNeverOverwritten) {
    const QByteArray earlier = R"({ "name": "Slack", "version": 1, "rules": [] })";
    write(at(QStringLiteral("State/replaced-packs/slack.json")), earlier);
    write(at(QStringLiteral("State/replaced-packs/slack-2.json")), "another earlier copy");
    write(at(QStringLiteral("Packs/slack.json")), oldSlack);
    store->prepare();
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/slack.json"))), earlier);
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/slack-2.json"))), QByteArray("another earlier copy"));
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/slack-3.json"))), oldSlack);
    EXPECT_EQ(store->packData(QStringLiteral("slack.json")), builtInBytes(QStringLiteral("slack.json")));
}

TEST_F(StoreTest, AnIdenticalReplacedCopyIsNotMadeAgain) {
    write(at(QStringLiteral("State/replaced-packs/slack.json")), oldSlack);
    write(at(QStringLiteral("Packs/slack.json")), oldSlack);
    store->prepare();
    EXPECT_EQ(entries(at(QStringLiteral("State/replaced-packs"))), QStringList{QStringLiteral("slack.json")});
    EXPECT_EQ(store->packData(QStringLiteral("slack.json")), builtInBytes(QStringLiteral("slack.json")));
}

// The macOS edition installed packs of macOS-only programs; the copies it
// wrote leave the packs folder, as a copy in replaced-packs, and anything the
// user made of them stays.
TEST_F(StoreTest, PrepareTakesOutTheMacOSOnlyPacksAnEarlierEditionInstalled) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray stored;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"the last shipped macOS pack", "macos.json",
         R"({ "name": "macOS", "version": 3, "rules": [{ "subrole": "AXCloseButton", "keys": "⌘ W", "text": "Close window" }] })",
         true},
        {"an older Dock pack", "dock-alfred.json", R"({ "name": "Dock", "version": 5, "rules": [] })", true},
        {"an unversioned Dock pack", "dock-alfred.json", R"({ "name": "Dock", "rules": [] })", true},
        {"the ChatGPT desktop pack", "chatgpt.json", R"({ "name": "ChatGPT", "version": 1, "rules": [] })", true},
        {"a version the user raised to keep it", "aerospace.json",
         R"({ "name": "AeroSpace", "version": 3, "rules": [] })", false},
        {"a file that does not decode", "macos.json", "{ oops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        const QString file = QString::fromUtf8(c.file);
        write(at(QStringLiteral("Packs/") + file), c.stored);
        store->prepare();
        const auto copy = read(at(QStringLiteral("State/replaced-packs/") + file));
        if (c.taken) {
            EXPECT_FALSE(store->packData(file).has_value());
            EXPECT_EQ(copy, c.stored);
        } else {
            EXPECT_EQ(store->packData(file), c.stored);
            EXPECT_FALSE(copy.has_value());
        }
        // What the pack list is built from: the built-in packs, nothing of
        // macOS's unless the user kept it.
        QStringList loaded;
        for (const Pack& pack : store->loadPacks().first) loaded.append(pack.file);
        const bool listed = !c.taken && Pack::decode(c.stored).has_value();
        EXPECT_EQ(loaded.contains(file), listed);
        EXPECT_EQ(loaded.size(), DefaultPacks::all().size() + (listed ? 1 : 0));
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

// The Finder pack came back as the file managers' pack under its file name:
// the update path replaces the copy the macOS edition installed, keeping it
// in replaced-packs, and installs the pack where an earlier Linux build had
// moved that copy aside. What the user made of it stays.
TEST_F(StoreTest, TheFileManagersPackTakesTheFinderPacksPlace) {
    const QByteArray macFinder = QStringLiteral(R"({ "name": "Finder", "version": 5, "apps": ["com.apple.finder"], "rules": [
    { "role": "AXButton", "title": "Back", "menu": "Back", "keys": "⌘ [", "text": "Go back" }
  ] })").toUtf8();
    struct Case {
        const char* name;
        std::optional<QByteArray> inPacks;     // Packs/finder.json before the start
        std::optional<QByteArray> movedAside;  // State/replaced-packs/finder.json before the start
        bool installed;                        // the built-in pack is there after it
    };
    const std::vector<Case> cases = {
        {"the copy the macOS edition installed", macFinder, std::nullopt, true},
        {"an unversioned copy", QByteArray(R"({ "name": "Finder", "rules": [] })"), std::nullopt, true},
        {"a copy an earlier Linux build moved aside", std::nullopt, macFinder, true},
        {"a version the user raised to keep it", QByteArray(R"({ "name": "Finder", "version": 9, "rules": [] })"),
         std::nullopt, false},
        {"a file that does not decode", QByteArray("{ oops"), std::nullopt, false},
    };
    const QString file = QStringLiteral("finder.json");
    const QString kept = QStringLiteral("State/replaced-packs/finder.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base()).removeRecursively();
        if (c.inPacks) write(at(QStringLiteral("Packs/") + file), *c.inPacks);
        if (c.movedAside) write(at(kept), *c.movedAside);
        store->prepare();
        EXPECT_EQ(store->packData(file), c.installed ? builtInBytes(file) : c.inPacks);
        // The copy replaced now, or the one moved aside before, and no other.
        const std::optional<QByteArray> copy = c.movedAside ? c.movedAside : (c.installed ? c.inPacks : std::nullopt);
        EXPECT_EQ(read(at(kept)), copy);
        EXPECT_EQ(entries(at(QStringLiteral("State/replaced-packs"))).size(), copy ? 1 : 0);
        QStringList loaded;
        for (const Pack& pack : store->loadPacks().first) {
            if (pack.file == file) loaded.append(pack.name);
        }
        const bool own = !c.installed && Pack::decode(*c.inPacks).has_value();
        EXPECT_EQ(loaded, c.installed ? QStringList{QStringLiteral("File Manager")}
                                      : own ? QStringList{QStringLiteral("Finder")} : QStringList{});
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

// An install of the macOS edition upgraded in place: its browser pack gives
// way to the Linux one, and the user's edits of it and own packs are kept.
TEST_F(StoreTest, AnUpgradeFromTheMacOSEditionKeepsTheUsersEdits) {
    // The macOS edition's browser.json, cut to three of its rules.
    const QByteArray macBrowser = QStringLiteral(R"({ "name": "Browser", "version": 8, "apps": ["com.apple.Safari"], "rules": [
    { "role": "AXButton", "inside": "AXTabGroup", "outside": "AXWebArea", "labelContains": "Close", "keys": "⌘ W", "text": "Close tab. ⌘⇧T reopens it" },
    { "role": "AXRadioButton", "inside": "AXTabGroup", "outside": "AXWebArea", "keys": "⌘ 1-8", "text": "Jump to tab 1–8. ⌘9 is the last tab" },
    { "role": "AXButton", "inside": "AXToolbar", "label": "Back", "menu": "Back", "keys": "⌘ [", "text": "Back" }
  ] })").toUtf8();
    const std::optional<Pack> before = Pack::decode(macBrowser);
    ASSERT_TRUE(before.has_value());
    const QString closeTab = before->rules[0].id();
    const QString jumpTab = before->rules[1].id();
    const QString back = before->rules[2].id();

    PackOverrides edits;
    edits.edit(QStringLiteral("browser.json"), [&](PackOverride& e) {
        e.off.insert(closeTab);
        e.keys.insert(jumpTab, QStringLiteral("⌃ 1-8"));
        e.keys.insert(back, QStringLiteral("⌥ ⌫"));
    });
    edits.edit(QStringLiteral("my-code.json"), [&](PackOverride& e) { e.off.insert(QStringLiteral("mine")); });
    const QByteArray mine = R"({ "name": "My shortcuts – VS Code", "apps": ["code"], "rules": [{ "label": "Outline", "keys": "⌃ ⇧ O", "text": "Outline" }] })";
    write(at(QStringLiteral("Packs/browser.json")), macBrowser);
    write(at(QStringLiteral("Packs/my-code.json")), mine);
    write(at(QStringLiteral("overrides.json")), Json::write(edits.toJson()));

    store->prepare();

    EXPECT_EQ(store->packData(QStringLiteral("browser.json")), builtInBytes(QStringLiteral("browser.json")));
    EXPECT_EQ(read(at(QStringLiteral("State/replaced-packs/browser.json"))), macBrowser);
    EXPECT_EQ(store->packData(QStringLiteral("my-code.json")), mine);

    const std::optional<PackOverrides> kept = store->loadOverrides();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->packs.value(QStringLiteral("my-code.json")).off, QSet<QString>{QStringLiteral("mine")});
    std::optional<Pack> after = Pack::decode(builtInBytes(QStringLiteral("browser.json")));
    ASSERT_TRUE(after.has_value());
    after->file = QStringLiteral("browser.json");
    const Pack shown = kept->apply(*after);
    const auto rule = [&](const QString& text) -> std::optional<Rule> {
        for (const Rule& r : shown.rules) {
            if (r.text == text) return r;
        }
        return std::nullopt;
    };
    // The switched-off Close tab rule is still off though its text changed.
    EXPECT_FALSE(rule(QStringLiteral("Close tab. ⌃⇧T reopens it")).has_value());
    const auto jump = rule(QStringLiteral("Jump to tab 1–8. ⌥9 is the last tab"));
    ASSERT_TRUE(jump.has_value());
    EXPECT_EQ(jump->keys, QStringLiteral("⌃ 1-8"));
    const auto backRule = rule(QStringLiteral("Back"));
    ASSERT_TRUE(backRule.has_value());
    EXPECT_EQ(backRule->keys, QStringLiteral("⌥ ⌫"));
    EXPECT_EQ(shown.rules.size(), after->rules.size() - 1);
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();

    // A second start changes nothing more.
    const auto overridesBefore = read(at(QStringLiteral("overrides.json")));
    store->prepare();
    EXPECT_EQ(read(at(QStringLiteral("overrides.json"))), overridesBefore);
}

TEST_F(StoreTest, AnUnreadableBuiltInPackFileIsLeftAloneAndLogged) {
    makeFifo(at(QStringLiteral("Packs/discord.json")));
    store->prepare();
    EXPECT_TRUE(isFifo(at(QStringLiteral("Packs/discord.json"))));
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs.first().contains(QStringLiteral("discord.json"))) << logs.first().toStdString();
}

TEST_F(StoreTest, PrepareNeverTouchesAnExistingSettingsFile) {
    const std::vector<QByteArray> cases = {R"({ "mode": "strict" })", "{ oops", ""};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        write(store->settingsURL(), bytes);
        store->prepare();
        EXPECT_EQ(read(store->settingsURL()), bytes);
    }
    // A settings file that is there but unreadable is not "missing" either.
    QFile::remove(store->settingsURL());
    makeFifo(store->settingsURL());
    store->prepare();
    EXPECT_TRUE(isFifo(store->settingsURL()));
}

TEST_F(StoreTest, ReadSettingsKeepsWhatReadsAndNamesWhatDoesNot) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool strict;
        QStringList ignored;
        bool unreadable;
        std::optional<QString> notice;
    };
    const std::vector<Case> cases = {
        {"read whole", R"({ "mode": "strict" })", true, {}, false, std::nullopt},
        {"one value mistyped", R"({ "mode": "strict", "bubbleSeconds": "long" })", true,
         {QStringLiteral("bubbleSeconds")}, false,
         QStringLiteral(R"(settings.json: "bubbleSeconds" is not valid, so the default is used)")},
        {"two values mistyped", R"({ "mode": "strict", "enabled": "yes", "savings": { "pointSeconds": [] } })", true,
         {QStringLiteral("enabled"), QStringLiteral("savings.pointSeconds")}, false,
         QStringLiteral(R"(settings.json: "enabled", "savings.pointSeconds" are not valid, so the default is used)")},
        {"not JSON", "{ oops", false, {}, true, std::nullopt},
        {"not an object", "[]", false, {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(store->settingsURL(), c.bytes);
        const Store::SettingsRead read = store->readSettings();
        EXPECT_EQ(read.settings.isStrict(), c.strict);
        EXPECT_EQ(read.ignoredKeys, c.ignored);
        EXPECT_EQ(read.unreadable.has_value(), c.unreadable);
        if (c.unreadable) {
            ASSERT_TRUE(read.notice().has_value());
            EXPECT_TRUE(read.notice()->startsWith(QStringLiteral("settings.json can't be read"))) << read.notice()->toStdString();
        } else {
            EXPECT_EQ(read.notice(), c.notice);
        }
        EXPECT_EQ(store->loadSettings().toJson(), read.settings.toJson());
    }
    // Reading never writes, and a missing file is no trouble.
    EXPECT_EQ(this->read(store->settingsURL()), QByteArray("[]"));
    QFile::remove(store->settingsURL());
    EXPECT_FALSE(store->readSettings().notice().has_value());
    EXPECT_TRUE(logs.isEmpty()) << logs.join('\n').toStdString();
}

TEST_F(StoreTest, UpdateSettingsWritesTheWholeValue) {
    // No file: the defaults with the change, all 22 keys, no Vimium entry.
    ASSERT_TRUE(store->updateSettings([](Settings& s) { s.onboarded = true; }));
    QJsonObject written = objectOf(read(store->settingsURL()));
    EXPECT_EQ(written.size(), 22);
    EXPECT_TRUE(written.value(QStringLiteral("onboarded")).toBool());
    EXPECT_TRUE(written.value(QStringLiteral("disabledPacks")).toArray().isEmpty());

    // Missing keys get their defaults, the file's own values stay, unknown keys go.
    write(store->settingsURL(), R"({ "mode": "strict", "futureKey": 1 })");
    ASSERT_TRUE(store->saveMode(QStringLiteral("strict")));
    ASSERT_TRUE(store->updateSettings([](Settings& s) { s.enabled = false; }));
    written = objectOf(read(store->settingsURL()));
    EXPECT_EQ(written.size(), 22);
    EXPECT_EQ(written.value(QStringLiteral("mode")).toString(), QStringLiteral("strict"));
    EXPECT_FALSE(written.value(QStringLiteral("enabled")).toBool());
    EXPECT_FALSE(written.contains(QStringLiteral("futureKey")));

    ASSERT_TRUE(store->saveMode(QStringLiteral("relaxed")));
    EXPECT_FALSE(store->loadSettings().isStrict());
}

TEST_F(StoreTest, UpdateSettingsNeverOverwritesABrokenSettingsFile) {
    const std::vector<QByteArray> cases = {"{ oops", "[]", ""};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        logs.clear();
        write(store->settingsURL(), bytes);
        bool ran = false;
        EXPECT_FALSE(store->updateSettings([&](Settings&) { ran = true; }));
        EXPECT_FALSE(store->saveMode(QStringLiteral("strict")));
        EXPECT_FALSE(ran);
        EXPECT_EQ(read(store->settingsURL()), bytes);
        EXPECT_EQ(logs.size(), 2);
    }
}

// A change the user makes is saved with the default in place of the value
// that did not read; the values around it stay.
TEST_F(StoreTest, UpdateSettingsWritesTheDefaultOfAMistypedValue) {
    write(store->settingsURL(), R"({ "mode": "strict", "bubbleSeconds": "long", "onboarded": true })");
    ASSERT_TRUE(store->updateSettings([](Settings& s) { s.enabled = false; }));
    const QJsonObject written = objectOf(read(store->settingsURL()));
    EXPECT_EQ(written.value(QStringLiteral("bubbleSeconds")).toDouble(), Settings().bubbleSeconds);
    EXPECT_EQ(written.value(QStringLiteral("mode")).toString(), QStringLiteral("strict"));
    EXPECT_TRUE(written.value(QStringLiteral("onboarded")).toBool());
    EXPECT_FALSE(written.value(QStringLiteral("enabled")).toBool());
    EXPECT_FALSE(store->readSettings().notice().has_value());
}

TEST_F(StoreTest, AnEverydayListNoUserWritesIsRefusedWithWhy) {
    const auto writeList = [&](qsizetype entries) {
        QJsonArray list;
        for (qsizetype i = 0; i < entries; ++i) list.append(QStringLiteral("⌃%1").arg(i % 10));
        const QJsonObject values{{QStringLiteral("alwaysWorthIt"), list}, {QStringLiteral("mode"), QStringLiteral("strict")}};
        write(store->settingsURL(), QJsonDocument(values).toJson(QJsonDocument::Compact));
    };
    writeList(Store::maxAlwaysWorthIt);
    Store::SettingsRead atBound = store->readSettings();
    EXPECT_EQ(atBound.settings.alwaysWorthIt.size(), Store::maxAlwaysWorthIt);
    EXPECT_EQ(atBound.notice(), std::nullopt);

    writeList(30'000);
    const Store::SettingsRead past = store->readSettings();
    EXPECT_EQ(past.settings.alwaysWorthIt, Settings::everyday());
    EXPECT_TRUE(past.settings.isStrict()) << "the other values hold";
    EXPECT_EQ(past.ignoredKeys, QStringList{QStringLiteral("alwaysWorthIt")});
    EXPECT_EQ(past.notice(), QStringLiteral("settings.json: \"alwaysWorthIt\" is not valid, so the default is used "
                                            "(\"alwaysWorthIt\" holds 30000 entries, more than 1000)"));

    // A change the user makes writes the default in its place.
    ASSERT_TRUE(store->updateSettings([](Settings& s) { s.debugLog = true; }));
    const Settings written = store->loadSettings();
    EXPECT_EQ(written.alwaysWorthIt, Settings::everyday());
    EXPECT_TRUE(written.debugLog);
    EXPECT_TRUE(written.isStrict());
}

TEST_F(StoreTest, UpdateSettingsNeverOverwritesAnUnreadableSettingsFile) {
    makeFifo(store->settingsURL());
    EXPECT_FALSE(store->updateSettings([](Settings& s) { s.enabled = false; }));
    EXPECT_TRUE(isFifo(store->settingsURL()));
    EXPECT_EQ(logs.size(), 1);
}

}  // namespace
}  // namespace tipwell::testing
