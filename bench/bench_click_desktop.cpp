// What one click costs the running program, measured from outside on the
// desktop harness: a private Xvfb screen with openbox, the accessibility bus
// switched on, trayer as the tray and the real `tipwell` (Strict, the
// shortest bubble) beside real applications. Each click goes through XTEST;
// for each the benchmark reads
//   - the CPU time of every thread of the program (/proc/<pid>/task/*)
//     from just before the click to 700 ms after its release, so that work
//     the click leaves behind (focus bookkeeping, menu reads) counts too;
//   - the accessibility requests the program sent over that time (the count
//     it writes to TIPWELL_REQUEST_COUNT_FILE after each round);
//   - the time from the release to the map of the bubble window and to its
//     first paint (the first Damage report on it).
// (CPU time from /proc/<pid>/task/*/schedstat.) Counters: cpu_ms (median), cpu_p90_ms, cpu_max_ms, cpu_max_over_median,
// requests (median), requests_p90, map_ms and map_p90_ms, paint_ms and
// paint_p90_ms (over the clicks that showed a bubble), bubbles, the CPU
// per click of each thread by its name (thread_<name>_ms, mean), and the times
// the program's threads were switched onto a processor per click (switches
// median and switches_p90; switches_<name>, mean, by thread). Among
// windows, first_click_cpu_ms: the uncounted first click's CPU until the
// program is quiet again.
//
// TIPWELL_BENCH_DEBUG prints a line per click: its CPU by thread and the
// monotonic time of its press, to find it in `perf record -k CLOCK_MONOTONIC`.
//
// TIPWELL_BENCH_PROGRAM names another build's tipwell to measure instead of
// this build's (the landed build, for a comparison). Skips when the desktop
// or an application cannot start.

#include "clickcost/ClickDesktop.h"

#include "engine/AX.h"
#include "platform/Platform.h"

#include <QFile>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

// Xlib's macros (None, Bool, Status…) after every Qt header.
#include "XWindowPid.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using namespace clickcost;
using Clock = clickcost::Clock;


// Clicks over a few widgets of one application.
void clicksBeside(benchmark::State& state, const QString& app, int clicks) {
    Desktop& d = desktop();
    if (!ready(state, d, app)) return;
    const QList<QPointF> targets = d.targets.value(app);
    std::vector<ClickResult> results;
    bool bubbleShown = false;
    // The application's window comes to the front on the first click.
    clickAt(d, targets.first(), &bubbleShown);
    if (const auto after = d.afterClick.constFind(app); after != d.afterClick.constEnd()) (*after)(0);
    if (qEnvironmentVariableIsSet("TIPWELL_BENCH_DEBUG")) {
        testing::grabScreen(d.session->display()).save(QStringLiteral("/tmp/clickcost-%1.png").arg(app));
        for (const QPointF& p : targets) fprintf(stderr, "target %s %.0f,%.0f\n", qPrintable(app), p.x(), p.y());
    }
    for (auto _ : state) {
        for (int i = 0; i < clicks; ++i) {
            results.push_back(clickAt(d, targets.at(i % targets.size()), &bubbleShown));
            printClick(i, results.back());
            if (const auto after = d.afterClick.constFind(app); after != d.afterClick.constEnd())
                (*after)(int(i % targets.size()));
        }
    }
    report(state, results);
    if (qEnvironmentVariableIsSet("TIPWELL_BENCH_DEBUG")) {
        testing::grabScreen(d.session->display()).save(QStringLiteral("/tmp/clickcost-%1-end.png").arg(app));
        QFile log(d.program->debugLog());
        if (log.open(QIODevice::ReadOnly)) fprintf(stderr, "%s\n", log.readAll().right(1500).constData());
        fprintf(stderr, "%s\n", qPrintable(d.program->output()));
    }
}

