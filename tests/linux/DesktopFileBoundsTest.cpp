// What a user may put into the applications folders costs a bounded read:
// each desktop file is read and gone through once, a tree of folders grown
// without end is read only so far (and never at the cost of the other
// folders), and what is left out is said once in the log.

#include "model/DesktopEntry.h"
#include "model/Log.h"
#include "platform/linux/DesktopFileIndex.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace tipwell {
namespace {

bool write(const QString& path, const QByteArray& text) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray app(const char* name, const char* exec) {
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\n";
}

// Dates a folder back, as an installation long ago left it.
void age(const QString& folder) {
    const timespec then = {::time(nullptr) - 60, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

class LogLines {
public:
    LogLines() { previous_ = setLogSink([this](const QString& line) { lines.append(line); }); }
    ~LogLines() { setLogSink(previous_); }
    QStringList lines;

private:
    LogSink previous_;
};

TEST(DesktopEntryValues, OnePassGivesWhatEachKeyAloneGives) {
    const QByteArray file =
        "[Desktop Action x]\nName=Action\nExec=action\n"
        "[Desktop Entry]\n"
        "Type = Application \r\n"
        "Name=Files\nName[de]=Dateien\nName[pt_BR]=Arquivos\n"
        "Exec=\n"
        "Exec=thunar %U\n"
        "StartupWMClass[de]=Localized\n"
        "Hidden=\n";
    const QList<DesktopEntry::Wanted> wanted = {{QStringLiteral("Type")},
                                                {QStringLiteral("Name"), true},
                                                {QStringLiteral("Exec")},
                                                {QStringLiteral("StartupWMClass")},
                                                {QStringLiteral("Hidden")}};
    for (const char* locale : {"de_DE", "pt_BR", "pt_PT", ""}) {
        SCOPED_TRACE(locale);
        const QList<std::optional<QString>> got = DesktopEntry::values(file, wanted, QString::fromLatin1(locale));
        ASSERT_EQ(got.size(), wanted.size());
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            const QString locale_ = wanted[i].localized ? QString::fromLatin1(locale) : QString();
            EXPECT_EQ(got[i], DesktopEntry::value(file, wanted[i].key, locale_)) << wanted[i].key.toStdString();
        }
        EXPECT_EQ(got[0], QStringLiteral("Application"));
        EXPECT_EQ(got[2], QStringLiteral("thunar %U"));
        EXPECT_EQ(got[3], std::nullopt) << "only Name is read by locale";
        EXPECT_EQ(got[4], std::nullopt);
    }
}

class DesktopFileBounds : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

TEST_F(DesktopFileBounds, AnEntryOfAMegabyteIsReadOnceAndOneLargerNotAtAll) {
    // Translations of a megabyte between the keys that name it.
    QByteArray big = app("Big", "big-bin");
    while (big.size() < DesktopFileIndex::maxFileBytes - 2000) big += "Comment[xx]=" + QByteArray(1000, 'c') + '\n';
    big += "StartupWMClass=BigClass\n";
    ASSERT_LE(big.size(), DesktopFileIndex::maxFileBytes);
    ASSERT_TRUE(write(at("apps/org.example.Big.desktop"), big));
    QByteArray huge = app("Huge", "huge-bin") + QByteArray(DesktopFileIndex::maxFileBytes, '#');
    ASSERT_TRUE(write(at("apps/org.example.Huge.desktop"), huge));
    ASSERT_TRUE(write(at("apps/notes.desktop"), app("Notes", "notes")));
    age(at("apps"));

    LogLines log;
    DesktopFileIndex index({at("apps")}, std::chrono::milliseconds(0), QStringLiteral("en"), std::chrono::seconds(30));
    const auto found = index.byId(QStringLiteral("org.example.Big"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Big"));
    EXPECT_EQ(found->program, QStringLiteral("big-bin"));
    EXPECT_EQ(found->startupWmClass, QStringLiteral("BigClass"));
    EXPECT_FALSE(index.byId(QStringLiteral("org.example.Huge")));
    EXPECT_TRUE(index.byId(QStringLiteral("notes")));
    for (int i = 0; i < 20; ++i) index.byProgram(QStringLiteral("big-bin"));
    EXPECT_EQ(index.scanCount(), 1);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].endsWith(
        QStringLiteral("org.example.Huge.desktop is larger than any desktop file (1 MB), not read")))
        << log.lines[0].toStdString();
}

TEST_F(DesktopFileBounds, ATreeOfFoldersGrownWithoutEndIsReadOnlySoFar) {
    // The user's folder holds thousands of empty folders and a desktop file
    // too deep to reach; the system's folder after it is still read whole.
    ASSERT_TRUE(write(at("home/mine.desktop"), app("Mine", "mine")));
    for (int i = 0; i < DesktopFileIndex::maxFolders + 500; ++i) {
        ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("home/f%1").arg(i, 5, 10, QLatin1Char('0')))));
    }
    ASSERT_TRUE(write(at("home/zz/a/b/c/deep.desktop"), app("Deep", "deep")));
    ASSERT_TRUE(write(at("sys/system.desktop"), app("System", "system")));
    ASSERT_TRUE(write(at("sys/vendor/tool.desktop"), app("Tool", "tool")));
    age(at("home"));
    age(at("sys"));
    for (QDirIterator it(dir.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
        age(it.next());
    }

    LogLines log;
    DesktopFileIndex index({at("home"), at("sys")}, std::chrono::milliseconds(0), QStringLiteral("en"),
                           std::chrono::seconds(30));
    EXPECT_TRUE(index.byId(QStringLiteral("mine")));
    EXPECT_TRUE(index.byId(QStringLiteral("system")));
    EXPECT_TRUE(index.byId(QStringLiteral("vendor-tool")));
    EXPECT_FALSE(index.byId(QStringLiteral("zz-a-b-c-deep"))) << "deeper than any applications folder goes";
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0], QStringLiteral("Tipwell: %1 holds more than %2 folders; the others are not read")
                                .arg(at("home"))
                                .arg(DesktopFileIndex::maxFolders));

    // Asked again and again, the folders are looked at but not read again;
    // the line is not said again either.
    for (int i = 0; i < 20; ++i) index.byClassName(QStringLiteral("Mine"));
    EXPECT_EQ(index.scanCount(), 1);
    EXPECT_EQ(log.lines.size(), 1);
}

