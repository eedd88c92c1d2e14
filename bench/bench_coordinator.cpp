// One click from the mouse release to the bubble: the event tap's callback,
// the engine's reading and evaluation, the coordinator's decision and the
// bubble presenter (one that records), on the fake platform with warm caches.

#include "app/Core.h"
#include "engine/EventTap.h"
#include "hint/HintPresenter.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace tipwell;

class CountingPresenter final : public HintPresenter {
public:
    void show(const Hint&, QPointF, double) override { ++shown; }
    void hide() override {}
    long shown = 0;
};

// A running editor with a toolbar "Save" button and a pack rule for it.
struct Desk {
    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    CountingPresenter* bubble = nullptr;
    std::unique_ptr<Core> core;

    explicit Desk(const char* mode) {
        fake::FakeApp editor = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        fake::FakeElement window = editor.window(QStringLiteral("Doc"), {100, 100, 800, 600});
        window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
        const QString base = dir.path() + QStringLiteral("/Tipwell");
        QDir().mkpath(base + QStringLiteral("/Packs"));
        QFile pack(base + QStringLiteral("/Packs/editor.json"));
        if (!pack.open(QIODevice::WriteOnly)) std::abort();
        pack.write(R"({"name": "Editor", "apps": ["com.example.Editor"],
                       "rules": [{"title": "Save", "keys": "⌘ S", "text": "Save the document"}]})");
        pack.close();
        QFile settings(base + QStringLiteral("/settings.json"));
        if (!settings.open(QIODevice::WriteOnly)) std::abort();
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("onboarded"), true},
                                                 {QStringLiteral("mode"), QString::fromLatin1(mode)}})
                           .toJson());
        settings.close();

        auto presenter = std::make_unique<CountingPresenter>();
        bubble = presenter.get();
        Core::Parts parts;
        parts.storeBase = base;
        parts.bubble = std::move(presenter);
        core = std::make_unique<Core>(std::move(parts));
        core->start({});
        os.time.runUntilIdle();
    }

    void click() {
        os.tap.deliver(fake::FakePlatform::mouse(EventType::leftMouseDown, {120, 140}));
        os.tap.deliver(fake::FakePlatform::mouse(EventType::leftMouseUp, {120, 140}));
        // The engine's queue and the main thread; a little time passes, so
        // the debounced saves come due now and then as they would.
        os.time.advance(0.01);
    }
};

// Strict mode: every click is shown, counted and saved later.
void BM_ClickToBubbleShown(benchmark::State& state) {
    Desk desk("strict");
    desk.click();
    for (auto _ : state) desk.click();
    if (desk.bubble->shown < static_cast<long>(state.iterations())) state.SkipWithError("a click was not shown");
}
BENCHMARK(BM_ClickToBubbleShown)->Unit(benchmark::kMicrosecond);

// Relaxed mode: after the first showing the hint is held back (cooldown).
void BM_ClickToBubbleCooldown(benchmark::State& state) {
    Desk desk("relaxed");
    desk.click();
    desk.click();
    for (auto _ : state) desk.click();
}
BENCHMARK(BM_ClickToBubbleCooldown)->Unit(benchmark::kMicrosecond);

}  // namespace
