// Store folders, first start, built-in pack updates, settings and state files.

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
    ASSERT_EQ(DefaultPacks::all().size(), 18);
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
        {"an unversioned Finder pack", "finder.json", R"({ "name": "Finder", "rules": [] })", true},
        {"the ChatGPT desktop pack", "chatgpt.json", R"({ "name": "ChatGPT", "version": 1, "rules": [] })", true},
        {"a version the user raised to keep it", "aerospace.json",
         R"({ "name": "AeroSpace", "version": 3, "rules": [] })", false},
        {"a file that does not decode", "finder.json", "{ oops", false},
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

// ---------------------------------------------------------------- state files

class StateFileTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store->setClock([this] { return now; });
    }
    QString broken(const QString& name) const { return at(QStringLiteral("State/broken/") + name); }
    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
};

TEST_F(StateFileTest, AMissingStateFileIsQuietlyAbsent) {
    EXPECT_FALSE(store->loadStats().has_value());
    EXPECT_FALSE(store->loadOverrides().has_value());
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("State/broken"))));
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(StateFileTest, StateFilesRoundTrip) {
    Stats stats;
    stats.shown.insert(QStringLiteral("rule|macOS|⌘ W|Close"), 3);
    stats.muted.insert(QStringLiteral("menu|x"));
    ASSERT_TRUE(store->save(stats));
    const auto loaded = store->loadStats();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->shown, stats.shown);
    EXPECT_EQ(loaded->muted, stats.muted);

    PackOverrides overrides;
    overrides.packs.insert(QStringLiteral("a.json"), PackOverride{{QStringLiteral("x")}, {}, {}});
    ASSERT_TRUE(store->save(overrides));
    EXPECT_EQ(store->loadOverrides(), overrides);
}

TEST_F(StateFileTest, ABrokenStateFileIsCopiedIntoStateBroken) {
    struct Case {
        QString relative;  // under the base folder
        QString copy;
        std::function<bool()> load;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("State/stats.json"), QStringLiteral("stats-20260304-050607.json"),
         [&] { return store->loadStats().has_value(); }},
        {QStringLiteral("State/savings.json"), QStringLiteral("savings-20260304-050607.json"),
         [&] { return store->loadSavings().has_value(); }},
        {QStringLiteral("overrides.json"), QStringLiteral("overrides-20260304-050607.json"),
         [&] { return store->loadOverrides().has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        logs.clear();
        write(at(c.relative), "{");
        EXPECT_FALSE(c.load());
        EXPECT_EQ(read(broken(c.copy)), QByteArray("{"));
        ASSERT_EQ(logs.size(), 1);
        EXPECT_EQ(logs.first(), QStringLiteral("Tipwell: ") + QFileInfo(c.relative).fileName() +
                                    QStringLiteral(" is unreadable, kept a copy as broken/") + c.copy);
        EXPECT_EQ(read(at(c.relative)), QByteArray("{"));  // stays until the next save
    }
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("State/overrides-20260304-050607.json"))));
}

TEST_F(StateFileTest, TheSameBrokenBytesAreCopiedOnlyOnce) {
    write(at(QStringLiteral("overrides.json")), R"({"packs": {"a.json": {"off": []}}})");
    for (int reload = 0; reload < 3; ++reload) {
        now = now.addSecs(3600 * reload);
        EXPECT_FALSE(store->loadOverrides().has_value());
    }
    EXPECT_EQ(entries(at(QStringLiteral("State/broken"))), QStringList{QStringLiteral("overrides-20260304-050607.json")});
    for (const QString& line : logs) {
        EXPECT_EQ(line, QStringLiteral("Tipwell: overrides.json is unreadable, kept a copy as broken/overrides-20260304-050607.json"));
    }
    // A copy was kept, so the user's next edit may replace the file.
    PackOverrides edit;
    edit.edit(QStringLiteral("b.json"), [](PackOverride& e) { e.off.insert(QStringLiteral("y")); });
    EXPECT_TRUE(store->save(edit));
    EXPECT_EQ(store->loadOverrides(), edit);
}

TEST_F(StateFileTest, AFileWithoutAKeptCopyIsNeverOverwritten) {
    write(broken(QStringLiteral("stats-20260304-050607.json")), "older, different bytes");
    write(at(QStringLiteral("State/stats.json")), "{");
    EXPECT_FALSE(store->loadStats().has_value());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs.first(), QStringLiteral("Tipwell: stats.json is unreadable, could not keep a copy"));

    Stats fresh;
    fresh.shownToday = 1;
    EXPECT_FALSE(store->save(fresh));
    EXPECT_FALSE(store->save(fresh));
    EXPECT_EQ(read(at(QStringLiteral("State/stats.json"))), QByteArray("{"));
    EXPECT_EQ(read(broken(QStringLiteral("stats-20260304-050607.json"))), QByteArray("older, different bytes"));
    EXPECT_EQ(logs.size(), 2);  // one refusal line for the whole run

    // Another state file is not affected.
    EXPECT_TRUE(store->save(Savings()));
}

