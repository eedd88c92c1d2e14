#pragma once
// The desktop the click benchmarks run on (the harness, the applications
// and the running program beside them) and what one click costs the
// program, read from outside.

#include "DesktopSession.h"
#include "RunningProgram.h"

#include "platform/Platform.h"
#include "platform/linux/LinuxBackend.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Xlib's display; its header's macros (None, Bool, Status…) would spoil the
// Qt headers of whoever includes this one.
struct _XDisplay;

namespace tipwell::clickcost {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);
double percentile(std::vector<double> values, double p);

struct Desktop {
    std::unique_ptr<testing::DesktopSession> session;
    std::unique_ptr<LinuxBackend> backend;
    std::unique_ptr<ScopedPlatform> platform;
    std::unique_ptr<testing::RunningProgram> program;
    QString counterFile;
    QString failure;
    QHash<QString, QList<QPointF>> targets;  // application → click points
    QHash<QString, qint64> pids;
    _XDisplay* dpy = nullptr;
    unsigned long pidAtom = 0;  // an Atom
    int damageEvent = 0;
    std::vector<unsigned long> extraWindows;  // Windows
    bool writerShifted = false;
    // What to do after a click on an application's target (by its index).
    QHash<QString, std::function<void(int)>> afterClick;
};

// The centres of the named elements of a process (any role when `roles` is
// empty), read through this process's own accessibility reader.
QList<QPointF> find(qint64 pid, const QStringList& roles, const QStringList& titles,
                    std::chrono::milliseconds wait = std::chrono::seconds(20));

// The one desktop of the run, started on first use: the test application,
// mousepad and gtk3-widget-factory, then the program.
Desktop& desktop();

// The program's running count of accessibility requests.
std::uint64_t requestsSoFar(const Desktop& d);

struct ClickResult {
    std::optional<double> mapMs, paintMs;
    double cpuMs = 0;
    std::map<QByteArray, double> threadMs;
    std::map<QByteArray, double> threadSwitches;
    double switches = 0;
    std::uint64_t requests = 0;
    std::uint64_t requestsFrom = 0;  // the running count at the press
    double pressedAt = 0;            // CLOCK_MONOTONIC seconds, to line up with `perf record -k monotonic`
};

// One click at `point`: waits for the last bubble to go first.
ClickResult clickAt(Desktop& d, QPointF point, bool* bubbleShown);

// Waits (up to `limit`) until the program's threads have spent under a
// millisecond of CPU in 200 ms, so that work a click left behind is not
// counted to the next one. Returns the CPU spent meanwhile, in ms.
double settle(const Desktop& d, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Under TIPWELL_BENCH_DEBUG, one line per click on stderr: its CPU, requests
// and the threads that spent over half a millisecond.
void printClick(int index, const ClickResult& r);

// The counters of a run of clicks.
void report(benchmark::State& state, const std::vector<ClickResult>& results);

// Whether the desktop and the application came up; its window is brought to
// the front.
bool ready(benchmark::State& state, Desktop& d, const QString& app);

}  // namespace tipwell::clickcost
