// A reload that takes long to read the packs: clicks meanwhile are answered
// with the packs in place, the new ones take their place once read, and a
// later reload wins over one still being read. The pack queue is held in the
// test's hand, so "slow" is whatever the test makes it.

#include "CoreFixture.h"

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

const QString editorApp = QStringLiteral("com.example.Editor");

class CoreSlowReload : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        auto queue = std::make_unique<HeldQueue>();
        reads = queue.get();
        packQueue = std::move(queue);
        makeCore();

        FakeApp editor = os.app(100, editorApp, QStringLiteral("Editor"));
        FakeElement window = editor.window(QStringLiteral("Doc"), {100, 100, 800, 600});
        window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
        QDir().mkpath(base + QStringLiteral("/Packs"));
        writePack(QStringLiteral("Save the document"));
    }

    void writePack(const QString& text) {
        QFile out(base + QStringLiteral("/Packs/editor.json"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral(R"({"name": "Editor", "apps": ["%1"],
            "rules": [{"title": "Save", "keys": "⌘ S", "text": "%2"}]})")
                      .arg(editorApp, text)
                      .toUtf8());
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
        for (const AppGroup& group : core->state().groups()) {
            if (group.id == editorApp && !group.shortcuts.isEmpty()) return group.shortcuts.first().text;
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

TEST_F(CoreSlowReload, AClickDuringTheReadIsAnsweredWithThePacksInPlace) {
    start({{QStringLiteral("mode"), QStringLiteral("strict")}});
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

TEST_F(CoreSlowReload, ALaterReloadWinsOverOneStillBeingRead) {
    start();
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

    // Read but not yet in place when an edit in the panel reloads at once:
    // what was read before the edit is thrown away.
    changeAndWait(QStringLiteral("fourth"));
    reads->release();
    writePack(QStringLiteral("fifth"));
    core->reloadRules();
    ASSERT_EQ(pageText(), QStringLiteral("fifth"));
    os.time.runUntilIdle();
    EXPECT_EQ(pageText(), QStringLiteral("fifth"));
}

// The mode switched while the packs are read is saved to settings.json after
// the read took the file's older mode: the files are read again rather than
// undoing the switch.
TEST_F(CoreSlowReload, AModeSwitchedDuringTheReadIsKept) {
    start();
    ASSERT_FALSE(core->state().strict());
    changeAndWait(QStringLiteral("Save everything"));
    reads->release();
    core->setMode(true);
    os.time.runUntilIdle();
    EXPECT_TRUE(core->state().strict());
    EXPECT_EQ(pageText(), QStringLiteral("Save the document"));

    ASSERT_EQ(reads->held.size(), 1u);
    reads->release();
    os.time.runUntilIdle();
    EXPECT_TRUE(core->state().strict());
    EXPECT_TRUE(core->settings().isStrict());
    EXPECT_EQ(pageText(), QStringLiteral("Save everything"));
}

}  // namespace
}  // namespace tipwell::testing
