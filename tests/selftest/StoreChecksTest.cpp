// The store's self-test blocks print exactly their lines, in order, all PASS,
// and leave no throw-away folder behind.

#include "BlockRun.h"
#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace tipwell {
namespace {

QStringList run(const std::function<void(Checker&)>& block) {
    QStringList lines;
    Checker check([&](const QByteArray& line) { lines.append(QString::fromUtf8(line)); });
    block(check);
    return lines;
}

QStringList leftovers(const QString& prefix) {
    return QDir::temp().entryList({prefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('*')},
                                  QDir::AllEntries | QDir::Hidden);
}

TEST(StoreChecksTest, EveryLinePassesWithItsExactName) {
    struct Case {
        const char* block;
        std::function<void(Checker&)> run;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {"update rule", SelfTestBlocks::updateRule, 4},
        {"store preparation", SelfTestBlocks::storePreparation, 6},
        {"import validation", SelfTestBlocks::importValidation, 5},
        {"taught packs", SelfTestBlocks::taughtPacks, 5},
        {"overrides and rows", SelfTestBlocks::overridesAndRows, 12},
        {"tool letters override", SelfTestBlocks::toolLettersOverride, 1},
        {"site packs import", SelfTestBlocks::sitePacksImport, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const test::BlockRun run = test::runBlock(c.run);
        ASSERT_EQ(run.lines.size(), c.lines);
        EXPECT_EQ(run.lines, test::passing(test::inWholeRun(run)));
    }
    EXPECT_TRUE(leftovers(QStringLiteral("Tipwell-prepare-")).isEmpty());
    EXPECT_TRUE(leftovers(QStringLiteral("Tipwell-selftest-")).isEmpty());
}

// Without a temporary folder the store blocks fail line by line, and never
// fall back to writing at the root of the file system.
TEST(StoreChecksTest, WithoutATemporaryFolderTheStoreBlocksFail) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile blocker(root.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(blocker.fileName()));
    const QStringList atRoot = {QStringLiteral("/Packs"), QStringLiteral("/State"), QStringLiteral("/settings.json")};
    QList<bool> before;
    for (const QString& path : atRoot) before.append(QFileInfo::exists(path));

    struct Case {
        const char* block;
        std::function<void(Checker&)> run;
        int lines;
    };
    const std::vector<Case> cases = {
        {"store preparation", SelfTestBlocks::storePreparation, 6},
        {"taught packs", SelfTestBlocks::taughtPacks, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const QStringList lines = run(c.run);
        EXPECT_EQ(lines.size(), c.lines);
        for (const QString& line : lines) EXPECT_TRUE(line.startsWith(QStringLiteral("FAIL  "))) << line.toStdString();
    }

    if (hadTmpdir) {
        qputenv("TMPDIR", tmpdir);
    } else {
        qunsetenv("TMPDIR");
    }
    for (qsizetype i = 0; i < atRoot.size(); ++i) {
        SCOPED_TRACE(atRoot.at(i).toStdString());
        EXPECT_EQ(QFileInfo::exists(atRoot.at(i)), before.at(i));
    }
}

}  // namespace
}  // namespace tipwell
