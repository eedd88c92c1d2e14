// The teach lines of the self-test: their names and order, their place in the
// whole run, and that they clean up after themselves and fail (not crash or
// write elsewhere) without a temporary folder.

#include "BlockRun.h"
#include "selftest/Blocks.h"
#include "selftest/SelfTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace tipwell {
namespace {

const QString unreadable = QStringLiteral("teach leaves an unreadable taught pack alone");

QStringList run(const std::function<void(Checker&)>& block) {
    QStringList lines;
    Checker check([&](const QByteArray& line) { lines.append(QString::fromUtf8(line)); });
    block(check);
    return lines;
}

QString nameOf(const QString& line) { return QString::fromStdString(test::nameOf(line.toStdString())); }

QStringList passing(const QStringList& names) {
    QStringList out;
    for (const QString& name : names) out.append(QStringLiteral("PASS  ") + name + u'\n');
    return out;
}

// The names the whole self-test prints in the place of these lines.
QStringList inWholeRun(const QStringList& lines) {
    test::BlockRun block;
    for (const QString& line : lines) block.lines.push_back(line.toStdString());
    QStringList names;
    for (const std::string& name : test::inWholeRun(block)) names.append(QString::fromStdString(name));
    return names;
}

QStringList leftovers() {
    return QDir::temp().entryList(
        {QStringLiteral("Tipwell-teach-") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('*')},
        QDir::AllEntries | QDir::Hidden);
}

TEST(TeachChecksTest, SeventyThreeLinesPassInOrder) {
    const QStringList lines = run(SelfTestBlocks::teachChecks);
    ASSERT_EQ(lines.size(), 73);
    const QStringList teachNames = inWholeRun(lines);
    ASSERT_EQ(teachNames.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(teachNames[i].toStdString());
        // Root reads a file whatever its permissions, so that one line means
        // something only for an ordinary user; the self-test's own test runs
        // as one.
        if (geteuid() == 0 && teachNames[i] == unreadable) {
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("FAIL  ") + unreadable) ||
                        lines[i] == QStringLiteral("PASS  ") + unreadable + u'\n');
            continue;
        }
        EXPECT_EQ(lines[i], QStringLiteral("PASS  ") + teachNames[i] + u'\n');
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

// Without a temporary folder every line is still printed; the lines that
// need the store fail, and nothing is written at the root of the file system.
TEST(TeachChecksTest, WithoutATemporaryFolderTheStoreLinesFail) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(root.path() + QStringLiteral("/not-there/deeper")));
    const QStringList lines = run(SelfTestBlocks::teachChecks);
    if (hadTmpdir)
        qputenv("TMPDIR", before);
    else
        qunsetenv("TMPDIR");

    ASSERT_EQ(lines.size(), 73);
    QStringList failed;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("FAIL  "))) failed.append(line.mid(6).section(QStringLiteral("  → "), 0, 0));
    }
    // The store lines of names, sites and copies, but not the pure ones
    // among them (file names, hosts) nor the lines before and after.
    EXPECT_TRUE(failed.contains(QStringLiteral("teach won't overwrite a taught pack with a typo")));
    EXPECT_TRUE(failed.contains(QStringLiteral("teach replaces only the copy with the same role")));
    EXPECT_FALSE(failed.contains(QStringLiteral("teach names a site pack from its host")));
    EXPECT_FALSE(failed.contains(QStringLiteral("teach keeps localhost as a site")));
    EXPECT_FALSE(failed.contains(QStringLiteral("teach picks a named button")));
    EXPECT_FALSE(failed.contains(QStringLiteral("a site pack's plain letter stays out of other apps")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Packs")));
}

TEST(TeachChecksTest, TaughtHintLinesPass) {
    const QStringList lines = run(SelfTestBlocks::taughtHints);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines, passing(inWholeRun(lines)));
}

TEST(TeachChecksTest, ChromiumLinesOnlyForInstalledApplications) {
    qsizetype want = 1;
    if (QFileInfo::exists(QStringLiteral("/usr/share/code/code"))) ++want;
    if (QFileInfo::exists(QStringLiteral("/opt/google/chrome/chrome"))) ++want;
    const QStringList lines = run(SelfTestBlocks::chromiumApps);
    ASSERT_EQ(lines.size(), want);
    EXPECT_EQ(lines, passing(inWholeRun(lines)));
}

// The teach lines follow the browser lines as one run of 73; the taught-hint
// and Chromium lines come before the keyboard-layout lines.
TEST(TeachChecksTest, PlaceInTheWholeRun) {
    QStringList names;
    for (const std::string& name : test::selfTestNames()) names.append(QString::fromStdString(name));
    const auto firstOf = [&](const std::function<void(Checker&)>& block) {
        const QStringList lines = run(block);
        return lines.isEmpty() ? -1 : names.indexOf(nameOf(lines.front()));
    };
    const QStringList browserLines = run(SelfTestBlocks::browsers);
    ASSERT_FALSE(browserLines.isEmpty());
    const qsizetype browsers = names.indexOf(nameOf(browserLines.back()));
    ASSERT_GE(browsers, 0);
    QStringList teachNames;
    for (const QString& line : run(SelfTestBlocks::teachChecks)) teachNames.append(nameOf(line));
    EXPECT_EQ(names.mid(browsers + 1, teachNames.size()), teachNames);

    const qsizetype tooltip = firstOf(SelfTestBlocks::taughtHints);
    const qsizetype textEdit = firstOf(SelfTestBlocks::chromiumApps);
    const qsizetype layout = firstOf(SelfTestBlocks::keyboardLayout);
    ASSERT_GE(tooltip, 0);
    QStringList taught;
    for (const QString& line : run(SelfTestBlocks::taughtHints)) taught.append(nameOf(line));
    EXPECT_EQ(names.mid(tooltip, 3), taught);
    EXPECT_LT(tooltip, textEdit);
    EXPECT_LT(textEdit, layout);
    EXPECT_LT(layout, browsers);
}

}  // namespace
}  // namespace tipwell
