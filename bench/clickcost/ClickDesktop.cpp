// The click benchmarks' desktop and the cost of one click, read from outside.
#include "clickcost/ClickDesktop.h"

#include "FrontWindow.h"

#include "engine/AX.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <thread>

#include <time.h>

// Xlib's macros (None, Bool, Status…) after every Qt header.
#include "XWindowPid.h"

#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>

namespace tipwell::clickcost {

using namespace std::chrono_literals;

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_click_desktop";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// CPU seconds of each thread of a process, by thread id, with its name, and
// how many times each was switched onto a processor.
struct ThreadTimes {
    std::map<long, std::pair<QByteArray, double>> byThread;
    std::map<long, double> runs;
};

// Nanoseconds on a CPU from schedstat: clock ticks (stat's utime and stime)
// are 10 ms, coarser than a click.
ThreadTimes threadTimes(qint64 pid) {
    ThreadTimes times;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(base + u'/' + tid + QStringLiteral("/comm"));
        QFile schedstat(base + u'/' + tid + QStringLiteral("/schedstat"));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = schedstat.readAll().split(' ');
        times.byThread[tid.toLong()] = {comm.readAll().trimmed(), fields.value(0).toDouble() / 1e9};
        times.runs[tid.toLong()] = fields.value(2).toDouble();
    }
    return times;
}

}  // namespace

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(std::clamp(p * double(values.size()) - 1e-9, 0.0, double(values.size() - 1)));
    return values[i];
}

QList<QPointF> find(qint64 pid, const QStringList& roles, const QStringList& titles,
                    std::chrono::milliseconds wait) {
    QList<QPointF> found;
    testing::waitUntil(
        [&] {
            found.clear();
            QStringList left = titles;
            std::deque<std::pair<AXElement, int>> queue{{Platform::current().accessibility->application(qint32(pid)), 0}};
            for (int visited = 0; !queue.empty() && visited < 6000; ++visited) {
                auto [e, depth] = queue.front();
                queue.pop_front();
                const QString title = AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed();
                if ((roles.isEmpty() || roles.contains(AX::role(e))) && left.contains(title)) {
                    const auto f = AX::frame(e);
                    if (f && f->width() > 0 && f->height() > 0 && f->x() >= 0 && f->y() >= 0) {
                        found.append(f->center());
                        left.removeOne(title);
                    }
                }
                if (depth < 30) {
                    for (const AXElement& c : AX::children(e)) queue.emplace_back(c, depth + 1);
                }
            }
            return left.isEmpty();
        },
        wait, 300ms);
    return found;
}

Desktop& desktop() {
    static Desktop* d = [] {
        application();
        auto* d = new Desktop();
        const testing::DesktopOptions options = testing::DesktopOptions::forApplications();
        QString why;
        bool noXServer = false;
        d->session = testing::DesktopSession::start(&why, &noXServer, options);
        // The desktop lives until the run exits, and the accessibility bus's
        // daemon, started by its launcher, would outlive it.
        std::atexit([] {
            if (desktop().session) desktop().session->stopAccessibilityBus();
        });
        if (!d->session) {
            d->failure = why;
            return d;
        }
        d->session->showMousepadToolbar();
        d->backend = LinuxBackend::start(d->session->display());
        if (!d->backend) {
            d->failure = QStringLiteral("the backend did not connect");
            return d;
        }
        d->platform = std::make_unique<ScopedPlatform>(d->backend->platform());

        QString whyApp;
        if (auto app = d->session->launchTestApp(&whyApp)) {
            d->pids.insert(QStringLiteral("qt"), app->pid);
            d->targets.insert(QStringLiteral("qt"), {QPointF(app->save.center()), QPointF(app->toolbarButton.center()),
                                                     QPointF(app->widgets.value(QStringLiteral("wrap")).center()),
                                                     QPointF(app->name.center())});
        }
        if (auto pid = d->session->launchApplication(QStringLiteral("mousepad"), {}, &whyApp)) {
            d->pids.insert(QStringLiteral("mousepad"), *pid);
            d->targets.insert(QStringLiteral("mousepad"),
                              find(*pid, {QStringLiteral("AXButton")},
                                   {QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("Cut"),
                                    QStringLiteral("Copy")}));
        }
        if (auto pid = d->session->launchApplication(QStringLiteral("gtk3-widget-factory"), {}, &whyApp)) {
            d->pids.insert(QStringLiteral("gtk"), *pid);
            // Check and radio buttons deep in its tree that no rule answers.
            d->targets.insert(QStringLiteral("gtk"),
                              find(*pid, {QStringLiteral("AXCheckBox"), QStringLiteral("AXRadioButton")},
                                   {QStringLiteral("checkbutton"), QStringLiteral("togglebutton"),
                                    QStringLiteral("radiobutton")}));
        }
        testing::RunningProgram::Options run;
        run.settings = testing::RunningProgram::Options::walkthroughDone(
            {{QStringLiteral("mode"), QStringLiteral("strict")},
             {QStringLiteral("bubbleSeconds"), 0.5},
             {QStringLiteral("debugLog"), qEnvironmentVariableIsSet("TIPWELL_BENCH_DEBUG")}});
        run.program = qEnvironmentVariable("TIPWELL_BENCH_PROGRAM");
        d->counterFile = d->session->configFolder() + QStringLiteral("/requests");
        run.environment.insert(QStringLiteral("TIPWELL_REQUEST_COUNT_FILE"), d->counterFile);
        // Every request, numbered as the count, to see where a click's go.
        if (qEnvironmentVariableIsSet("TIPWELL_BENCH_DEBUG"))
            run.environment.insert(QStringLiteral("TIPWELL_REQUEST_LOG_FILE"), QStringLiteral("/tmp/clickcost-requests.log"));
        d->program = testing::RunningProgram::start(*d->session, run, &why);
        if (!d->program) {
            d->failure = why;
            return d;
        }
        d->dpy = XOpenDisplay(d->session->display().constData());
        if (!d->dpy) {
            d->failure = QStringLiteral("no X connection");
            return d;
        }
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        d->pidAtom = XInternAtom(d->dpy, "_NET_WM_PID", False);
        int damageError = 0;
        if (!XDamageQueryExtension(d->dpy, &d->damageEvent, &damageError)) {
            d->failure = QStringLiteral("no Damage extension");
            return d;
        }
        XSelectInput(d->dpy, DefaultRootWindow(d->dpy), SubstructureNotifyMask);
        // The tap and the readers come up a moment after the tray icon, and
        // for its first 20 seconds the icon reads the tray twice a second
        // (while the tray embeds and draws it): start-up work, not a click's.
        std::this_thread::sleep_for(21s);
        return d;
    }();
    return *d;
}

