// The readers of what a user may put on disk, at their caps: the desktop-file
// index over folders filled to every bound, one desktop entry of the largest
// size read, the cancel-word reader over a catalogue of the largest size,
// the everyday list at its bound, a rule's keys past theirs, and the
// counters' file with a hint text of megabytes. Each reports its time and
// the memory it held at its peak ("peak_bytes").

#include "model/HintKeys.h"
#include "PeakMemory.h"

#include "model/DesktopEntry.h"
#include "model/Log.h"
#include "model/Rule.h"
#include "model/Settings.h"
#include "platform/linux/CancelWords.h"
#include "platform/linux/DesktopFileIndex.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>

#include <chrono>
#include <memory>
#include <utility>

#include <sys/resource.h>

namespace {

using namespace tipwell;

void quiet() {
    static const bool once = [] {
        setLogSink([](const QString&) {});
        return true;
    }();
    (void)once;
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A desktop entry of about `size` bytes: its keys, then translations.
QByteArray entry(int i, qsizetype size) {
    QByteArray text = "[Desktop Entry]\nType=Application\nName=App " + QByteArray::number(i) +
                      "\nExec=app-" + QByteArray::number(i) + " %U\n";
    while (text.size() < size - 120) text += "Comment[xx]=" + QByteArray(100, 'c') + '\n';
    return text + "StartupWMClass=App" + QByteArray::number(i) + '\n';
}

// One applications folder filled past every bound: more folders than are
// read, desktop files filling the byte budget, one entry of the largest
// size; and a second folder that holds the system's few entries.
struct FullFolders {
    QTemporaryDir dir;
    QStringList folders;
    FullFolders() {
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString sys = dir.filePath(QStringLiteral("sys"));
        folders = {home, sys};
        for (int i = 0; i < DesktopFileIndex::maxFolders + 200; ++i) {
            QDir().mkpath(home + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')));
        }
        const qsizetype each = DesktopFileIndex::maxTotalBytes / DesktopFileIndex::maxFiles + 1;
        for (int i = 0; i < DesktopFileIndex::maxFiles; ++i) {
            write(home + QStringLiteral("/app%1.desktop").arg(i), entry(i, each));
        }
        write(home + QStringLiteral("/big.desktop"), entry(-1, DesktopFileIndex::maxFileBytes));
        for (int i = 0; i < 300; ++i) write(sys + QStringLiteral("/sys%1.desktop").arg(i), entry(i, 3000));
    }
};

// The process's CPU time so far, in the program and in the kernel.
std::pair<double, double> processCpuMs() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return {ms(use.ru_utime), ms(use.ru_stime)};
}

FullFolders& fullFolders() {
    static FullFolders folders;
    return folders;
}

// The first read of folders filled to every bound, on the index's thread,
// waited for in full.
void BM_DesktopIndexFirstReadAtCaps(benchmark::State& state) {
    quiet();
    FullFolders& full = fullFolders();
    qint64 peak = 0;
    double user = 0, system = 0;
    for (auto _ : state) {
        const auto [user0, system0] = processCpuMs();
        peak = std::max(peak, bench::peakGrowth([&] {
            DesktopFileIndex index(full.folders, std::chrono::seconds(3), QStringLiteral("en"), std::chrono::minutes(1));
            benchmark::DoNotOptimize(index.byId(QStringLiteral("big")));
        }));
        const auto [user1, system1] = processCpuMs();
        user += user1 - user0;
        system += system1 - system0;
    }
    state.counters["peak_bytes"] = double(peak);
    // Every thread's: the read runs on the index's own. The kernel's share
    // is the files' opening and reading.
    state.counters["process_cpu_ms"] = (user + system) / double(state.iterations());
    state.counters["kernel_ms"] = system / double(state.iterations());
}

// A recheck of the same folders when nothing changed: their times only.
void BM_DesktopIndexRecheckUnchanged(benchmark::State& state) {
    quiet();
    DesktopFileIndex index(fullFolders().folders, std::chrono::milliseconds(0), QStringLiteral("en"),
                           std::chrono::minutes(1));
    index.byId(QStringLiteral("big"));
    for (auto _ : state) benchmark::DoNotOptimize(index.byId(QStringLiteral("big")));
    state.counters["reads"] = double(index.scanCount());
}

// What the first question costs its caller (the main thread, at worst)
// while the first read of folders at their caps runs: the wait it is
// allowed, never the read.
void BM_DesktopIndexFirstQuestionWhileReading(benchmark::State& state) {
    quiet();
    FullFolders& full = fullFolders();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto index = std::make_unique<DesktopFileIndex>(full.folders, std::chrono::seconds(3), QStringLiteral("en"));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(index->byId(QStringLiteral("big")));
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = longest;
}

// One desktop entry of the largest size read, gone through once.
void BM_DesktopEntryAtCap(benchmark::State& state) {
    const QByteArray text = entry(1, DesktopFileIndex::maxFileBytes);
    const QList<DesktopEntry::Wanted> wanted = {{QStringLiteral("Type")},
                                                {QStringLiteral("Hidden")},
                                                {QStringLiteral("Name"), true},
                                                {QStringLiteral("StartupWMClass")},
                                                {QStringLiteral("Exec")}};
    for (auto _ : state) benchmark::DoNotOptimize(DesktopEntry::values(text, wanted, QStringLiteral("de_DE")));
    state.SetBytesProcessed(state.iterations() * text.size());
}

// A gettext catalogue of the largest size read: every entry is the wanted
// id with a long translation, or (range 1) every entry another id.
QByteArray catalogue(qsizetype size, bool wanted) {
    const QByteArray original = wanted ? QByteArray("_Cancel") : QByteArray("Other");
    const QByteArray translation(200, 'x');
    const quint32 count = quint32((size - 28 - original.size() - translation.size() - 2) / 16);
    QByteArray out;
    auto put = [&](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        out.append(bytes, 4);
    };
    const quint32 originals = 28, translations = originals + 8 * count, strings = translations + 8 * count;
    for (quint32 v : {0x950412deu, 0u, count, originals, translations, 0u, 0u}) put(v);
    for (quint32 i = 0; i < count; ++i) {
        put(quint32(original.size()));
        put(strings);
    }
    for (quint32 i = 0; i < count; ++i) {
        put(quint32(translation.size()));
        put(strings + quint32(original.size()) + 1);
    }
    return out + original + '\0' + translation + '\0';
}

void BM_CancelWordsCatalogueAtCap(benchmark::State& state) {
    quiet();
    QTemporaryDir locale;
    write(locale.filePath(QStringLiteral("de/LC_MESSAGES/gtk30.mo")), catalogue(2 * 1024 * 1024 - 1, state.range(0) == 0));
    const CancelWords::Sources sources{locale.path(), locale.filePath(QStringLiteral("no-qt"))};
    qint64 peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, bench::peakGrowth([&] {
            benchmark::DoNotOptimize(CancelWords::forLanguages({QStringLiteral("de")}, sources));
        }));
    }
    state.counters["peak_bytes"] = double(peak);
}

