// Finding a shortcut written in text that other programs or pack files
// supply: a run of modifier words without a key must cost time in
// proportion to its length.

#include "model/ShortcutText.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tipwell;

void BM_FindInModifierRun(benchmark::State& state) {
    const QString text = QStringLiteral("cmd+").repeated(state.range(0) / 4);
    for (auto _ : state) benchmark::DoNotOptimize(ShortcutText::find(text));
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_FindInModifierRun)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();
