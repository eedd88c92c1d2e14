// Changes of the rule files on disk reach the running coordinator: real
// files and the real file watcher, the 0.3 s debounce on virtual time.

#include "CoreFixture.h"


#include <QCoreApplication>
#include <QSaveFile>
#include <QSignalSpy>
#include <QThread>

#include <chrono>

namespace tipwell::testing {
namespace {

const QString editorApp = QStringLiteral("com.example.Editor");

QByteArray packJson(const QString& text, const QString& app = editorApp) {
    return QStringLiteral(R"({"name": "Pack", "apps": ["%1"],
        "rules": [{"title": "Save", "keys": "⌘ S", "text": "%2"}]})")
        .arg(app, text)
        .toUtf8();
}

class CoreWatchers : public CoreFixture {
protected:
    QString packPath(const QString& file) const { return base + QStringLiteral("/Packs/") + file; }
    QString settingsPath() const { return base + QStringLiteral("/settings.json"); }

    static void writeInPlace(const QString& path, const QByteArray& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static void replaceAtomically(const QString& path, const QByteArray& bytes) {
        QSaveFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        ASSERT_TRUE(out.commit());
    }

    // Lets the watcher's reports in through Qt's event loop: waits for the
    // first one (a reload is asked for), then a little for the rest.
    void letReportsIn() {
        const int before = os.time.pending();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (os.time.pending() == before && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        ASSERT_GT(os.time.pending(), before) << "the watcher reported nothing";
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < settle) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }

    // The text of the first shortcut of an application's group, if any.
    std::optional<QString> textOf(const QString& app) const {
        for (const AppGroup& group : core->state().groups()) {
            if (group.id == app && !group.shortcuts.isEmpty()) return group.shortcuts.first().text;
        }
        return std::nullopt;
    }

    void startWithEditor(const QString& text, const QJsonObject& settings = {}) {
        QDir().mkpath(base + QStringLiteral("/Packs"));
        writeInPlace(packPath(QStringLiteral("editor.json")), packJson(text));
        start(settings);
        ASSERT_EQ(textOf(editorApp), text);
    }
};

TEST_F(CoreWatchers, APackEditedOnDiskIsLiveWithinTheDebounce) {
    startWithEditor(QStringLiteral("Save the document"));
    writeInPlace(packPath(QStringLiteral("editor.json")), packJson(QStringLiteral("Save everything")));
    letReportsIn();
    os.time.advance(0.29);
    EXPECT_EQ(textOf(editorApp), QStringLiteral("Save the document"));
    os.time.advance(0.01);
    EXPECT_EQ(textOf(editorApp), QStringLiteral("Save everything"));
}

TEST_F(CoreWatchers, ABurstOfWritesReloadsOnce) {
    startWithEditor(QStringLiteral("v0"));
    QSignalSpy reloads(&core->state(), &AppState::savingsChanged);  // announced by every reload
    for (int i = 1; i <= 3; ++i) {
        if (i > 1) os.time.advance(0.1);
        writeInPlace(packPath(QStringLiteral("editor.json")), packJson(QStringLiteral("v%1").arg(i)));
        letReportsIn();
    }
    os.time.advance(0.29);
    EXPECT_EQ(reloads.count(), 0);
    os.time.advance(0.01);
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(textOf(editorApp), QStringLiteral("v3"));
    // The reload itself writes nothing that would ask for another.
    QCoreApplication::processEvents();
    os.time.advance(5);
    EXPECT_EQ(reloads.count(), 1);
}

// A file rewritten ten times a second without pause is read within a second
// of its first change, and again within a second of each later one.
TEST_F(CoreWatchers, AStormOfWritesIsReadWithinASecond) {
    startWithEditor(QStringLiteral("v0"));
    int written = 0;
    const auto write = [&] {
        ++written;
        writeInPlace(packPath(QStringLiteral("editor.json")), packJson(QStringLiteral("v%1").arg(written)));
        letReportsIn();
    };
    write();
    for (int i = 0; i < 9; ++i) {
        os.time.advance(0.1);
        write();
    }
    // 0.9 s after the first change, nothing read yet; at 1 s, the latest.
    EXPECT_EQ(textOf(editorApp), QStringLiteral("v0"));
    os.time.advance(0.1);
    EXPECT_EQ(textOf(editorApp), QStringLiteral("v10"));
    for (int i = 0; i < 10; ++i) {
        write();
        os.time.advance(0.1);
    }
    EXPECT_EQ(textOf(editorApp), QStringLiteral("v20"));
}

// An atomic write replaces the file: its old watch is gone. A later write
// in place, which only the file's own watch hears, must still be heard.
TEST_F(CoreWatchers, AnAtomicallyReplacedFileStaysWatched) {
    startWithEditor(QStringLiteral("Save the document"));
    const QString settings = settingsPath();
    const QString pack = packPath(QStringLiteral("editor.json"));

    // settings.json: the mode.
    QJsonObject object = Store(base).loadSettings().toJson();
    object.insert(QStringLiteral("mode"), QStringLiteral("strict"));
    replaceAtomically(settings, QJsonDocument(object).toJson());
    letReportsIn();
    os.time.advance(0.3);
    ASSERT_TRUE(core->state().strict());
    object.insert(QStringLiteral("mode"), QStringLiteral("relaxed"));
    writeInPlace(settings, QJsonDocument(object).toJson());
    letReportsIn();
    os.time.advance(0.3);
    EXPECT_FALSE(core->state().strict());

    // A pack file: its rule's text.
    replaceAtomically(pack, packJson(QStringLiteral("Replaced")));
    letReportsIn();
    os.time.advance(0.3);
    ASSERT_EQ(textOf(editorApp), QStringLiteral("Replaced"));
    writeInPlace(pack, packJson(QStringLiteral("Rewritten in place")));
    letReportsIn();
    os.time.advance(0.3);
    EXPECT_EQ(textOf(editorApp), QStringLiteral("Rewritten in place"));
}

// The reload watches before it reads: a change that lands while the files
// are being read is heard and read by the next reload.
TEST_F(CoreWatchers, AChangeDuringAReloadIsNotMissed) {
    startWithEditor(QStringLiteral("first"));
    bool changed = false;
    QObject::connect(&core->state(), &AppState::savingsChanged, [&] {
        if (changed) return;
        changed = true;
        writeInPlace(packPath(QStringLiteral("editor.json")), packJson(QStringLiteral("third")));
    });
    writeInPlace(packPath(QStringLiteral("editor.json")), packJson(QStringLiteral("second")));
    letReportsIn();
    os.time.advance(0.3);
    ASSERT_TRUE(changed);
    EXPECT_EQ(textOf(editorApp), QStringLiteral("second"));
    letReportsIn();
    os.time.advance(0.3);
    EXPECT_EQ(textOf(editorApp), QStringLiteral("third"));
}

TEST_F(CoreWatchers, DeletedSettingsGiveTheDefaultsAndAreNotWrittenAgain) {
    startWithEditor(QStringLiteral("Save the document"), {{QStringLiteral("mode"), QStringLiteral("strict")}});
    ASSERT_TRUE(core->state().strict());
    ASSERT_TRUE(QFile::remove(settingsPath()));
    letReportsIn();
    os.time.advance(0.3);
    EXPECT_FALSE(core->state().strict());
    EXPECT_FALSE(QFile::exists(settingsPath()));
}

TEST_F(CoreWatchers, APackAddedByAnotherProgramIsPickedUpAndWatched) {
    startWithEditor(QStringLiteral("Save the document"));
    const QString other = QStringLiteral("com.example.Other");
    const QString path = packPath(QStringLiteral("other.json"));
    writeInPlace(path, packJson(QStringLiteral("Added"), other));
    letReportsIn();
    os.time.advance(0.3);
    ASSERT_EQ(textOf(other), QStringLiteral("Added"));
    writeInPlace(path, packJson(QStringLiteral("Edited"), other));
    letReportsIn();
    os.time.advance(0.3);
    EXPECT_EQ(textOf(other), QStringLiteral("Edited"));
}

}  // namespace
}  // namespace tipwell::testing