TEST_F(DesktopFileBounds, AFolderOfCountlessEntriesIsListedOnlySoFar) {
    // Files of any name count: a folder of junk is not listed to its end.
    ASSERT_TRUE(QDir().mkpath(at("home")));
    for (int i = 0; i < DesktopFileIndex::maxListed + 100; ++i) {
        QFile junk(at(QStringLiteral("home/junk-%1.txt").arg(i)));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(write(at("sys/system.desktop"), app("System", "system")));
    age(at("home"));
    age(at("sys"));

    LogLines log;
    DesktopFileIndex index({at("home"), at("sys")}, std::chrono::milliseconds(0), QStringLiteral("en"),
                           std::chrono::seconds(30));
    EXPECT_TRUE(index.byId(QStringLiteral("system")));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].endsWith(QStringLiteral("entries; the others are not read"))) << log.lines[0].toStdString();
}

TEST_F(DesktopFileBounds, AnIndexThatIsAskedNothingReadsNothingAndEndsAtOnce) {
    ASSERT_TRUE(write(at("apps/notes.desktop"), app("Notes", "notes")));
    {
        DesktopFileIndex index({at("apps")});
        EXPECT_EQ(index.scanCount(), 0);
    }
    DesktopFileIndex index({at("apps")}, std::chrono::seconds(3), QStringLiteral("en"), std::chrono::seconds(30));
    index.prepare();
    index.settle();
    EXPECT_EQ(index.scanCount(), 1);
    EXPECT_TRUE(index.byId(QStringLiteral("notes")));
    EXPECT_EQ(index.scanCount(), 1);
}

}  // namespace
}  // namespace tipwell
