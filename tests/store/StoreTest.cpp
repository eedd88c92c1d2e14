// Store folders and the first start.

#include "store/StoreFixture.h"

#include "model/DefaultPacks.h"
#include "model/Json.h"

#include <QJsonObject>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace tipwell::testing {
namespace {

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

}  // namespace
}  // namespace tipwell::testing
