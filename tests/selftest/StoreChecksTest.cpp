// The store's self-test blocks print exactly their lines, in order, all PASS,
// and leave no throw-away folder behind.

#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace tipwell {
namespace {

QStringList run(const std::function<void(Checker&)>& block) {
    QStringList lines;
    Checker check([&](const QByteArray& line) { lines.append(QString::fromUtf8(line)); });
    block(check);
    return lines;
}

QStringList passing(const QStringList& names) {
    QStringList out;
    for (const QString& name : names) out.append(QStringLiteral("PASS  ") + name + QLatin1Char('\n'));
    return out;
}

QStringList leftovers(const QString& prefix) {
    return QDir::temp().entryList({prefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('*')},
                                  QDir::AllEntries | QDir::Hidden);
}

TEST(StoreChecksTest, EveryLinePassesWithItsExactName) {
    struct Case {
        const char* block;
        std::function<void(Checker&)> run;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"update rule", SelfTestBlocks::updateRule,
         {"unversioned built-in pack gets updated", "same version is left alone", "a newer file on disk is left alone",
          "a file that doesn't parse is left alone"}},
        {"store preparation", SelfTestBlocks::storePreparation,
         {"prepare rewrites an outdated built-in pack", "prepare keeps a copy of the replaced file",
          "prepare leaves a broken pack file alone", "prepare takes out a macOS-only pack and keeps a copy",
          "a new install starts with Vimium off",
          "an existing install keeps Vimium on"}},
        {"import validation", SelfTestBlocks::importValidation,
         {"pack reads appBundleId as its one app", "import accepts a shared pack", "import refuses a pack without rules",
          "import refuses a rule without keys", "import refuses other JSON"}},
        {"taught packs", SelfTestBlocks::taughtPacks,
         {"teach saves one pack per app", "teach replaces a rule for the same button", "taught pack is named for the app",
          "taught keys parse back for graduation", "deleting a taught rule keeps the others"}},
        {"overrides and rows", SelfTestBlocks::overridesAndRows,
         {"override changes a built-in shortcut's keys", "override switches a shortcut off",
          "override leaves the pack file's rules alone", "deleted shortcut is gone", "edited pack is marked edited",
          "reset to default restores every shortcut", "undoing the only edit clears the entry",
          "overrides survive saving", "one row per app, every-app packs last",
          "app row holds built-in and taught shortcuts", "switched-off shortcut is listed but not counted",
          "switched-off pack shows as off"}},
        {"tool letters override", SelfTestBlocks::toolLettersOverride, {"a switched-off tool letter is not collected"}},
        {"site packs import", SelfTestBlocks::sitePacksImport, {"import refuses an empty sites list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(run(c.run), passing(c.names));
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
