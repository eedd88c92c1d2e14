// The click log's lines and how the file is written.

#include "app/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tipwell {
namespace {

ElementInfo element(const QString& role, std::optional<QString> subrole, std::optional<QString> title,
                    std::optional<QString> bundle) {
    ElementInfo info;
    info.role = role;
    info.subrole = std::move(subrole);
    info.title = std::move(title);
    info.bundleId = std::move(bundle);
    return info;
}

TEST(DebugLog, LineFormat) {
    const QDateTime berlin(QDate(2026, 3, 7), QTime(14, 3, 27), QTimeZone(2 * 3600));
    const QDateTime utc(QDate(2026, 3, 7), QTime(14, 3, 27), QTimeZone::utc());
    struct Case {
        QDateTime time;
        MouseAction action;
        ElementInfo info;
        QString verdict;
        QString line;
    };
    const QList<Case> cases{
        {berlin, MouseAction::click,
         element("AXButton", std::nullopt, QStringLiteral("New Folder"), QStringLiteral("com.apple.finder")),
         QStringLiteral("[⇧⌘N] New folder (shown)"),
         QStringLiteral("14:03:27+02:00 click AXButton “New Folder” @com.apple.finder -> [⇧⌘N] New folder (shown)")},
        {utc, MouseAction::focusText, element("AXTextField", QStringLiteral("AXSearchField"), std::nullopt, std::nullopt),
         QStringLiteral("none"), QStringLiteral("14:03:27Z focusText AXTextField AXSearchField @? -> none")},
        {utc, MouseAction::doubleClick, element("", std::nullopt, std::nullopt, QStringLiteral("x")),
         QStringLiteral("none"), QStringLiteral("14:03:27Z doubleClick  @x -> none")},
        // Text from other programs cannot start a line of its own.
        {utc, MouseAction::click,
         element("AXButton", std::nullopt, QStringLiteral("Ok\n14:00:00Z click AXButton @evil -> x\r\u2028"),
                 QStringLiteral("a\tb")),
         QStringLiteral("[⌘ S] Save\u0085 (shown)"),
         QStringLiteral("14:03:27Z click AXButton “Ok 14:00:00Z click AXButton @evil -> x  ” @a b -> [⌘ S] Save  (shown)")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DebugLog::line(c.time, c.action, c.info, c.verdict), c.line);
    }
    // A negative offset.
    const QDateTime west(QDate(2026, 3, 7), QTime(8, 0, 1), QTimeZone(-(3 * 3600 + 30 * 60)));
    EXPECT_TRUE(DebugLog::line(west, MouseAction::drag, ElementInfo{}, QStringLiteral("none"))
                    .startsWith(QStringLiteral("08:00:01-03:30 drag ")));
}

TEST(DebugLog, AppendsCreatesPrivatelyAndNeverFollowsALink) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("debug.log"));
    ASSERT_TRUE(DebugLog::append(path, QStringLiteral("one")));
    ASSERT_TRUE(DebugLog::append(path, QStringLiteral("two")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("one\ntwo\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file keeps what it holds.
    const QString existing = dir.filePath(QStringLiteral("kept.log"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier\n");
    old.close();
    ASSERT_TRUE(DebugLog::append(existing, QStringLiteral("later")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier\nlater\n"));

    // A link placed where the log goes is not written through.
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    const QString link = dir.filePath(QStringLiteral("linked.log"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(DebugLog::append(link, QStringLiteral("line")));
    EXPECT_FALSE(QFile::exists(target));
    // Nor is anything that is not a regular file.
    EXPECT_FALSE(DebugLog::append(dir.path(), QStringLiteral("line")));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(DebugLog, AFullLogIsSetAsideForANewOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("debug.log"));
    const QString older = path + QStringLiteral(".1");
    const QByteArray nearlyFull = QByteArray(DebugLog::maxBytes - 7, 'x') + '\n';

    // Up to the cap exactly, the file is appended to.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(nearlyFull);
    }
    ASSERT_TRUE(DebugLog::append(path, QStringLiteral("fits!")));
    EXPECT_EQ(QFileInfo(path).size(), DebugLog::maxBytes);
    EXPECT_FALSE(QFile::exists(older));

    // The next line would pass it: the full file becomes the older one.
    ASSERT_TRUE(DebugLog::append(path, QStringLiteral("new")));
    EXPECT_EQ(contents(path), QByteArray("new\n"));
    EXPECT_EQ(contents(older), nearlyFull + "fits!\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Only one older file is kept: the next rotation replaces it.
    const QString line = QString(1000, u'y');
    while (QFileInfo(path).size() + line.size() + 1 <= DebugLog::maxBytes) ASSERT_TRUE(DebugLog::append(path, line));
    const QByteArray second = contents(path);
    ASSERT_TRUE(DebugLog::append(path, line));
    EXPECT_EQ(contents(older), second);
    EXPECT_EQ(contents(path), line.toUtf8() + '\n');
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(DebugLog, ALogThatCannotBeSetAsideStopsAtItsCap) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("debug.log"));
    // A folder holding a file where the older log would go: no rename replaces it.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".1/kept")));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(DebugLog::maxBytes, 'x'));
    }
    EXPECT_FALSE(DebugLog::append(path, QStringLiteral("one more")));
    EXPECT_EQ(QFileInfo(path).size(), DebugLog::maxBytes);
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".1/kept")).isDir());
}

}  // namespace
}  // namespace tipwell
