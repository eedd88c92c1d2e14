// Desktop files come from outside: an applications folder may hold a FIFO
// or a huge file under a desktop file's name, and a window's property or a
// launcher's hint may name anything. None of it may block or flood the
// reader (a blocked read would hold the X11 event thread for ever), and none
// of it names an application.

#include "platform/linux/AppIdentity.h"
#include "platform/linux/DesktopFileIndex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace tipwell {
namespace {

class DesktopFileReadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QFile file(folder + "/org.example.Notes.desktop");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=notes-real\n");
        file.close();
        // Past any desktop file's size, with a valid start.
        QFile huge(folder + "/huge.desktop");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("[Desktop Entry]\nType=Application\nName=Huge\nExec=huge\n");
        huge.write(QByteArray(3 * 1024 * 1024, '#'));
    }

    // resolve() on another thread, so that a blocked read fails the test
    // rather than hanging it; the FIFO is then opened for writing and
    // closed, which ends the read.
    AppIdentity::Names resolveWithin(const AppIdentity::ProcessFacts& process,
                                     const std::optional<QString>& property) {
        auto answer = std::async(std::launch::async,
                                 [=, this] { return AppIdentity::resolve(process, {property, "Notes-class", std::nullopt}, index); });
        if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "reading a desktop file blocked";
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        return answer.get();
    }

    QTemporaryDir dir;
    const QString folder = dir.filePath("applications");
    const QString fifo = folder + "/notes.desktop";
    // Waiting for every read, so that each question sees the folders as they are.
    DesktopFileIndex index{{folder}, std::chrono::milliseconds(0), QStringLiteral("en"), std::chrono::seconds(30)};
};

TEST_F(DesktopFileReadTest, AFifoOrAHugeFileInTheFolderIsNoApplication) {
    const AppIdentity::ProcessFacts process{qint32(::getpid()), {}, {}, {}, "huge"};
    for (const char* property : {"notes", "huge", "/etc/passwd"}) {
        SCOPED_TRACE(property);
        const AppIdentity::Names names = resolveWithin(process, QString::fromLatin1(property));
        EXPECT_EQ(names.id, QStringLiteral("Notes-class"));
        EXPECT_FALSE(names.final());
        EXPECT_EQ(names.desktopFile, std::nullopt);
    }
    // The regular file beside them is read.
    const AppIdentity::Names real = resolveWithin(process, QStringLiteral("org.example.Notes"));
    EXPECT_EQ(real.id, QStringLiteral("org.example.Notes"));
    EXPECT_EQ(real.name, QStringLiteral("Notes"));
    EXPECT_EQ(real.desktopFile, folder + "/org.example.Notes.desktop");
}

TEST_F(DesktopFileReadTest, AWindowPropertyNamingAFifoIsNoDesktopFile) {
    const AppIdentity::Names names = resolveWithin({qint32(::getpid()), {}, {}, {}, "x"}, fifo);
    EXPECT_EQ(names.id, QStringLiteral("Notes-class"));
    EXPECT_EQ(names.desktopFile, std::nullopt);
}

TEST_F(DesktopFileReadTest, ALaunchersHintNamingAFifoIsNoDesktopFile) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BAMF_DESKTOP_FILE_HINT"), fifo);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());

    // Its environment is readable once the new program has set up (a little
    // after its start is reported).
    AppIdentity::ProcessFacts process;
    for (int i = 0; i < 500 && process.environ.isEmpty(); ++i) {
        if (i) ::usleep(10000);
        process = AppIdentity::readProcess(qint32(child.processId()));
    }
    const AppIdentity::Names names = resolveWithin(process, std::nullopt);
    child.kill();
    child.waitForFinished();
    EXPECT_EQ(process.executable, QStringLiteral("sleep"));
    EXPECT_TRUE(process.environ.contains("BAMF_DESKTOP_FILE_HINT="));
    EXPECT_EQ(names.id, QStringLiteral("Notes-class"));
    EXPECT_EQ(names.desktopFile, std::nullopt);
}

// Each entry of a folder is taken for what it is: files and links to files
// are read, subfolders gone into, and nothing else (hidden names, links to
// folders, dangling links, a folder named like a desktop file).
TEST_F(DesktopFileReadTest, EachEntryOfAFolderIsTakenForWhatItIs) {
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=X\nExec=x\n";
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(path.section(u'/', 0, -2));
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(write(elsewhere + "/target.desktop", entry));
    ASSERT_TRUE(write(elsewhere + "/inner/far.desktop", entry));
    ASSERT_TRUE(write(folder + "/sub/app.desktop", entry));
    ASSERT_TRUE(write(folder + "/.hidden.desktop", entry));
    ASSERT_TRUE(write(folder + "/.dot/app.desktop", entry));
    ASSERT_TRUE(write(folder + "/dir.desktop/inner.desktop", entry));
    ASSERT_TRUE(QFile::link(elsewhere + "/target.desktop", folder + "/linked.desktop"));
    ASSERT_TRUE(QFile::link(elsewhere + "/inner", folder + "/linkdir"));
    ASSERT_TRUE(QFile::link(elsewhere + "/gone.desktop", folder + "/dangling.desktop"));

    const struct {
        const char* id;
        bool found;
    } cases[] = {
        {"sub-app", true},         {"linked", true},        {"dir.desktop-inner", true},
        {".hidden", false},        {".dot-app", false},     {"dir", false},
        {"linkdir-far", false},    {"dangling", false},     {"notes", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(index.byId(QString::fromLatin1(c.id)).has_value(), c.found);
    }
    // A FIFO is never opened, so reading the folder never blocked on it.
    ASSERT_TRUE(index.byId(QStringLiteral("org.example.Notes")).has_value());
}

}  // namespace
}  // namespace tipwell
