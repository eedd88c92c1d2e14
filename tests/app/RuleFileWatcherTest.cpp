#include "app/RuleFileWatcher.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tipwell;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

struct Folders {
    QTemporaryDir dir;
    QString base, packs, settings;
    Folders() {
        base = dir.path();
        packs = QDir(base).filePath(QStringLiteral("Packs"));
        settings = QDir(base).filePath(QStringLiteral("settings.json"));
        QDir().mkpath(packs);
    }
};

}  // namespace

TEST(RuleFileWatcher, WatchesTheFixedPlacesThenEachPackFileAndSkipsWhatIsMissing) {
    Folders f;
    write(QDir(f.packs).filePath(QStringLiteral("b.json")), "{}");
    write(QDir(f.packs).filePath(QStringLiteral("a.json")), "{}");
    write(QDir(f.packs).filePath(QStringLiteral("notes.txt")), "x");
    RuleFileWatcher watcher;
    watcher.arm(f.base, f.packs, f.settings);  // no settings.json yet
    EXPECT_EQ(watcher.watched(), (QStringList{f.base, f.packs, QDir(f.packs).filePath(QStringLiteral("a.json")),
                                              QDir(f.packs).filePath(QStringLiteral("b.json"))}));
}

TEST(RuleFileWatcher, AnAtomicallyReplacedFileIsWatchedAgainAfterReArming) {
    Folders f;
    write(f.settings, "{}");
    const QString pack = QDir(f.packs).filePath(QStringLiteral("mine.json"));
    write(pack, "{}");
    RuleFileWatcher watcher;
    watcher.arm(f.base, f.packs, f.settings);
    QSignalSpy spy(&watcher, &RuleFileWatcher::changed);

    writeAtomically(pack, R"({"name":"x"})");
    ASSERT_TRUE(spy.wait(3000));

    // Re-armed as the owner does after its reload: the new file is watched
    // and an in-place write is heard.
    watcher.arm(f.base, f.packs, f.settings);
    ASSERT_TRUE(watcher.watched().contains(pack));
    spy.clear();
    write(pack, R"({"name":"y"})");
    EXPECT_TRUE(spy.wait(3000));
}

TEST(RuleFileWatcher, APackAddedByAnotherProgramIsHeard) {
    Folders f;
    RuleFileWatcher watcher;
    watcher.arm(f.base, f.packs, f.settings);
    QSignalSpy spy(&watcher, &RuleFileWatcher::changed);
    write(QDir(f.packs).filePath(QStringLiteral("new.json")), "{}");
    EXPECT_TRUE(spy.wait(3000));
    watcher.arm(f.base, f.packs, f.settings);
    EXPECT_TRUE(watcher.watched().contains(QDir(f.packs).filePath(QStringLiteral("new.json"))));
}
