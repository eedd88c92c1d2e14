// What the program hands to the desktop (a file to show, a folder to open)
// reaches the desktop's file manager or xdg-open, and on the test desktop
// only their recording stand-ins: nothing installed on the machine answers.

#include "DesktopSession.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxWorkspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace tipwell::testing {
namespace {

using namespace std::chrono_literals;

struct HandOffCase {
    const char* name;
    bool fileManager;
    std::chrono::milliseconds startsAfter;
    // What the stand-ins are asked, with %file, %folderUri and %folder
    // filled in.
    QString reveal;
    QString showFolder;
};

TEST(DesktopHandOff, AFileIsShownByTheFileManagerElseItsFolderOpens) {
    const std::vector<HandOffCase> cases = {
        {"with a file manager", true, 0ms, QStringLiteral("FileManager1.ShowItems %file"),
         QStringLiteral("FileManager1.ShowFolders %folderUri")},
        // Longer than a click may wait: shown all the same, and nothing
        // else opens beside it.
        {"with one that starts slowly", true, 4s, QStringLiteral("FileManager1.ShowItems %file"),
         QStringLiteral("FileManager1.ShowFolders %folderUri")},
        {"without one", false, 0ms, QStringLiteral("xdg-open %folder"), QStringLiteral("xdg-open %folder")},
    };
    ensureApplication();
    for (const HandOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopOptions options;
        options.fileManager = c.fileManager;
        options.fileManagerStartsAfter = c.startsAfter;
        QString why;
        bool noXServer = false;
        auto session = DesktopSession::start(&why, &noXServer, options);
        if (!session && noXServer) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(session) << why.toStdString();
        auto backend = LinuxBackend::start(session->display());
        ASSERT_TRUE(backend);

        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Tipwell card.png"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(backend->workspace().revealFile(file));
        ASSERT_TRUE(backend->workspace().openUrl(QUrl::fromLocalFile(folder.path())));
        // A folder with a space: the file manager gets it as a URI.
        const QString shown = folder.filePath(QStringLiteral("Rule packs"));
        ASSERT_TRUE(QDir().mkpath(shown));
        ASSERT_TRUE(backend->workspace().showFolder(shown));
        EXPECT_FALSE(backend->workspace().showFolder(folder.filePath(QStringLiteral("not there"))));

        const auto filled = [&](QString text, const QString& inFolder) {
            text.replace(QStringLiteral("%file"), QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded()));
            text.replace(QStringLiteral("%folderUri"), QString::fromUtf8(QUrl::fromLocalFile(inFolder).toEncoded()));
            text.replace(QStringLiteral("%folder"), inFolder);
            return text;
        };
        const QStringList expected = {filled(c.reveal, folder.path()), filled(c.showFolder, shown),
                                      QStringLiteral("xdg-open ") +
                                          QString::fromUtf8(QUrl::fromLocalFile(folder.path()).toEncoded())};
        // xdg-open is started detached: its note may come after the file
        // manager's, or before.
        EXPECT_TRUE(waitUntil([&] { return session->asked().size() >= expected.size(); }, 10s))
            << session->asked().join(u'\n').toStdString();
        QStringList asked = session->asked();
        asked.sort();
        QStringList sorted = expected;
        sorted.sort();
        EXPECT_EQ(asked.join(u'\n').toStdString(), sorted.join(u'\n').toStdString());
    }
}

}  // namespace
}  // namespace tipwell::testing
