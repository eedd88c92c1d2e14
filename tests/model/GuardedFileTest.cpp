// The one reader of files that come from outside: regular files only, never
// blocking, never more than the cap.

#include "model/GuardedFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace tipwell {
namespace {

using Status = GuardedFile::Result::Status;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const char* name(Status status) {
    switch (status) {
    case Status::ok: return "ok";
    case Status::missing: return "missing";
    case Status::unreadable: return "unreadable";
    case Status::tooBig: return "tooBig";
    }
    return "?";
}

class GuardedFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeFile(regular, "12345"));
        ASSERT_TRUE(QFile::link(regular, link));
        ASSERT_TRUE(QFile::link(dir.filePath("gone"), dangling));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    }

    QTemporaryDir dir;
    const QString regular = dir.filePath("five");
    const QString link = dir.filePath("link");
    const QString dangling = dir.filePath("dangling");
    const QString fifo = dir.filePath("fifo");
};

TEST_F(GuardedFileTest, ReadsRegularFilesUpToTheCapAndTellsWhyNot) {
    const struct {
        const char* name;
        QString path;
        qint64 cap;
        Status status;
        QByteArray bytes;
    } cases[] = {
        {"regular", regular, 100, Status::ok, "12345"},
        {"exactly the cap", regular, 5, Status::ok, "12345"},
        {"one over the cap", regular, 4, Status::tooBig, {}},
        {"a link to a regular file", link, 100, Status::ok, "12345"},
        {"missing", dir.filePath("none"), 100, Status::missing, {}},
        {"under a file", regular + "/x", 100, Status::missing, {}},
        {"a dangling link", dangling, 100, Status::missing, {}},
        // Returns at once: no writer is needed.
        {"a FIFO", fifo, 100, Status::unreadable, {}},
        {"a folder", dir.filePath("folder"), 100, Status::unreadable, {}},
        // A device never ends.
        {"a character device", "/dev/zero", 100, Status::unreadable, {}},
        // A NUL would cut the name short and open another file.
        {"a name with a NUL", regular + QChar(0) + "x", 100, Status::unreadable, {}},
        {"an empty name", QString(), 100, Status::unreadable, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GuardedFile::Result result = GuardedFile::read(c.path, c.cap);
        EXPECT_STREQ(name(result.status), name(c.status));
        EXPECT_EQ(result.bytes, c.bytes);
        EXPECT_EQ(GuardedFile::bytes(c.path, c.cap), c.status == Status::ok ? std::optional(c.bytes) : std::nullopt);
        EXPECT_EQ(result.error.isEmpty(), c.status == Status::ok);
    }
}

TEST_F(GuardedFileTest, FilesTheSystemSizesAsEmptyAreReadToTheirEnd) {
    // /proc files say they are empty and are not.
    const auto environment = GuardedFile::bytes(QStringLiteral("/proc/self/environ"), 4 << 20);
    ASSERT_TRUE(environment.has_value());
    EXPECT_FALSE(environment->isEmpty());
    const auto status = GuardedFile::bytes(QStringLiteral("/proc/self/status"), 1 << 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->startsWith("Name:"));
    // And the cap still holds for them.
    EXPECT_EQ(GuardedFile::read(QStringLiteral("/proc/self/status"), 10).status, Status::tooBig);
}

}  // namespace
}  // namespace tipwell