// A file of the store one byte over the cap: its size alone tells.
void writeOverTheCap(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(Store::maxFileBytes + 1));
}

// What is in a state file's place and cannot be read at all: it is never
// read, so only a rename takes it out of the way. The run's counts are then
// saved, and the user hears where the old one went.
TEST_F(StateFileTest, AStateFileThatCannotBeReadIsMovedAsideAndSavedAgain) {
    enum class Kind { fifo, folder, overTheCap, seventyMegabytes };
    const struct {
        const char* name;
        Kind kind;
        QString relative;
        std::function<bool()> load;
        std::function<bool()> save;
    } cases[] = {
        {"a FIFO as stats.json", Kind::fifo, QStringLiteral("State/stats.json"),
         [&] { return store->loadStats().has_value(); }, [&] { return store->save(Stats()); }},
        {"a folder as stats.json", Kind::folder, QStringLiteral("State/stats.json"),
         [&] { return store->loadStats().has_value(); }, [&] { return store->save(Stats()); }},
        {"a FIFO as savings.json", Kind::fifo, QStringLiteral("State/savings.json"),
         [&] { return store->loadSavings().has_value(); }, [&] { return store->save(Savings()); }},
        {"stats.json a byte over the cap", Kind::overTheCap, QStringLiteral("State/stats.json"),
         [&] { return store->loadStats().has_value(); }, [&] { return store->save(Stats()); }},
        {"a 70 MB stats.json", Kind::seventyMegabytes, QStringLiteral("State/stats.json"),
         [&] { return store->loadStats().has_value(); }, [&] { return store->save(Stats()); }},
        {"overrides.json over the cap", Kind::overTheCap, QStringLiteral("overrides.json"),
         [&] { return store->loadOverrides().has_value(); }, [&] { return store->save(PackOverrides()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.emplace(base());  // a new run
        store->setClock([this] { return now; });
        QStringList told;
        store->setSetAsideObserver([&](const QStringList& lines) { told = lines; });
        QDir(at(QStringLiteral("State/broken"))).removeRecursively();
        logs.clear();
        const QString path = at(c.relative);
        QFile::remove(path);  // the file the case before saved
        QDir().mkpath(QFileInfo(path).path());
        switch (c.kind) {
        case Kind::fifo: makeFifo(path); break;
        case Kind::folder: write(path + QStringLiteral("/inside"), "kept"); break;
        case Kind::overTheCap: writeOverTheCap(path); break;
        case Kind::seventyMegabytes: write(path, QByteArray(70 * 1024 * 1024, ' ')); break;
        }

        EXPECT_FALSE(c.load());
        const QString stem = QFileInfo(c.relative).completeBaseName();
        const QString copy = stem + QStringLiteral("-20260304-050607.json");
        const QString moved = broken(copy);
        ASSERT_EQ(logs.size(), 1);
        EXPECT_TRUE(logs[0].startsWith(QStringLiteral("Tipwell: ") + QFileInfo(c.relative).fileName() +
                                       QStringLiteral(" is unreadable (")));
        EXPECT_TRUE(logs[0].endsWith(QStringLiteral("), moved it to broken/") + copy)) << logs[0].toStdString();
        switch (c.kind) {
        case Kind::fifo: EXPECT_TRUE(isFifo(moved)); break;
        case Kind::folder: EXPECT_EQ(read(moved + QStringLiteral("/inside")), QByteArray("kept")); break;
        case Kind::overTheCap: EXPECT_EQ(QFileInfo(moved).size(), Store::maxFileBytes + 1); break;
        case Kind::seventyMegabytes: EXPECT_EQ(QFileInfo(moved).size(), 70 * 1024 * 1024); break;
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("%1 could not be read (").arg(c.relative))) << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith(QStringLiteral("it was moved to State/broken/") + copy)) << told[0].toStdString();
        EXPECT_EQ(store->setAside(), told);

        // The run's counts are saved, and read back at the next start.
        EXPECT_TRUE(c.save());
        EXPECT_TRUE(c.load());
        EXPECT_EQ(logs.size(), 1);
    }
}

TEST_F(StateFileTest, AStateFileSetAsideTwiceInOneSecondKeepsBothCopies) {
    makeFifo(at(QStringLiteral("State/stats.json")));
    EXPECT_FALSE(store->loadStats().has_value());
    write(at(QStringLiteral("State/stats.json/inside")), "x");
    EXPECT_FALSE(store->loadStats().has_value());
    EXPECT_EQ(QDir(at(QStringLiteral("State/broken"))).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("stats-20260304-050607-2.json"), QStringLiteral("stats-20260304-050607.json")}));
    EXPECT_TRUE(isFifo(broken(QStringLiteral("stats-20260304-050607.json"))));
    EXPECT_EQ(store->setAside().size(), 1);  // the latest line for the file
    EXPECT_TRUE(store->setAside().value(0).endsWith(QStringLiteral("stats-20260304-050607-2.json")));
    EXPECT_TRUE(store->save(Stats()));
}

