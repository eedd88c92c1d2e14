// Loading the packs: one reload of a packs folder that holds one large pack
// (settings, pack files and overrides read, pack-page rows built, the engine
// and the tap given the rules), on the fake platform. The time per 10,000
// rules must stay the same as the pack grows. And clicks while such a reload
// is read on a real thread: how long each waits for its answer.

#include "PeakMemory.h"

#include "app/AppState.h"
#include "app/Core.h"
#include "hint/HintPresenter.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "platform/fake/FakePlatform.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace tipwell;

class QuietPresenter final : public HintPresenter {
public:
    void show(const Hint&, QPointF, double) override { ++shown; }
    void hide() override {}
    long shown = 0;
};

// A pack of `rules` rules for one application, about 65 bytes a rule: every
// tenth rule is another element with the keys and text of the one before, so
// that the pack page merges it into that line. Two variants differ in every
// text, so that each reload reads a changed file.
QByteArray packOf(int rules, int variant) {
    QByteArray out = R"({"name": "Large", "apps": ["com.example.Large"], "rules": [)";
    out.reserve(qsizetype(rules) * 70 + 100);
    const QByteArray open = variant == 0 ? "Open item " : "Show item ";
    for (int i = 0; i < rules; ++i) {
        const int line = i % 10 == 9 ? i - 1 : i;
        if (i > 0) out += ",\n";
        out += R"({"title": "Item )" + QByteArray::number(i) + R"(", "keys": "⌘ )" +
               QByteArray(1, char('A' + line % 26)) + R"(", "text": ")" + open + QByteArray::number(line) + "\"}";
    }
    out += "]}";
    return out;
}

struct Desk {
    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    QString packPath;
    std::unique_ptr<Core> core;
    QuietPresenter* bubble = nullptr;
    qint64 fileBytes = 0;
    int rules = 0;
    int variant = 0;
    long swaps = 0;  // pack pages replaced

