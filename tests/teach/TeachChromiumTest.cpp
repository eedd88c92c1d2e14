// Which installed applications teaching treats as Chromium-based, judged from
// small install folders laid out like the real ones.

#include "teach/Chromium.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace tipwell {
namespace {

class ChromiumTest : public ::testing::Test {
protected:
    // Makes the folder and its (empty) files; returns the folder's path.
    QString install(const QString& folder, const QStringList& files) {
        const QString path = root.path() + QLatin1Char('/') + folder;
        EXPECT_TRUE(QDir().mkpath(path));
        for (const QString& file : files) {
            QFile out(path + QLatin1Char('/') + file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        }
        return path;
    }

    QTemporaryDir root;
};

TEST_F(ChromiumTest, ResourcePackWithItsCompanionsMarksChromium) {
    struct Row {
        const char* what;
        QStringList files;
        bool want;
    };
    const std::vector<Row> rows = {
        {"Electron application",
         {"code", "resources.pak", "chrome_100_percent.pak", "icudtl.dat", "snapshot_blob.bin",
          "v8_context_snapshot.bin"},
         true},
        {"Chrome", {"chrome", "resources.pak", "v8_context_snapshot.bin"}, true},
        {"a build with ICU data beside it", {"app", "resources.pak", "icudtl.dat"}, true},
        {"a game's own resource pack", {"game", "resources.pak", "levels.pak"}, false},
        {"ICU data without a resource pack", {"tool", "icudtl.dat", "v8_context_snapshot.bin"}, false},
        {"a native program", {"editor", "editor.ui"}, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = install(QStringLiteral("app%1").arg(n++), row.files);
        EXPECT_EQ(Chromium::isChromium(folder + QLatin1Char('/') + row.files.first()), row.want);
    }
}

TEST_F(ChromiumTest, FollowsLinksToTheInstallFolder) {
    const QString chrome = install(QStringLiteral("opt/chrome"), {"chrome", "resources.pak", "icudtl.dat"});
    const QString bin = install(QStringLiteral("bin"), {});
    ASSERT_TRUE(QFile::link(chrome + QStringLiteral("/chrome"), bin + QStringLiteral("/chrome-stable")));
    ASSERT_TRUE(QFile::link(bin + QStringLiteral("/chrome-stable"), bin + QStringLiteral("/google-chrome")));
    EXPECT_TRUE(Chromium::isChromium(bin + QStringLiteral("/google-chrome")));
}

TEST_F(ChromiumTest, AProcessWhoseFileWasReplacedStillNamesItsFolder) {
    const QString chrome = install(QStringLiteral("chrome"), {"resources.pak", "icudtl.dat"});
    EXPECT_TRUE(Chromium::isChromium(chrome + QStringLiteral("/chrome (deleted)")));
}

TEST_F(ChromiumTest, NothingToLookAtIsNotChromium) {
    EXPECT_FALSE(Chromium::isChromium(std::nullopt));
    EXPECT_FALSE(Chromium::isChromium(QString()));
    EXPECT_FALSE(Chromium::isChromium(root.path() + QStringLiteral("/missing/app")));
    // Marker names that are folders are not the files.
    const QString odd = install(QStringLiteral("odd"), {"app"});
    ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/resources.pak")));
    ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/icudtl.dat")));
    EXPECT_FALSE(Chromium::isChromium(odd + QStringLiteral("/app")));
}

TEST_F(ChromiumTest, AnUnreadableFolderIsNotChromium) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    const QString hidden = install(QStringLiteral("hidden"), {"app", "resources.pak", "icudtl.dat"});
    ASSERT_TRUE(QFile::setPermissions(hidden, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(Chromium::isChromium(hidden + QStringLiteral("/app")));
    QFile::setPermissions(hidden, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ChromiumExecutable, OfARunningProcess) {
    EXPECT_EQ(
        QFileInfo(Chromium::executableOf(QCoreApplication::applicationPid()).value_or(QString())).canonicalFilePath(),
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_FALSE(Chromium::executableOf(0));
    EXPECT_FALSE(Chromium::executableOf(-1));
}

}  // namespace
}  // namespace tipwell
