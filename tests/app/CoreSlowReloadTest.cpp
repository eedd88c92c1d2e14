// Reloads that take long to read the packs, whoever asks for them (start-up,
// a change of the files, an import, an edit in the panel): clicks meanwhile
// are answered with the packs in place, the new ones take their place once
// read, and the latest reload wins over one still being read, so an edit is
// never undone by an older read. The pack queue is held in the test's hand,
// so "slow" is whatever the test makes it.

#include "CoreFixture.h"

#include "app/FileChooser.h"
#include "engine/EventTap.h"

#include <QSignalSpy>

#include <vector>

namespace tipwell::testing {
namespace {

using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

// Runs its work only when the test releases it.
class HeldQueue final : public SerialQueue {
public:
    QString label() const override { return QStringLiteral("held"); }
    void async(std::function<void()> work) override { held.push_back(std::move(work)); }
    void asyncAfter(double, std::function<void()> work) override { held.push_back(std::move(work)); }
    void sync(const std::function<void()>& work) override { work(); }
    bool isCurrent() const override { return running_; }

    // Runs the work held so far, in order.
    void release() {
        std::vector<std::function<void()>> work;
        work.swap(held);
        running_ = true;
        for (auto& item : work) item();
        running_ = false;
    }

    std::vector<std::function<void()>> held;

private:
    bool running_ = false;
};

// Runs the reads given to it in place, noting its number for each.
class NumberedReader final : public SerialQueue {
public:
    NumberedReader(int number, std::vector<int>* reads) : number_(number), reads_(reads) {}
    QString label() const override { return QStringLiteral("reader"); }
    void async(std::function<void()> work) override { work(); }
    void asyncAfter(double, std::function<void()> work) override { work(); }
    void sync(const std::function<void()>& work) override {
        reads_->push_back(number_);
        work();
    }
    bool isCurrent() const override { return false; }

private:
    int number_;
    std::vector<int>* reads_;
};

const QString editorApp = QStringLiteral("com.example.Editor");

class CoreSlowReload : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        makeHeldCore();

        FakeApp editor = os.app(100, editorApp, QStringLiteral("Editor"));
        FakeElement window = editor.window(QStringLiteral("Doc"), {100, 100, 800, 600});
        window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
        QDir().mkpath(base + QStringLiteral("/Packs"));
        writePack(QStringLiteral("Save the document"));
    }

    // A coordinator whose pack queue the test holds.
    void makeHeldCore() {
        core.reset();
        auto queue = std::make_unique<HeldQueue>();
        reads = queue.get();
        packQueue = std::move(queue);
        makeCore();
    }

    // The editor's pack: Save with this text, and any more rules.
    void writePack(const QString& text, const QString& more = {}) {
        QFile out(base + QStringLiteral("/Packs/editor.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral(R"({"name": "Editor", "apps": ["%1"],
            "rules": [{"title": "Save", "keys": "⌘ S", "text": "%2"}%3]})")
                      .arg(editorApp, text, more)
                      .toUtf8());
    }

    // Everything the pack queue and then the main thread have to do.
    void settle() {
        do {
            reads->release();
            os.time.runUntilIdle();
        } while (!reads->held.empty());
    }

    // The text of the bubble a click on "Save" shows, from the tap through
    // the engine.
    QString clickSave() {
        const size_t before = bubble->shown.size();
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseDown, {120, 140}));
        os.tap.deliver(FakePlatform::mouse(EventType::leftMouseUp, {120, 140}));
        os.time.runUntilIdle();
        os.time.advance(1);  // the bubble's time, so the next click is a new one
        if (bubble->shown.size() != before + 1) return QStringLiteral("(no bubble)");
        return bubble->shown.back().hint.text;
    }

    // The text of the first line of the editor's pack page.
    std::optional<QString> pageText() const {
        const std::optional<ShortcutRow> first = pageRow(0);
        return first ? std::optional<QString>(first->text) : std::nullopt;
    }

    std::optional<ShortcutRow> pageRow(qsizetype index) const {
        for (const AppGroup& group : core->state().groups()) {
            if (group.id == editorApp && index < group.shortcuts.size()) return group.shortcuts.at(index);
        }
        return std::nullopt;
    }

    // A change of the files asks for a reload, which is due 0.3 s later.
    void changeAndWait(const QString& text) {
        writePack(text);
        core->scheduleReload();
        os.time.advance(0.3);
    }

    HeldQueue* reads = nullptr;
};