    // With a pack queue given, the packs are read on it (a real thread);
    // otherwise on the fake platform's queue, in virtual time.
    explicit Desk(int rules, std::unique_ptr<SerialQueue> packQueue = nullptr) : rules(rules) {
        Core::prepareHeap();
        // The application of the pack, with a button that a rule of it names.
        fake::FakeApp large = os.app(100, QStringLiteral("com.example.Large"), QStringLiteral("Large"));
        large.window(QStringLiteral("Doc"), {100, 100, 800, 600})
            .toolbar(QRectF(100, 128, 800, 40))
            .button(QStringLiteral("Item 5"), QRectF(110, 133, 60, 30));
        os.workspace.activate(100);

        const QString base = dir.path() + QStringLiteral("/Tipwell");
        QDir().mkpath(base + QStringLiteral("/Packs"));
        packPath = base + QStringLiteral("/Packs/large.json");
        writePack();
        QFile settings(base + QStringLiteral("/settings.json"));
        if (!settings.open(QIODevice::WriteOnly)) std::abort();
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("onboarded"), true},
                                                 {QStringLiteral("mode"), QStringLiteral("strict")}})
                           .toJson());
        settings.close();

        auto presenter = std::make_unique<QuietPresenter>();
        bubble = presenter.get();
        Core::Parts parts;
        parts.storeBase = base;
        parts.bubble = std::move(presenter);
        if (packQueue) {
            // Real threads to read on, too, as the program has.
            parts.packReaders = {makeThreadQueue(QStringLiteral("Tipwell.packs.read.1"), QualityOfService::utility),
                                 makeThreadQueue(QStringLiteral("Tipwell.packs.read.2"), QualityOfService::utility)};
        }
        parts.packQueue = std::move(packQueue);
        core = std::make_unique<Core>(std::move(parts));
        QObject::connect(&core->state(), &AppState::groupsChanged, [this] { ++swaps; });
        const long before = swaps;
        core->start({});
        waitForSwap(before);
    }

    // The other variant of the pack, so that the next reload reads a change.
    void writePack() {
        QFile pack(packPath);
        const QByteArray bytes = packOf(rules, variant);
        variant = 1 - variant;
        if (bytes.size() > Store::maxFileBytes || !pack.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        pack.write(bytes);
        pack.close();
        fileBytes = bytes.size();
    }

    void waitForSwap(long before) {
        for (;;) {
            os.time.runUntilIdle();
            if (swaps > before) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // A click on "Item 5" until its bubble is shown, on the main thread (the
    // fake one: this thread), in milliseconds of real time.
    double click() {
        const long before = bubble->shown;
        const auto start = std::chrono::steady_clock::now();
        os.tap.deliver(fake::FakePlatform::mouse(EventType::leftMouseDown, {120, 140}));
        os.tap.deliver(fake::FakePlatform::mouse(EventType::leftMouseUp, {120, 140}));
        while (bubble->shown == before) os.time.runUntilIdle();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The bubble's time, so that the next click is a new one.
        os.time.advance(1);
        return ms;
    }
};

void BM_ReloadPacks(benchmark::State& state) {
    const int rules = int(state.range(0));
    Desk desk(rules);
    const auto reload = [&] {
        desk.core->reloadRules();
        // The pack queue reads, the main thread puts in place, the engine's
        // queue takes the new packs.
        desk.os.time.runUntilIdle();
    };
    // The memory of one reload, measured outside the timing.
    desk.writePack();
    const qint64 peak = bench::peakGrowth(reload);
    for (auto _ : state) {
        state.PauseTiming();
        desk.writePack();
        state.ResumeTiming();
        reload();
    }
    state.counters["fileMB"] = double(desk.fileBytes) / (1024 * 1024);
    state.counters["peakMB"] = double(peak) / (1024 * 1024);
    // Seconds of CPU per 10,000 rules.
    state.counters["per10k"] =
        benchmark::Counter(rules / 10000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Clicks while a changed pack is read on the pack queue's thread: one every
// 5 ms from the reload's start until its result is in place, and one after.
// The time of an iteration is the slowest click's wait for its bubble.
void BM_ClickDuringReload(benchmark::State& state) {
    const int rules = int(state.range(0));
    Desk desk(rules, makeThreadQueue(QStringLiteral("Tipwell.packs"), QualityOfService::utility));
    std::vector<double> all;
    double reloadMs = 0;
    for (auto _ : state) {
        desk.writePack();
        const long before = desk.swaps;
        const auto start = std::chrono::steady_clock::now();
        desk.core->reloadRules();
        double slowest = 0;
        bool last = false;
        while (!last) {
            last = desk.swaps > before;
            const double ms = desk.click();
            all.push_back(ms);
            slowest = std::max(slowest, ms);
            if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            desk.os.time.runUntilIdle();
        }
        reloadMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(slowest / 1000.0);
    }
    std::sort(all.begin(), all.end());
    state.counters["clicks"] = double(all.size());
    state.counters["medianMs"] = all.empty() ? 0.0 : all[all.size() / 2];
    state.counters["maxMs"] = all.empty() ? 0.0 : all.back();
    state.counters["reloadMs"] = reloadMs / double(state.iterations());
}

// The resident size after the first load of a pack and after three reloads
// of it, read on the pack queue's own thread as the program does; nothing
// is given back by hand. A click (timed) follows each reload, so that the
// engine has put its old packs down.
void BM_ResidentAfterReloads(benchmark::State& state) {
    const int rules = int(state.range(0));
    std::unique_ptr<Desk> desk;
    double first = 0, third = 0, clickMs = 0;
    for (auto _ : state) {
        desk = std::make_unique<Desk>(rules, makeThreadQueue(QStringLiteral("Tipwell.packs"), QualityOfService::utility));
        auto settle = [&] {
            clickMs = std::max(clickMs, desk->click());
            // The pack queue lets the old packs go after the swap.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            desk->os.time.runUntilIdle();
        };
        settle();
        first = double(bench::statusBytes("VmRSS"));
        for (int reload = 0; reload < 3; ++reload) {
            desk->writePack();
            const long before = desk->swaps;
            desk->core->reloadRules();
            desk->waitForSwap(before);
            settle();
        }
        third = double(bench::statusBytes("VmRSS"));
    }
    state.counters["firstMB"] = first / (1024 * 1024);
    state.counters["thirdMB"] = third / (1024 * 1024);
    state.counters["growth"] = first > 0 ? third / first : 0;
    state.counters["slowestClickMs"] = clickMs;
}

}  // namespace

BENCHMARK(BM_ResidentAfterReloads)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadPacks)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickDuringReload)->Arg(100000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