TEST_F(StateFileTest, AnUnreadableStateFileThatCannotBeMovedIsNeverOverwritten) {
    // Nothing can be made under State/broken when it is a file.
    write(at(QStringLiteral("State/broken")), "in the way");
    makeFifo(at(QStringLiteral("State/savings.json")));
    EXPECT_FALSE(store->loadSavings().has_value());
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].contains(QStringLiteral("could not move it aside"))) << logs[0].toStdString();
    EXPECT_FALSE(store->save(Savings()));
    EXPECT_FALSE(store->save(Savings()));
    EXPECT_TRUE(isFifo(at(QStringLiteral("State/savings.json"))));
    EXPECT_TRUE(store->setAside().isEmpty());
    EXPECT_EQ(logs.size(), 2);  // one refusal line for the whole run
}

TEST_F(StateFileTest, ARepairedFileMayBeSavedAgain) {
    write(broken(QStringLiteral("stats-20260304-050607.json")), "older, different bytes");
    write(at(QStringLiteral("State/stats.json")), "{");
    EXPECT_FALSE(store->loadStats().has_value());
    write(at(QStringLiteral("State/stats.json")), "{}");  // the user fixed it by hand
    EXPECT_TRUE(store->loadStats().has_value());
    EXPECT_TRUE(store->save(Stats()));
}

TEST_F(StateFileTest, ASettingsFileOverTheCapIsNeitherReadNorReplaced) {
    writeOverTheCap(at(QStringLiteral("settings.json")));
    EXPECT_EQ(store->loadSettings().mode, Settings().mode);
    EXPECT_FALSE(store->updateSettings([](Settings& s) { s.mode = QStringLiteral("strict"); }));
    EXPECT_EQ(QFileInfo(at(QStringLiteral("settings.json"))).size(), Store::maxFileBytes + 1);
}

TEST_F(StateFileTest, ASaveBeforeAnyLoadNeverReplacesAFileOnDisk) {
    const struct {
        const char* name;
        std::optional<QByteArray> onDisk;  // nothing: no file
        bool saved;
    } cases[] = {
        {"broken", QByteArray("{"), false},
        {"readable", QByteArray(R"({"packs": {}})"), false},
        {"missing", std::nullopt, true},
    };
    PackOverrides edit;
    edit.edit(QStringLiteral("b.json"), [](PackOverride& e) { e.off.insert(QStringLiteral("y")); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        store.emplace(base());  // a new run
        store->setClock([this] { return now; });
        QFile::remove(at(QStringLiteral("overrides.json")));
        if (c.onDisk) write(at(QStringLiteral("overrides.json")), *c.onDisk);
        EXPECT_EQ(store->save(edit), c.saved);
        EXPECT_EQ(store->save(edit), c.saved);
        if (c.onDisk) {
            EXPECT_EQ(read(at(QStringLiteral("overrides.json"))), *c.onDisk);
            EXPECT_EQ(logs, QStringList{QStringLiteral(
                                "Tipwell: overrides.json not saved: this run has not read it, so it stays as it is")});
        } else {
            EXPECT_EQ(store->loadOverrides(), edit);
        }
        // Once read (a broken file's copy kept), the next save may replace it.
        store->loadOverrides();
        EXPECT_TRUE(store->save(edit));
        EXPECT_EQ(store->loadOverrides(), edit);
    }
    EXPECT_EQ(read(broken(QStringLiteral("overrides-20260304-050607.json"))), QByteArray("{"));
}

TEST_F(StateFileTest, WritersRecreateAFolderRemovedWhileRunning) {
    store->prepare();
    ASSERT_TRUE(QDir(store->stateDir()).removeRecursively());
    Stats stats;
    stats.shownToday = 4;
    EXPECT_TRUE(store->save(stats));
    EXPECT_TRUE(store->save(Savings()));
    ASSERT_TRUE(store->loadStats().has_value());
    EXPECT_EQ(store->loadStats()->shownToday, 4);

    ASSERT_TRUE(QDir(base()).removeRecursively());
    EXPECT_TRUE(store->save(PackOverrides()));
    EXPECT_TRUE(store->updateSettings([](Settings& s) { s.mode = QStringLiteral("strict"); }));
    EXPECT_TRUE(store->loadSettings().isStrict());
}

}  // namespace
}  // namespace tipwell::testing