// Whether a hint waits for repeats, with the everyday list at its bound.
void BM_AlwaysWorthItAtCap(benchmark::State& state) {
    Settings settings;
    settings.alwaysWorthIt.clear();
    for (int i = 0; i < Store::maxAlwaysWorthIt; ++i) {
        settings.alwaysWorthIt.append(QStringLiteral("⌃⌥%1").arg(QChar(u'A' + i % 26)) + QString::number(i % 10));
    }
    Hint hint;
    hint.key = QStringLiteral("menu|Save");
    hint.shortcut = Shortcut::parse(QStringLiteral("⌃ S"));
    for (auto _ : state) benchmark::DoNotOptimize(settings.repeatsNeeded(hint));
}

// settings.json as large as it is read, nearly all of it an everyday list
// no user writes (refused); range 1: 800,000 entries, past the size read.
void BM_SettingsWithAnEverydayListNoUserWrites(benchmark::State& state) {
    quiet();
    QTemporaryDir dir;
    QJsonArray list;
    const int entries = state.range(0) == 0 ? 36'000 : 800'000;
    for (int i = 0; i < entries; ++i) list.append(QStringLiteral("⌃A"));
    QJsonObject object{{QStringLiteral("alwaysWorthIt"), list}};
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    write(dir.filePath(QStringLiteral("Tipwell/settings.json")), bytes);
    Store store(dir.filePath(QStringLiteral("Tipwell")));
    for (auto _ : state) benchmark::DoNotOptimize(store.readSettings());
    state.counters["file_bytes"] = double(bytes.size());
}

// A pack rule whose keys hold 5,000 modifiers: refused.
void BM_RuleKeysPastTheirBound(benchmark::State& state) {
    const QJsonObject rule{{QStringLiteral("keys"), QStringLiteral("⌃").repeated(5000) + u'S'},
                           {QStringLiteral("text"), QStringLiteral("Save")}};
    for (auto _ : state) benchmark::DoNotOptimize(Rule::fromJson(rule));
}

// The counters' file after a hint with a text of 4.5 MB: written and read
// back (its key bounded).
void BM_CountersWithAHintTextOfMegabytes(benchmark::State& state) {
    quiet();
    QTemporaryDir dir;
    Store store(dir.filePath(QStringLiteral("Tipwell")));
    Stats stats;
    const QString key = HintKeys::bounded(QStringLiteral("rule|Editor|⌘ S|") + QString(4'500'000, u'x'));
    stats.shown.insert(key, 1);
    stats.shortcuts.insert(key, *Shortcut::parse(QStringLiteral("⌘ S")));
    stats.clicks.insert(key, {{QStringLiteral("2026-03-04"), 1}});
    store.loadStats();
    for (auto _ : state) {
        store.save(stats);
        benchmark::DoNotOptimize(store.loadStats());
    }
    state.counters["file_bytes"] = double(QFileInfo(store.statsURL()).size());
}

}  // namespace

BENCHMARK(BM_DesktopIndexFirstReadAtCaps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DesktopIndexRecheckUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopIndexFirstQuestionWhileReading)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DesktopEntryAtCap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelWordsCatalogueAtCap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlwaysWorthItAtCap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsWithAnEverydayListNoUserWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RuleKeysPastTheirBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountersWithAHintTextOfMegabytes)->Unit(benchmark::kMillisecond);
