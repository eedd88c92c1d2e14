// Desktop files named by other programs (a window's property, a launcher's
// hint in a process's environment) are read without ever blocking: such a
// name can point at a FIFO, and a blocked read would hold the X11 event
// thread for ever.

#include "platform/linux/AppIdentity.h"

#include <gtest/gtest.h>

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
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nName=Notes\nExec=notes\n");
    }

    // describe() on another thread, so that a blocked read fails the test
    // rather than hanging it; the FIFO is then opened for writing and closed,
    // which ends the read.
    AppIdentity::Names describeWithin(qint32 pid, const std::optional<QString>& desktopId) {
        auto answer = std::async(std::launch::async, [=] { return AppIdentity::describe(pid, desktopId, "Notes-class"); });
        if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "reading the desktop file blocked";
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        return answer.get();
    }

    QTemporaryDir dir;
    const QString fifo = dir.filePath("notes.desktop");
    const QString regular = dir.filePath("org.example.Notes.desktop");
};

TEST_F(DesktopFileReadTest, AWindowPropertyNamingAFifoIsNoDesktopFile) {
    const AppIdentity::Names names = describeWithin(qint32(::getpid()), fifo);
    EXPECT_EQ(names.id, QStringLiteral("notes"));
    EXPECT_EQ(names.name, QStringLiteral("Notes-class"));
    EXPECT_EQ(names.desktopFile, std::nullopt);

    const AppIdentity::Names real = describeWithin(qint32(::getpid()), regular);
    EXPECT_EQ(real.id, QStringLiteral("org.example.Notes"));
    EXPECT_EQ(real.name, QStringLiteral("Notes"));
    EXPECT_EQ(real.desktopFile, regular);
}

TEST_F(DesktopFileReadTest, ALaunchersHintNamingAFifoIsNoDesktopFile) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BAMF_DESKTOP_FILE_HINT"), fifo);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());

    const AppIdentity::Names names = describeWithin(qint32(child.processId()), std::nullopt);
    child.kill();
    child.waitForFinished();
    EXPECT_EQ(names.id, QStringLiteral("notes"));
    EXPECT_EQ(names.desktopFile, std::nullopt);
}

}  // namespace
}  // namespace tipwell
