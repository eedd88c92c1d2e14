// The store's file writes when the disk takes only part of what is written:
// the old file stays whole, no temporary file is left, and the failure is
// reported. A file-size limit on this process stands in for a full disk.

#include "store/StoreFiles.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

using test::FileSizeLimit;

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(StoreFilesWrite, AWriteTheDiskCannotHoldKeepsTheOldFile) {
    struct Case {
        const char* name;
        int size;  // of the new content; the disk takes 4 KiB
    };
    const std::vector<Case> cases = {{"a little more than fits", 5000}, {"far more than fits", 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("State/stats.json"));
        const QByteArray old = R"({"day":"2026-12-16","shownToday":3})";
        ASSERT_TRUE(StoreFiles::writeAtomic(path, old));

        const QByteArray bigger(c.size, 'x');
        QString error;
        bool written = true;
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.applied());
            written = StoreFiles::writeAtomic(path, bigger, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(read(path).toStdString(), old.toStdString());
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("State"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("stats.json")});
    }
}

TEST(StoreFilesWrite, AWriteThatFitsReplacesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_TRUE(StoreFiles::writeAtomic(path, "{}"));
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.applied());
        EXPECT_TRUE(StoreFiles::writeAtomic(path, QByteArray(4000, 'y')));
    }
    EXPECT_TRUE(read(path) == QByteArray(4000, 'y'));
}

}  // namespace
}  // namespace tipwell
