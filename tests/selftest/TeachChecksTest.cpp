// The teach lines of the self-test: their names and order, their place in the
// whole run, and that they clean up after themselves and fail (not crash or
// write elsewhere) without a temporary folder.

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

const QStringList teachNames = {
    "teach picks a named button",
    "teach ignores a right-click",
    "teach ignores a double-click",
    "teach ignores a drag",
    "teach takes a click into a text box",
    "teach ignores a click that only moved the focus",
    "teach borrows a button's name for its icon",
    "teach names clickable text by its words",
    "teach refuses a label longer than 60 characters",
    "teach takes a label of exactly 60 characters",
    "teach refuses a label of exactly 61 characters",
    "teach counts an emoji as one character",
    "teach keeps a short label when the tooltip is long",
    "teach asks a Chromium app to describe its buttons",
    "teach can't save a click from an app without a bundle id",
    "teach cancels on Esc",
    "teach accepts a shortcut with ⌘",
    "teach refuses the mode hot key",
    "teach still accepts a key next to a reserved one",
    "teach still knows the mode key while it is switched off",
    "teach refuses the mode key in any modifier order or case",
    "teach refuses a mode key changed in settings",
    "teach allows Shift added to the mode key",
    "teach reserves only the Teach key when the mode key is unset",
    "teach reserves nothing when neither hot key is usable",
    "teach refuses a plain letter in a text box",
    "teach allows a plain tool letter on a button",
    "teach refuses a shift-only letter in a text box",
    "teach notices that the click was a text box",
    "teach allows a plain tool letter on clickable web text",
    "teach dialog names the button and the key",
    "teach explains why a long label isn't taken",
    "teach saves a stable page id instead of the name",
    "teach notices a key the app's menus already use",
    "teach doesn't warn when the menu is the same command",
    "teach doesn't warn when the menu uses another key",
    "teach doesn't warn in an app with no menus",
    "teach warns when two menu titles share the key",
    "teach quotes a menu title in its own capitalization",
    "teach dialog warns about the menu clash",
    "teach toggles on and off",
    "teach leaves the hot key alone while the dialog is up",
    "teach won't overwrite a taught pack with a typo",
    "teach leaves the file with a typo alone",
    "teach won't overwrite an empty taught pack",
    "teach won't overwrite a taught file of the wrong shape",
    "teach leaves an unreadable taught pack alone",
    "teach keeps a taught pack's name, app, version and note",
    "teach saves a web page's shortcut for that site only",
    "a taught site pack covers just its host",
    "a taught site pack is named for the host",
    "another site gets its own taught pack",
    "teach names a site pack from its host",
    "a site pack file name can't add a folder",
    "a site pack file name folds the host's case",
    "teach takes only the lowercased host from a page address",
    "teach gives no site to a non-browser",
    "teach gives no site to a page without a host",
    "teach keeps localhost as a site",
    "teach keeps a site pack's name, sites and version",
    "a taught site pack covers only its host",
    "a taught localhost pack covers a port",
    "a site taught with an uppercase host is saved and matched in lowercase",
    "teach replaces a button taught once by name and once by id",
    "teach replaces a button taught once by id and once by name",
    "teach replaces an older rule for the same page id",
    "teach removes every older copy of a button",
    "the same label in another app is kept",
    "the same label in another site pack is kept",
    "teach keeps a same-named element with another role",
    "teach replaces only the copy with the same role",
    "a site pack's plain letter is heard in the browsers",
    "a site pack's plain letter stays out of other apps",
};

const QString unreadable = QStringLiteral("teach leaves an unreadable taught pack alone");

QStringList run(const std::function<void(Checker&)>& block) {
    QStringList lines;
    Checker check([&](const QByteArray& line) { lines.append(QString::fromUtf8(line)); });
    block(check);
    return lines;
}

QStringList leftovers() {
    return QDir::temp().entryList(
        {QStringLiteral("Tipwell-teach-") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('*')},
        QDir::AllEntries | QDir::Hidden);
}

TEST(TeachChecksTest, SeventyThreeLinesPassInOrder) {
    ASSERT_EQ(teachNames.size(), 73);
    const QStringList lines = run(SelfTestBlocks::teachChecks);
    ASSERT_EQ(lines.size(), teachNames.size());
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
    EXPECT_EQ(run(SelfTestBlocks::taughtHints), QStringList({"PASS  taught hint reads the tooltip when it's short\n",
                                                             "PASS  taught hint keeps the name for long tooltips\n",
                                                             "PASS  taught text rule matches the clicked words\n"}));
}

TEST(TeachChecksTest, ChromiumLinesOnlyForInstalledApplications) {
    QStringList want = {"PASS  TextEdit is not Chromium\n"};
    if (QFileInfo::exists(QStringLiteral("/usr/share/code/code")))
        want.append(QStringLiteral("PASS  Visual Studio Code is Chromium\n"));
    if (QFileInfo::exists(QStringLiteral("/opt/google/chrome/chrome")))
        want.append(QStringLiteral("PASS  Google Chrome is Chromium\n"));
    EXPECT_EQ(run(SelfTestBlocks::chromiumApps), want);
}

// The teach lines follow the browser line as one run of 73; the taught-hint
// and Chromium lines come before the keyboard-layout lines.
TEST(TeachChecksTest, PlaceInTheWholeRun) {
    QStringList names;
    SelfTest::run([&](const QByteArray& line) {
        names.append(QString::fromUtf8(line).section(QStringLiteral("  → "), 0, 0).mid(6).trimmed());
    });
    const qsizetype browsers = names.indexOf(QStringLiteral("browsers include Firefox and Chrome web apps"));
    ASSERT_GE(browsers, 0);
    EXPECT_EQ(names.mid(browsers + 1, teachNames.size()), teachNames);

    const qsizetype tooltip = names.indexOf(QStringLiteral("taught hint reads the tooltip when it's short"));
    const qsizetype textEdit = names.indexOf(QStringLiteral("TextEdit is not Chromium"));
    const qsizetype layout = names.indexOf(QStringLiteral("key layout gives a character for key 0"));
    ASSERT_GE(tooltip, 0);
    EXPECT_EQ(names.mid(tooltip, 3), QStringList({"taught hint reads the tooltip when it's short",
                                                  "taught hint keeps the name for long tooltips",
                                                  "taught text rule matches the clicked words"}));
    EXPECT_LT(tooltip, textEdit);
    EXPECT_LT(textEdit, layout);
    EXPECT_LT(layout, browsers);
}

}  // namespace
}  // namespace tipwell