void BM_ClickBesideQtApp(benchmark::State& state) { clicksBeside(state, QStringLiteral("qt"), 30); }
void BM_ClickBesideMousepad(benchmark::State& state) { clicksBeside(state, QStringLiteral("mousepad"), 30); }
void BM_ClickBesideWidgetFactory(benchmark::State& state) { clicksBeside(state, QStringLiteral("gtk"), 30); }
// LibreOffice Writer, started only now: its window fills the screen.
void BM_ClickBesideWriter(benchmark::State& state) {
    Desktop& desk = desktop();
    Desktop* d = &desk;
    if (d->failure.isEmpty() && !d->targets.contains(QStringLiteral("writer"))) {
        QString whyApp;
        // Its GTK 3 face is the one that speaks AT-SPI.
        const QString office = testing::DesktopSession::officeProgram();
        if (!office.isEmpty()) {
            QProcessEnvironment gtk;
            gtk.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
            const QString profile = d->session->prepareOfficeProfile(office);
            if (auto pid = d->session->launchApplicationAlone(
                    office,
                    {profile, QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo")},
                    &whyApp, gtk)) {
                d->pids.insert(QStringLiteral("writer"), *pid);
                // Save last: it opens the Save dialog, which is closed
                // after each click on it.
                QList<QPointF> targets = find(*pid, {}, {QStringLiteral("Bold"), QStringLiteral("Italic"),
                                                         QStringLiteral("Underline")},
                                              90s);
                if (targets.size() == 3) targets += find(*pid, {}, {QStringLiteral("Save")});
                if (targets.size() == 4) d->targets.insert(QStringLiteral("writer"), targets);
                d->afterClick.insert(QStringLiteral("writer"), [d, pid = *pid](int target) {
                    if (target != 3) return;
                    const auto gone = [&] { return !d->session->windowOf(pid, QStringLiteral("Save")); };
                    if (testing::waitUntil([&] { return !gone(); }, 10s, 50ms)) {
                        const KeyCode escape = XKeysymToKeycode(d->dpy, XK_Escape);
                        XTestFakeKeyEvent(d->dpy, escape, True, CurrentTime);
                        XTestFakeKeyEvent(d->dpy, escape, False, CurrentTime);
                        XSync(d->dpy, False);
                        testing::waitUntil(gone, 5s, 50ms);
                    }
                });
            } else {
                fprintf(stderr, "Writer did not start: %s\n", qPrintable(whyApp));
            }
        }
    }
    if (d->pids.contains(QStringLiteral("writer")) && !d->writerShifted) {
        // Writer places its toolbars' items as if its window had no title
        // bar (its window, pane and menu bar are where they show): the
        // clicks go that much lower, to land where the items show.
        d->writerShifted = true;
        const qint64 pid = d->pids.value(QStringLiteral("writer"));
        std::optional<QPointF> frame;
        for (const AXElement& top : AX::children(Platform::current().accessibility->application(qint32(pid)))) {
            if (const auto f = AX::frame(top); f && AX::role(top) == QLatin1String("AXWindow")) frame = f->topLeft();
        }
        const auto client = d->session->windowOf(pid);
        if (frame && client) {
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(d->dpy, Window(client->id), DefaultRootWindow(d->dpy), 0, 0, &x, &y, &child);
            const QPointF shift = QPointF(x, y) - *frame;
            for (QPointF& p : d->targets[QStringLiteral("writer")]) p += shift;
            if (qEnvironmentVariableIsSet("TIPWELL_BENCH_DEBUG"))
                fprintf(stderr, "Writer's items moved by %.0f,%.0f\n", shift.x(), shift.y());
        }
    }
    clicksBeside(state, QStringLiteral("writer"), 30);
}
BENCHMARK(BM_ClickBesideQtApp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ClickBesideMousepad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ClickBesideWidgetFactory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The test application's widgets (Save among them) clicked with N more top-level windows mapped
// on the screen (small override-redirect windows in a corner, stacked above
// everything, covering nothing clicked).
void BM_ClickAmongWindows(benchmark::State& state) {
    Desktop& d = desktop();
    if (!ready(state, d, QStringLiteral("qt"))) return;
    const auto wanted = static_cast<std::size_t>(state.range(0));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window root = DefaultRootWindow(d.dpy);
    while (d.extraWindows.size() < wanted) {
        const Window w = XCreateWindow(d.dpy, root, 0, 990, 4, 4, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect, &attributes);
        XMapWindow(d.dpy, w);
        d.extraWindows.push_back(w);
    }
    while (d.extraWindows.size() > wanted) {
        XDestroyWindow(d.dpy, d.extraWindows.back());
        d.extraWindows.pop_back();
    }
    XSync(d.dpy, False);
    std::this_thread::sleep_for(1s);
    const QList<QPointF> targets = d.targets.value(QStringLiteral("qt"));
    std::vector<ClickResult> results;
    bool bubbleShown = false;
    // The first click after the windows came reads them all; that read
    // outlasts the click's 700 ms and was counted to the next click. It is
    // counted on its own, up to the moment the program is quiet again.
    ClickResult first = clickAt(d, targets.first(), &bubbleShown);
    first.cpuMs += settle(d);
    printClick(-1, first);
    for (auto _ : state) {
        // The same hint twice in a row is held back: Save in turn with the others.
        for (int i = 0; i < 40; ++i) {
            results.push_back(clickAt(d, targets.at(i % targets.size()), &bubbleShown));
            printClick(i, results.back());
        }
    }
    report(state, results);
    state.counters["first_click_cpu_ms"] = first.cpuMs;
    for (Window w : d.extraWindows) XDestroyWindow(d.dpy, w);
    d.extraWindows.clear();
    XSync(d.dpy, False);
}
BENCHMARK(BM_ClickAmongWindows)->Arg(0)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A pack of `rules` rules for the test application; only the last names its
// Save button, so that a rule scan runs through all of them. `variant`
// changes every text, so that a rewrite is a change to reload.
QByteArray largePack(int rules, int variant) {
    QByteArray out = R"({"name": "Large", "apps": ["tipwell-test-app"], "rules": [)";
    out.reserve(qsizetype(rules) * 70 + 100);
    const QByteArray open = variant == 0 ? "Open item " : "Show item ";
    for (int i = 0; i + 1 < rules; ++i) {
        out += R"({"title": "Item )" + QByteArray::number(i) + R"(", "keys": "⌘ )" +
               QByteArray(1, char('A' + i % 26)) + R"(", "text": ")" + open + QByteArray::number(i) + "\"},\n";
    }
    out += R"({"title": "Save", "keys": "⌃ ⇧ F9", "text": "Save it"}]})";
    return out;
}

double residentMB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

bool writeLargePack(Desktop& d, int variant) {
    QDir().mkpath(d.program->store() + QStringLiteral("/Packs"));
    QFile f(d.program->store() + QStringLiteral("/Packs/large.json"));
    return f.open(QIODevice::WriteOnly) && f.write(largePack(100000, variant)) > 0;
}

// The test application's widgets clicked with a pack of 100,000 rules for
// it, whose last rule names Save, then that pack rewritten three times:
// rss_first_MB and rss_third_MB are the resident size 6 s after the first
// load and 8 s after the third reload. (A click's wait during reloads is
// BM_ClickDuringReloadStorm below.)
void BM_ClickWithLargePack(benchmark::State& state) {
    Desktop& d = desktop();
    if (!ready(state, d, QStringLiteral("qt"))) return;
    const qint64 pid = d.program->pid();
    if (!writeLargePack(d, 0)) {
        state.SkipWithError("the pack could not be written");
        return;
    }
    std::this_thread::sleep_for(6s);
    const double rssFirst = residentMB(pid);
    const QList<QPointF> targets = d.targets.value(QStringLiteral("qt"));
    const QPointF save = targets.first();
    std::vector<ClickResult> results;
    bool bubbleShown = false;
    clickAt(d, save, &bubbleShown);
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            results.push_back(clickAt(d, targets.at(i % targets.size()), &bubbleShown));
            printClick(i, results.back());
        }
    }
    report(state, results);
    for (int reload = 1; reload <= 3; ++reload) {
        writeLargePack(d, reload % 2);
        std::this_thread::sleep_for(8s);
    }
    state.counters["rss_first_MB"] = rssFirst;
    state.counters["rss_third_MB"] = residentMB(pid);
    QFile::remove(d.program->store() + QStringLiteral("/Packs/large.json"));
    std::this_thread::sleep_for(3s);
}
BENCHMARK(BM_ClickWithLargePack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Clicks every 60 ms, Save and the toolbar button in turn, while the
// 100,000-rule pack is rewritten every 400 ms five times (each reload
// begins before the one before it is done), and for 3 s after. A click's
// wait is from its release to the next paint of the bubble (its map or a
// Damage report on it); a paint answers every click released before it
// that had none, so a click whose bubble never came counts as waiting for
// the next one. Counters: wait_ms (median), wait_p90_ms, wait_max_ms,
// clicks, paints; rss_before_MB (first load settled) and rss_after_MB
// (8 s after the storm).
void BM_ClickDuringReloadStorm(benchmark::State& state) {
    Desktop& d = desktop();
    if (!ready(state, d, QStringLiteral("qt"))) return;
    const qint64 pid = d.program->pid();
    if (!writeLargePack(d, 0)) {
        state.SkipWithError("the pack could not be written");
        return;
    }
    std::this_thread::sleep_for(6s);
    const QList<QPointF> targets = d.targets.value(QStringLiteral("qt"));
    const QPointF points[] = {targets.at(0), targets.at(1)};
    bool bubbleShown = false;
    clickAt(d, points[0], &bubbleShown);
    // Gone again, so that its next map is seen and its paints followed.
    const Clock::time_point waitStart = Clock::now();
    while (bubbleShown && msSince(waitStart) < 3000) {
        while (XPending(d.dpy)) {
            XEvent e;
            XNextEvent(d.dpy, &e);
            if (e.type == UnmapNotify && testing::windowPid(d.dpy, e.xunmap.window, d.pidAtom) == pid) bubbleShown = false;
        }
        std::this_thread::sleep_for(2ms);
    }
    const double rssBefore = residentMB(pid);
    // Made before and written on a thread of their own: making 100,000
    // rules' text on this thread held up its clicks and its reading of the
    // paints, and that time counted as the program's.
    const QByteArray packs[] = {largePack(100000, 0), largePack(100000, 1)};
    const QString packPath = d.program->store() + QStringLiteral("/Packs/large.json");
    std::thread writer;
    std::vector<double> waits;
    int paints = 0;
    for (auto _ : state) {
        std::vector<Damage> damages;
        std::deque<Clock::time_point> unanswered;
        const Clock::time_point start = Clock::now();
        Clock::time_point nextClick = start, nextWrite = start;
        int writes = 0, clicks = 0;
        const auto painted = [&] {
            ++paints;
            for (const Clock::time_point released : unanswered) waits.push_back(msSince(released));
            unanswered.clear();
        };
        while (writes < 5 || msSince(nextWrite) < 3000 - 400) {
            if (writes < 5 && Clock::now() >= nextWrite) {
                if (writer.joinable()) writer.join();
                writer = std::thread([&packPath, &pack = packs[(writes + 1) % 2]] {
                    QFile f(packPath);
                    if (f.open(QIODevice::WriteOnly)) f.write(pack);
                });
                ++writes;
                nextWrite += 400ms;
            }
            if (Clock::now() >= nextClick) {
                const QPointF p = points[clicks++ % 2];
                XTestFakeMotionEvent(d.dpy, -1, int(p.x()), int(p.y()), CurrentTime);
                XTestFakeButtonEvent(d.dpy, 1, True, CurrentTime);
                XTestFakeButtonEvent(d.dpy, 1, False, CurrentTime);
                XSync(d.dpy, False);
                unanswered.push_back(Clock::now());
                nextClick += 60ms;
            }
            while (XPending(d.dpy)) {
                XEvent e;
                XNextEvent(d.dpy, &e);
                if (e.type == MapNotify && testing::windowPid(d.dpy, e.xmap.window, d.pidAtom) == pid) {
                    damages.push_back(XDamageCreate(d.dpy, e.xmap.window, XDamageReportNonEmpty));
                    XFlush(d.dpy);
                    painted();
                } else if (e.type == d.damageEvent + XDamageNotify) {
                    // Armed again for the next paint.
                    XDamageSubtract(d.dpy, reinterpret_cast<XDamageNotifyEvent*>(&e)->damage, None, None);
                    painted();
                }
            }
            std::this_thread::sleep_for(200us);
        }
        for (const Clock::time_point released : unanswered) waits.push_back(msSince(released));
        if (writer.joinable()) writer.join();
        for (Damage damage : damages) XDamageDestroy(d.dpy, damage);
        XSync(d.dpy, False);
    }
    std::this_thread::sleep_for(8s);
    state.counters["wait_ms"] = percentile(waits, 0.5);
    state.counters["wait_p90_ms"] = percentile(waits, 0.9);
    state.counters["wait_max_ms"] = percentile(waits, 1.0);
    state.counters["clicks"] = double(waits.size());
    state.counters["paints"] = paints;
    state.counters["rss_before_MB"] = rssBefore;
    state.counters["rss_after_MB"] = residentMB(pid);
    QFile::remove(d.program->store() + QStringLiteral("/Packs/large.json"));
    std::this_thread::sleep_for(3s);
}
BENCHMARK(BM_ClickDuringReloadStorm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ClickBesideWriter)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tipwell