std::uint64_t requestsSoFar(const Desktop& d) {
    QFile f(d.counterFile);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toULongLong();
}

ClickResult clickAt(Desktop& d, QPointF point, bool* bubbleShown) {
    const qint64 pid = d.program->pid();
    // The last bubble goes first, so that this one is mapped anew.
    const Clock::time_point waitStart = Clock::now();
    while (*bubbleShown && msSince(waitStart) < 3000) {
        while (XPending(d.dpy)) {
            XEvent e;
            XNextEvent(d.dpy, &e);
            if (e.type == UnmapNotify && testing::windowPid(d.dpy, e.xunmap.window, d.pidAtom) == pid) *bubbleShown = false;
        }
        std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(150ms);
    while (XPending(d.dpy)) {
        XEvent drop;
        XNextEvent(d.dpy, &drop);
    }
    const ThreadTimes before = threadTimes(pid);
    timespec pressed{};
    clock_gettime(CLOCK_MONOTONIC, &pressed);
    const std::uint64_t requestsBefore = requestsSoFar(d);
    XTestFakeMotionEvent(d.dpy, -1, int(point.x()), int(point.y()), CurrentTime);
    XTestFakeButtonEvent(d.dpy, 1, True, CurrentTime);
    XSync(d.dpy, False);
    std::this_thread::sleep_for(40ms);
    XTestFakeButtonEvent(d.dpy, 1, False, CurrentTime);
    XSync(d.dpy, False);
    const Clock::time_point released = Clock::now();
    ClickResult r;
    Damage damage = 0;
    while (msSince(released) < 700) {
        while (XPending(d.dpy)) {
            XEvent e;
            XNextEvent(d.dpy, &e);
            if (e.type == MapNotify && !r.mapMs && testing::windowPid(d.dpy, e.xmap.window, d.pidAtom) == pid) {
                r.mapMs = msSince(released);
                *bubbleShown = true;
                damage = XDamageCreate(d.dpy, e.xmap.window, XDamageReportNonEmpty);
                XFlush(d.dpy);
            } else if (e.type == d.damageEvent + XDamageNotify && !r.paintMs) {
                r.paintMs = msSince(released);
            } else if (e.type == UnmapNotify && testing::windowPid(d.dpy, e.xunmap.window, d.pidAtom) == pid) {
                *bubbleShown = false;
            }
        }
        std::this_thread::sleep_for(200us);
    }
    if (damage) XDamageDestroy(d.dpy, damage);
    const ThreadTimes after = threadTimes(pid);
    for (const auto& [tid, named] : after.byThread) {
        auto it = before.byThread.find(tid);
        const double ms = (named.second - (it == before.byThread.end() ? 0 : it->second.second)) * 1000;
        r.cpuMs += ms;
        r.threadMs[named.first] += ms;
        const auto runs = before.runs.find(tid);
        const double switches = after.runs.at(tid) - (runs == before.runs.end() ? 0 : runs->second);
        r.switches += switches;
        r.threadSwitches[named.first] += switches;
    }
    r.requestsFrom = requestsBefore;
    r.pressedAt = double(pressed.tv_sec) + double(pressed.tv_nsec) / 1e9;
    r.requests = requestsSoFar(d) - requestsBefore;
    return r;
}

double settle(const Desktop& d, std::chrono::milliseconds limit) {
    const qint64 pid = d.program->pid();
    const auto total = [pid] {
        double seconds = 0;
        for (const auto& [tid, named] : threadTimes(pid).byThread) seconds += named.second;
        return seconds * 1000;
    };
    const double start = total();
    double last = start;
    const Clock::time_point begun = Clock::now();
    while (msSince(begun) < double(limit.count())) {
        std::this_thread::sleep_for(200ms);
        const double now = total();
        const bool quiet = now - last < 1.0;
        last = now;
        if (quiet) break;
    }
    return last - start;
}

void printClick(int index, const ClickResult& r) {
    if (!qEnvironmentVariableIsSet("TIPWELL_BENCH_DEBUG")) return;
    QByteArray threads;
    for (const auto& [name, ms] : r.threadMs) {
        if (ms >= 0.5) threads += ' ' + name + '=' + QByteArray::number(ms, 'f', 1);
    }
    const QByteArray bubble = r.mapMs ? ", a bubble mapped at " + QByteArray::number(*r.mapMs, 'f', 1) + " ms, painted at " +
                                            QByteArray::number(r.paintMs.value_or(0), 'f', 1) + " ms"
                                      : QByteArray();
    fprintf(stderr, "click %d at %.6f: %.1f ms of CPU, requests %llu from %llu%s;%s\n", index, r.pressedAt, r.cpuMs,
            static_cast<unsigned long long>(r.requests), static_cast<unsigned long long>(r.requestsFrom),
            bubble.constData(), threads.constData());
}

void report(benchmark::State& state, const std::vector<ClickResult>& results) {
    std::vector<double> cpu, requests, map, paint, switches;
    std::map<QByteArray, double> threads, threadSwitches;
    for (const ClickResult& r : results) {
        cpu.push_back(r.cpuMs);
        requests.push_back(double(r.requests));
        if (r.mapMs) map.push_back(*r.mapMs);
        if (r.paintMs) paint.push_back(*r.paintMs);
        for (const auto& [name, ms] : r.threadMs) threads[name] += ms;
        for (const auto& [name, n] : r.threadSwitches) threadSwitches[name] += n;
        switches.push_back(r.switches);
    }
    const double median = percentile(cpu, 0.5);
    state.counters["cpu_ms"] = median;
    state.counters["cpu_p90_ms"] = percentile(cpu, 0.9);
    state.counters["cpu_max_ms"] = percentile(cpu, 1.0);
    state.counters["cpu_max_over_median"] = median > 0 ? percentile(cpu, 1.0) / median : 0;
    state.counters["switches"] = percentile(switches, 0.5);
    state.counters["switches_p90"] = percentile(switches, 0.9);
    state.counters["requests"] = percentile(requests, 0.5);
    state.counters["requests_p90"] = percentile(requests, 0.9);
    state.counters["requests_max"] = percentile(requests, 1.0);
    state.counters["bubbles"] = double(map.size());
    state.counters["map_ms"] = percentile(map, 0.5);
    state.counters["map_p90_ms"] = percentile(map, 0.9);
    state.counters["paint_ms"] = percentile(paint, 0.5);
    state.counters["paint_p90_ms"] = percentile(paint, 0.9);
    for (const auto& [name, ms] : threads) {
        if (ms / double(results.size()) < 0.05) continue;
        QByteArray key = "thread_" + name + "_ms";
        key.replace(' ', '_');
        state.counters[key.toStdString()] = ms / double(results.size());
        QByteArray runs = "switches_" + name;
        runs.replace(' ', '_');
        state.counters[runs.toStdString()] = threadSwitches[name] / double(results.size());
    }
}

bool ready(benchmark::State& state, Desktop& d, const QString& app) {
    if (!d.failure.isEmpty()) {
        state.SkipWithError(d.failure.toStdString().c_str());
        return false;
    }
    if (d.targets.value(app).isEmpty()) {
        state.SkipWithError("the application did not come up");
        return false;
    }
    if (const QString why = bench::bringToFront(*d.session, d.pids.value(app), d.targets.value(app)); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return false;
    }
    std::this_thread::sleep_for(500ms);
    return true;
}

}  // namespace tipwell::clickcost