// One generation of packs per thread's heap: what a reload replaces was
// read on the other thread, so its memory comes free whole.
TEST_F(CoreSlowReload, ReloadsReadByTurnsOnTwoReadersAndTheirPacksTakeEffect) {
    std::vector<int> readers;
    core.reset();
    auto queue = std::make_unique<HeldQueue>();
    reads = queue.get();
    packQueue = std::move(queue);
    packReaders = {std::make_unique<NumberedReader>(0, &readers), std::make_unique<NumberedReader>(1, &readers)};
    makeCore();
    start({{QStringLiteral("mode"), QStringLiteral("strict")}});
    settle();
    ASSERT_EQ(clickSave(), QStringLiteral("Save the document"));
    for (const QString& text : {QStringLiteral("Save everything"), QStringLiteral("Save it all")}) {
        changeAndWait(text);
        settle();
        EXPECT_EQ(clickSave(), text);
        EXPECT_EQ(pageText(), text);
    }
    ASSERT_EQ(readers.size(), 3u);
    EXPECT_NE(readers[0], readers[1]);
    EXPECT_NE(readers[1], readers[2]);
}

TEST_F(CoreSlowReload, AClickDuringTheReadIsAnsweredWithThePacksInPlace) {
    start({{QStringLiteral("mode"), QStringLiteral("strict")}});
    settle();
    ASSERT_EQ(clickSave(), QStringLiteral("Save the document"));

    changeAndWait(QStringLiteral("Save everything"));
    ASSERT_EQ(reads->held.size(), 1u);  // the read has begun and not ended
    EXPECT_EQ(clickSave(), QStringLiteral("Save the document"));
    EXPECT_EQ(pageText(), QStringLiteral("Save the document"));

    reads->release();
    // Read, not yet in place: that happens on the main thread.
    EXPECT_EQ(pageText(), QStringLiteral("Save the document"));
    os.time.runUntilIdle();
    EXPECT_EQ(pageText(), QStringLiteral("Save everything"));
    EXPECT_EQ(clickSave(), QStringLiteral("Save everything"));
}

// At start-up the settings are in place at once; the packs come when read.
TEST_F(CoreSlowReload, StartUpReadsThePacksAsideWithTheSettingsInPlace) {
    start({{QStringLiteral("mode"), QStringLiteral("strict")}, {QStringLiteral("modeShortcut"), QStringLiteral("⌃⌥⌘M")}});
    ASSERT_FALSE(reads->held.empty());
    EXPECT_TRUE(core->state().strict());
    EXPECT_EQ(core->state().modeShortcut(), QStringLiteral("⌃ + ⌥ + ⌘ + M"));
    EXPECT_TRUE(core->state().groups().isEmpty());
    EXPECT_EQ(clickSave(), QStringLiteral("(no bubble)"));

    settle();
    EXPECT_EQ(pageText(), QStringLiteral("Save the document"));
    EXPECT_EQ(clickSave(), QStringLiteral("Save the document"));
}

TEST_F(CoreSlowReload, ALaterReloadWinsOverOneStillBeingRead) {
    start();
    settle();
    QSignalSpy applied(&core->state(), &AppState::savingsChanged);  // announced by every reload

    // A second change's reload begins before the first one's read is done:
    // only the second is put in place.
    changeAndWait(QStringLiteral("second"));
    changeAndWait(QStringLiteral("third"));
    ASSERT_EQ(reads->held.size(), 2u);
    reads->release();
    os.time.runUntilIdle();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(pageText(), QStringLiteral("third"));

    // Read but not yet in place when a reload of the panel's begins: what
    // was read before it is thrown away, and the panel's is put in place
    // once read.
    changeAndWait(QStringLiteral("fourth"));
    reads->release();
    writePack(QStringLiteral("fifth"));
    core->reloadRules();
    os.time.runUntilIdle();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(pageText(), QStringLiteral("third"));
    settle();
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(pageText(), QStringLiteral("fifth"));
}

