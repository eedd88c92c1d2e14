// Property lists of other tools that name one long text many times over: the
// expanded size is counted from the object table before the library builds
// anything, so each is refused in the time of one walk over its references.

#include "PeakMemory.h"
#include "support/BinaryPlistWriter.h"

#include "engine/PropertyList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using namespace tipwell;
using tipwell::test::BinaryWriter;
using tipwell::test::keysOfNuls;
using tipwell::test::namedOften;

// An array naming one text of `length` bytes `references` times.
QByteArray textNamedOften(int references, qsizetype length) {
    return namedOften(references, [length](BinaryWriter& w) { return w.ascii(QByteArray(length, 'a')); });
}

void parseEach(benchmark::State& state, const QByteArray& bytes, bool accepted) {
    if (bytes.size() > ToolFiles::maxBytes) std::abort();
    // The memory of one parse, measured outside the timing.
    const qint64 peak = bench::peakGrowth([&] {
        if (PropertyList::parse(bytes).has_value() != accepted) std::abort();
    });
    for (auto _ : state) benchmark::DoNotOptimize(PropertyList::parse(bytes));
    state.counters["fileKB"] = double(bytes.size()) / 1024;
    state.counters["peakMB"] = double(peak) / (1024 * 1024);
}

// Once 2.5 GB and 11 s.
void BM_PlistTextNamed50000Times(benchmark::State& state) {
    parseEach(state, textNamedOften(50000, 50 * 1024), false);
}

// Once 2.1 GB inside the key check.
void BM_PlistKeysOfNuls(benchmark::State& state) { parseEach(state, keysOfNuls(11600, 22600), false); }

// Once std::bad_alloc.
void BM_PlistMillionKeysOfNuls(benchmark::State& state) { parseEach(state, keysOfNuls(1000000, 4 << 20), false); }

// Within the limits: 40,000 entries whose keys are one text of 100 NULs,
// looked at once.
void BM_PlistSharedNulKeyWithinLimits(benchmark::State& state) { parseEach(state, keysOfNuls(40000, 100), true); }

// The most text the limit lets the library build: 1 MiB named 7 times.
void BM_PlistLargestAccepted(benchmark::State& state) { parseEach(state, textNamedOften(7, 1 << 20), true); }

}  // namespace

BENCHMARK(BM_PlistTextNamed50000Times)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistKeysOfNuls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistMillionKeysOfNuls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistSharedNulKeyWithinLimits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistLargestAccepted)->Unit(benchmark::kMillisecond);
