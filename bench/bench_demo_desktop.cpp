// The walkthrough's demo layer on a real X11 desktop: a private Xvfb screen of
// 1920 by 1080 with openbox and the compositing manager xcompmgr, the layer
// shown on the xcb platform as the walkthrough shows it, through one whole
// loop of the demo (7.5 s of wall time). Reports the CPU time of this process
// over that wall time as `core_percent`, and that of the X server and of the
// compositor as `xserver_percent` and `compositor_percent`. The look is 0 for
// the demo itself, 1 for the dimmed stage behind the lesson card. Skips when
// the desktop cannot start.

#include "DesktopSession.h"

#include "walkthrough/DemoOverlay.h"
#include "walkthrough/FloatingWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace tipwell {
namespace {

using namespace std::chrono_literals;

struct Desktop {
    std::unique_ptr<testing::DesktopSession> session;
    std::unique_ptr<QProcess> compositor;
    QString failure;
};

Desktop& desktop() {
    static Desktop* d = [] {
        auto* d = new Desktop();
        testing::DesktopOptions options;
        options.windowManager = true;
        options.fileManager = false;
        options.width = 1920;
        options.height = 1080;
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
        d->compositor = testing::startChild(QStringLiteral("xcompmgr"), {QStringLiteral("-n")},
                                            d->session->environment(), QProcess::MergedChannels);
        if (!d->compositor->waitForStarted(5000)) {
            d->failure = QStringLiteral("xcompmgr did not start (scripts/install-deps installs it)");
            return d;
        }
        // The platform connects to the session's display, set by start().
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "bench_demo_desktop";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        if (!testing::pumpUntil([] { return FloatingWindow::compositing(); }, 5s)) {
            d->failure = QStringLiteral("xcompmgr did not take the compositing selection");
        }
        return d;
    }();
    return *d;
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc/<pid>/stat.
double cpuSecondsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime
    // are the 14th and 15th of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

bool exposed(QWidget* window) { return window && window->windowHandle() && window->windowHandle()->isExposed(); }

void wait(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_DemoLoopOnDesktop(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.failure.isEmpty()) {
        state.SkipWithError(d.failure.toStdString().c_str());
        return;
    }
    DemoOverlay overlay([] { return false; }, {}, true);
    overlay.model().setLook(state.range(0) == 0 ? DemoModel::Look::demo : DemoModel::Look::frosted);
    // A window mapped while the window manager still settles in may never
    // be exposed: shown again, it is.
    for (int attempt = 0; attempt < 3 && !exposed(overlay.window()); ++attempt) {
        overlay.close();
        overlay.show(QGuiApplication::primaryScreen());
        testing::pumpUntil([&] { return exposed(overlay.window()); }, 3s);
    }
    if (!exposed(overlay.window())) {
        state.SkipWithError("the demo layer did not show");
        return;
    }
    // The first full picture and the window manager's work are not the loop's.
    wait(1s);
    const qint64 xServer = d.session->xServerPid();
    const qint64 compositor = d.compositor->processId();
    double own = 0, server = 0, composition = 0, seconds = 0;
    for (auto _ : state) {
        const double ownBefore = ownCpuSeconds();
        const double serverBefore = cpuSecondsOf(xServer);
        const double compositorBefore = cpuSecondsOf(compositor);
        const auto began = std::chrono::steady_clock::now();
        wait(7500ms);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        own = ownCpuSeconds() - ownBefore;
        server = cpuSecondsOf(xServer) - serverBefore;
        composition = cpuSecondsOf(compositor) - compositorBefore;
    }
    overlay.close();
    state.counters["core_percent"] = own / seconds * 100;
    state.counters["xserver_percent"] = server / seconds * 100;
    state.counters["compositor_percent"] = composition / seconds * 100;
}
BENCHMARK(BM_DemoLoopOnDesktop)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tipwell
