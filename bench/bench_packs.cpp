// Loading the packs: one reload of a packs folder that holds one large pack
// (settings, pack files and overrides read, pack-page rows built, the engine
// and the tap given the rules), on the fake platform. The time per 10,000
// rules must stay the same as the pack grows.

#include "PeakMemory.h"

#include "app/Core.h"
#include "app/HintPresenter.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace tipwell;

class QuietPresenter final : public HintPresenter {
public:
    void show(const Hint&, QPointF, double) override {}
    void hide() override {}
};

// A pack of `rules` rules for one application, about 65 bytes a rule: every
// tenth rule is another element with the keys and text of the one before, so
// that the pack page merges it into that line.
QByteArray packOf(int rules) {
    QByteArray out = R"({"name": "Large", "apps": ["com.example.Large"], "rules": [)";
    out.reserve(qsizetype(rules) * 70 + 100);
    for (int i = 0; i < rules; ++i) {
        const int line = i % 10 == 9 ? i - 1 : i;
        if (i > 0) out += ",\n";
        out += R"({"title": "Item )" + QByteArray::number(i) + R"(", "keys": "⌘ )" +
               QByteArray(1, char('A' + line % 26)) + R"(", "text": "Open item )" + QByteArray::number(line) + "\"}";
    }
    out += "]}";
    return out;
}

struct Desk {
    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    std::unique_ptr<Core> core;
    qint64 fileBytes = 0;

    explicit Desk(int rules) {
        const QString base = dir.path() + QStringLiteral("/Tipwell");
        QDir().mkpath(base + QStringLiteral("/Packs"));
        QFile pack(base + QStringLiteral("/Packs/large.json"));
        const QByteArray bytes = packOf(rules);
        if (bytes.size() > Store::maxFileBytes || !pack.open(QIODevice::WriteOnly)) std::abort();
        pack.write(bytes);
        pack.close();
        fileBytes = bytes.size();
        QFile settings(base + QStringLiteral("/settings.json"));
        if (!settings.open(QIODevice::WriteOnly)) std::abort();
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("onboarded"), true}}).toJson());
        settings.close();

        Core::Parts parts;
        parts.storeBase = base;
        parts.bubble = std::make_unique<QuietPresenter>();
        core = std::make_unique<Core>(std::move(parts));
        core->start({});
        os.time.runUntilIdle();
    }
};

void BM_ReloadPacks(benchmark::State& state) {
    const int rules = int(state.range(0));
    Desk desk(rules);
    const auto reload = [&] {
        desk.core->reloadRules();
        // The engine's queue takes the new packs.
        desk.os.time.runUntilIdle();
    };
    // The memory of one reload, measured outside the timing.
    const qint64 peak = bench::peakGrowth(reload);
    for (auto _ : state) reload();
    state.counters["fileMB"] = double(desk.fileBytes) / (1024 * 1024);
    state.counters["peakMB"] = double(peak) / (1024 * 1024);
    // Seconds of CPU per 10,000 rules.
    state.counters["per10k"] =
        benchmark::Counter(rules / 10000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ReloadPacks)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
