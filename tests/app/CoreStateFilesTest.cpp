// The counters' file through a user's day: a pack with a hint text of
// megabytes never makes stats.json larger than the program reads back, and
// whatever sits in its place unreadable is moved aside, so that the run's
// counts are saved and the home page says where the old file went.

#include "CoreFixture.h"

#include "engine/EventTap.h"
#include "model/HintKeys.h"
#include "model/KeyLayout.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace tipwell::testing {
namespace {

using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

class CoreStateFiles : public CoreFixture {
protected:
    QString statsPath() const { return base + QStringLiteral("/State/stats.json"); }

    void writePack(const QByteArray& json) {
        QDir().mkpath(base + QStringLiteral("/Packs"));
        QFile out(base + QStringLiteral("/Packs/editor.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(json);
    }

    // An editor with a Save button, whose click the engine answers.
    void editor() {
        FakeApp app = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        FakeElement window = app.window(QStringLiteral("Doc"), {100, 100, 800, 600});
        window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
    }

    void clickSave() {
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseDown, {120, 140}));
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseUp, {120, 140}));
        os.time.runUntilIdle();
    }

    // A new run on the same store folder.
    void restart() {
        core.reset();
        makeCore();
        start({{QStringLiteral("worthItAfter"), 1}});
    }
};

TEST_F(CoreStateFiles, AHintTextOfMegabytesKeepsTheCountersFileSmallAndReadable) {
    editor();
    const QString text = QString(4'500'000, u'x');
    const QByteArray pack = QByteArrayLiteral(R"({"name": "Editor", "apps": ["com.example.Editor"],
        "rules": [{"title": "Save", "keys": "⌘ S", "text": ")") + text.toUtf8() + QByteArrayLiteral(R"("}]})");
    ASSERT_TRUE(Store::validate(pack).ok()) << "import accepts the pack";
    writePack(pack);
    LogCapture log;
    start({{QStringLiteral("worthItAfter"), 1}});

    clickSave();
    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.text.size(), text.size());
    const QString key = bubble->shown[0].hint.key;
    EXPECT_LE(key.size(), HintKeys::maxLength);
    os.keyboard.select(QStringLiteral("us"));
    KeyLayout::shared().refresh();
    os.tap.deliver(FakePlatform::key(1, EventFlags::command));  // S
    os.time.runUntilIdle();
    core->saveNow();
    EXPECT_LT(QFileInfo(statsPath()).size(), 16 * 1024);

    // Read back at the next start, and still after the pack is gone.
    restart();
    EXPECT_EQ(core->stats().shown.value(key), 1);
    EXPECT_EQ(core->stats().used.value(key), 1);
    clickSave();
    EXPECT_EQ(core->stats().shown.value(key), 2);
    QFile::remove(base + QStringLiteral("/Packs/editor.json"));
    core->saveNow();
    restart();
    EXPECT_EQ(core->stats().shown.value(key), 2);
    EXPECT_TRUE(core->state().notices().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/State/broken")));
    for (const QString& line : log.lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("stats.json"))) << line.toStdString();
    }
}

// A file an earlier build wrote with a long key keeps its counts.
TEST_F(CoreStateFiles, CountsKeptUnderALongKeyCarryOverToItsBoundedForm) {
    const QString longKey = QStringLiteral("rule|Editor|⌘ S|") + QString(5000, u'y');
    QDir().mkpath(base + QStringLiteral("/State"));
    Stats saved;
    saved.shown.insert(longKey, 3);
    saved.used.insert(longKey, 2);
    saved.muted.insert(longKey);
    saved.shortcuts.insert(longKey, *Shortcut::parse(QStringLiteral("⌘ S")));
    {
        QFile file(statsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(saved.toJson()).toJson());
    }
    start();
    const QString bounded = HintKeys::bounded(longKey);
    EXPECT_EQ(core->stats().shown.value(bounded), 3);
    EXPECT_EQ(core->stats().used.value(bounded), 2);
    EXPECT_TRUE(core->stats().muted.contains(bounded));
    EXPECT_TRUE(core->stats().shortcuts.contains(bounded));
    EXPECT_FALSE(core->stats().shown.contains(longKey));
    EXPECT_EQ(core->state().mutedCount(), 1);
}

TEST_F(CoreStateFiles, WhatCannotBeReadInTheCountersPlaceIsMovedAsideAndTheRunsCountsAreSaved) {
    enum class Kind { folder, fifo, huge };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"a folder", Kind::folder}, {"a FIFO", Kind::fifo}, {"70 MB", Kind::huge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        QDir(base).removeRecursively();
        makeCore();
        editor();
        writePack(R"({"name": "Editor", "apps": ["com.example.Editor"],
            "rules": [{"title": "Save", "keys": "⌘ S", "text": "Save the document"}]})");
        QDir().mkpath(base + QStringLiteral("/State"));
        switch (c.kind) {
        case Kind::folder: ASSERT_TRUE(QDir().mkpath(statsPath())); break;
        case Kind::fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(statsPath()).constData(), 0600), 0); break;
        case Kind::huge: {
            QFile file(statsPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(70 * 1024 * 1024));
            break;
        }
        }
        LogCapture log;
        start({{QStringLiteral("worthItAfter"), 1}});

        // Told on the home page, with where the old one went.
        const QStringList broken = QDir(base + QStringLiteral("/State/broken"))
                                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        ASSERT_EQ(broken.size(), 1);
        ASSERT_EQ(core->state().notices().size(), 1);
        const QString notice = core->state().notices()[0];
        EXPECT_TRUE(notice.startsWith(QStringLiteral("State/stats.json could not be read"))) << notice.toStdString();
        EXPECT_TRUE(notice.endsWith(QStringLiteral("State/broken/") + broken[0])) << notice.toStdString();

        clickSave();
        ASSERT_EQ(bubble->shown.size(), 1u);
        const QString key = bubble->shown[0].hint.key;
        core->saveNow();
        EXPECT_TRUE(QFileInfo(statsPath()).isFile());
        restart();
        EXPECT_EQ(core->stats().shown.value(key), 1);
        EXPECT_TRUE(core->state().notices().isEmpty()) << "a later start finds a readable file";
    }
}

}  // namespace
}  // namespace tipwell::testing