// An edit in the panel while an older read is under way, or read and not
// yet in place: the older one never undoes it, and the page shows the edit
// with what the files hold once the edit's own reload is in place.
TEST_F(CoreSlowReload, AnEditIsNeverUndoneByAnOlderRead) {
    const QString open = QStringLiteral(R"(, {"title": "Open", "keys": "⌘ O", "text": "Open a document"})");
    for (const bool readDone : {false, true}) {
        SCOPED_TRACE(readDone ? "read, not in place" : "still reading");
        makeHeldCore();
        writePack(QStringLiteral("Save the document"));
        QFile::remove(base + QStringLiteral("/overrides.json"));
        start({{QStringLiteral("mode"), QStringLiteral("strict")}});
        settle();
        const std::optional<ShortcutRow> save = pageRow(0);
        ASSERT_TRUE(save);

        writePack(QStringLiteral("Save the document"), open);
        core->scheduleReload();
        os.time.advance(0.3);
        if (readDone) reads->release();
        core->setShortcut(*save, false);
        EXPECT_TRUE(pageRow(0)->enabled);  // in place once its reload is
        EXPECT_EQ(clickSave(), QStringLiteral("Save the document"));

        settle();
        ASSERT_TRUE(pageRow(1));
        EXPECT_FALSE(pageRow(0)->enabled);
        EXPECT_EQ(pageRow(1)->text, QStringLiteral("Open a document"));
        EXPECT_EQ(clickSave(), QStringLiteral("(no bubble)"));
        // A second edit before the first is in place keeps both.
        core->setShortcut(*pageRow(1), false);
        core->setShortcut(*pageRow(0), true);
        settle();
        EXPECT_TRUE(pageRow(0)->enabled);
        EXPECT_FALSE(pageRow(1)->enabled);
        EXPECT_EQ(clickSave(), QStringLiteral("Save the document"));
    }
}

// Checking an imported pack decodes all of it: that happens on the pack
// queue too, and the new pack reaches the page once its reload is in place.
TEST_F(CoreSlowReload, AnImportIsCheckedAndReadAside) {
    class Chooser final : public FileChooser {
    public:
        explicit Chooser(QString path) : path_(std::move(path)) {}
        std::optional<QString> openPack(const QString&, const QString&) override { return path_; }
        std::optional<QString> savePack(const QString&, const QString&) override { return std::nullopt; }

    private:
        QString path_;
    };
    const QString picked = dir.path() + QStringLiteral("/shared.json");
    {
        QFile out(picked);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(R"({"name": "Shared", "apps": ["com.example.Shared"],
            "rules": [{"title": "Go", "keys": "⌘ G", "text": "Go there"}]})");
    }
    core->setFileChooser(std::make_unique<Chooser>(picked));
    start({{QStringLiteral("mode"), QStringLiteral("strict")}});
    settle();
    const auto shared = [&]() -> std::optional<QString> {
        for (const AppGroup& group : core->state().groups()) {
            if (group.id == QLatin1String("com.example.Shared")) return group.shortcuts.value(0).text;
        }
        return std::nullopt;
    };

    core->importPack();
    os.time.runUntilIdle();
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("/Packs/shared.json")));  // being checked
    EXPECT_EQ(clickSave(), QStringLiteral("Save the document"));

    reads->release();
    os.time.runUntilIdle();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/Packs/shared.json")));
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Imported shared.json"));
    EXPECT_EQ(shared(), std::nullopt);  // being read
    EXPECT_EQ(clickSave(), QStringLiteral("Save the document"));

    settle();
    EXPECT_EQ(shared(), QStringLiteral("Go there"));
    EXPECT_EQ(pageText(), QStringLiteral("Save the document"));
}

// The mode switched while the packs are read is saved to settings.json after
// the read took the file's older mode: the files are read again rather than
// undoing the switch.
TEST_F(CoreSlowReload, AModeSwitchedDuringTheReadIsKept) {
    start();
    settle();
    ASSERT_FALSE(core->state().strict());
    changeAndWait(QStringLiteral("Save everything"));
    reads->release();
    core->setMode(true);
    os.time.runUntilIdle();
    EXPECT_TRUE(core->state().strict());
    EXPECT_EQ(pageText(), QStringLiteral("Save the document"));

    ASSERT_FALSE(reads->held.empty());
    settle();
    EXPECT_TRUE(core->state().strict());
    EXPECT_TRUE(core->settings().isStrict());
    EXPECT_EQ(pageText(), QStringLiteral("Save everything"));
}

}  // namespace
}  // namespace tipwell::testing
