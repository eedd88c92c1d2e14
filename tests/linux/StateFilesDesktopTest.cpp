// Later starts of a user's day, each on a store and an applications folder
// the user (or something else) filled: a folder or a FIFO where the counters'
// file was, and applications folders holding thousands of folders and one
// desktop entry of a megabyte. The program starts, names the clicked
// application by that entry, moves the unreadable counters aside, saves the
// run's counts and says where the old file went.

#include "DesktopSession.h"
#include "RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The test application's desktop entry at the size of the largest one read:
// a megabyte of translations before the keys that name it.
QByteArray megabyteEntry() {
    QByteArray text = "[Desktop Entry]\nType=Application\n";
    while (text.size() < 1000 * 1000) text += "Comment[xx]=" + QByteArray(1000, 'c') + '\n';
    return text + "Name=Big Entry\nExec=tipwell-test-app --from-the-menu\n";
}

// Clicks Save until a hint for it is shown under the application's
// desktop-file id (the first clicks may come before the folders are read).
bool clickUntilNamed(RunningProgram& program, QPoint at, const QString& id) {
    const auto end = std::chrono::steady_clock::now() + 40s;
    while (std::chrono::steady_clock::now() < end) {
        const std::optional<QStringList> lines = program.clickUntilHeard(at, 20s);
        if (!lines) return false;
        for (const QString& line : *lines) {
            if (line.contains(QStringLiteral("“Save” @") + id + QStringLiteral(" -> [⌃S] Save (shown"))) return true;
        }
        std::this_thread::sleep_for(700ms);  // never a double click
    }
    return false;
}

TEST(StateFilesDesktop, UnreadableCountersAreMovedAsideAndLargeApplicationFoldersStayCorrect) {
    auto [session, app, why, noXServer] = testing::startWithTestApp();
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(app) << why.toStdString();

    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog();
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, options, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();
    ASSERT_TRUE(tipwell->clickUntilHeard(app->save.center(), 20s)) << tipwell->output().toStdString();
    ASSERT_TRUE(tipwell->terminate(10s)) << tipwell->ending().toStdString();

    // The user's applications folder: thousands of folders, some deep, and
    // the application's entry of a megabyte.
    const QString applications = tipwell->home() + QStringLiteral("/data/applications");
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(QDir().mkpath(applications + QStringLiteral("/junk/f%1/a/b").arg(i)));
    }
    ASSERT_TRUE(write(applications + QStringLiteral("/org.example.BigEntry.desktop"), megabyteEntry()));
    const QString id = QStringLiteral("org.example.BigEntry");
    const QString saveKey = QStringLiteral("button|") + id + QStringLiteral("|Save");

    const QString stats = tipwell->store() + QStringLiteral("/State/stats.json");
    const QString broken = tipwell->store() + QStringLiteral("/State/broken");
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"a folder", [&] { return QDir().mkpath(stats + QStringLiteral("/inside")); }},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(stats).constData(), 0600) == 0; }},
    };
    int moved = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(stats) || QDir(stats).removeRecursively());
        ASSERT_TRUE(c.make());
        ASSERT_TRUE(tipwell->relaunch({}, &why)) << why.toStdString();

        EXPECT_TRUE(clickUntilNamed(*tipwell, app->save.center(), id))
            << tipwell->logLines().join(u'\n').toStdString() << "\nthe program said: " << tipwell->output().toStdString();
        ASSERT_TRUE(tipwell->terminate(10s)) << tipwell->ending().toStdString();

        ++moved;
        const QStringList aside = QDir(broken).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(aside.size(), moved) << aside.join(u' ').toStdString();
        const QString output = tipwell->output();
        EXPECT_TRUE(output.contains(QStringLiteral("stats.json is unreadable ("))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("moved it to broken/stats-"))) << output.toStdString();
        EXPECT_GE(tipwell->readJson(QStringLiteral("State/stats.json"))
                      .value(QStringLiteral("shown"))
                      .toObject()
                      .value(saveKey)
                      .toInteger(),
                  1)
            << tipwell->read(QStringLiteral("State/stats.json")).toStdString();
    }
}

}  // namespace
}  // namespace tipwell
