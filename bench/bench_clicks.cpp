// Real clicks read by the Linux backend: a private desktop (Xvfb, session
// bus, accessibility bus, openbox) with our Qt test application,
// gtk3-widget-factory and mousepad, clicked by xdotool as a hand clicks. Each
// benchmark is 50 clicks over a few widgets of one application; the time of
// one click is from its release reaching the event tap to the engine's report
// of the clicked element (manual time: median and p90 over the clicks), and
// "requests" counts the accessibility requests the click cost, the press's
// reading and the focus bookkeeping after it included. BM_MenuReadMousepad
// is one read of mousepad's whole menu bar, as the engine reads an
// application's menus for their shortcuts.

#include "DesktopSession.h"
#include "FrontWindow.h"

#include "engine/AX.h"
#include "engine/Engine.h"
#include "engine/MenuReader.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/XInputEventSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cstdlib>
#include <memory>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Desktop {
    std::unique_ptr<testing::DesktopSession> session;
    std::unique_ptr<LinuxBackend> backend;
    std::unique_ptr<ScopedPlatform> platform;
    std::unique_ptr<Engine> engine;
    std::thread tap;
    std::atomic<Clock::rep> releasedAt{0};
    QString failure;
    std::function<void(const ElementInfo&)> onResult;
    QHash<QString, QList<QPointF>> targets;  // application → click points
    QHash<QString, qint64> pids;

    ~Desktop() {
        if (tap.joinable()) {
            backend->eventTapSource().stop();
            tap.join();
        }
        engine.reset();
        platform.reset();
        backend.reset();
        session.reset();
    }
};

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_clicks";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// The centre of each named element of a process with this role.
QList<QPointF> find(qint64 pid, const QString& role, const QStringList& titles) {
    QList<QPointF> found;
    testing::waitUntil(
        [&] {
            found.clear();
            std::deque<std::pair<AXElement, int>> queue{{Platform::current().accessibility->application(qint32(pid)), 0}};
            for (int visited = 0; !queue.empty() && visited < 3000; ++visited) {
                auto [e, depth] = queue.front();
                queue.pop_front();
                const QString title = AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed();
                if (AX::role(e) == role && titles.contains(title)) {
                    const auto f = AX::frame(e);
                    if (f && f->width() > 0 && f->height() > 0 && f->x() > -10000) found.append(f->center());
                }
                if (depth < 25) {
                    for (const AXElement& c : AX::children(e)) queue.emplace_back(c, depth + 1);
                }
            }
            return found.size() >= titles.size();
        },
        10s, 200ms);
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
        d->engine = std::make_unique<Engine>(OutsideSources{});
        d->engine->onResult = [d](const std::optional<Hint>&, const ElementInfo& info, MouseAction, QPointF) {
            if (d->onResult) d->onResult(info);
        };
        const std::uint64_t mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp);
        d->backend->eventTapSource().create(mask, [d](const InputEvent& e) {
            if (e.type == EventType::leftMouseDown) {
                d->engine->mouseDown(e.location);
            } else if (e.type == EventType::leftMouseUp) {
                d->releasedAt = Clock::now().time_since_epoch().count();
                d->engine->mouseUp(e.location, static_cast<int>(e.clickState), false,
                                   static_cast<double>(e.timestamp) / 1e9);
            }
        });
        d->tap = std::thread([d] { d->backend->eventTapSource().run(); });

        // Each application in a column of its own, in front where it is clicked.
        QString whyApp;
        if (auto app = d->session->launchTestApp(&whyApp)) {
            d->pids.insert(QStringLiteral("qt"), app->pid);
            d->targets.insert(QStringLiteral("qt"), {QPointF(app->save.center()), QPointF(app->toolbarButton.center()),
                                                     QPointF(app->widgets.value(QStringLiteral("wrap")).center()),
                                                     QPointF(app->name.center())});
        }
        if (auto pid = d->session->launchApplication(QStringLiteral("gtk3-widget-factory"), {}, &whyApp)) {
            d->pids.insert(QStringLiteral("gtk"), *pid);
            d->targets.insert(QStringLiteral("gtk"),
                              find(*pid, QStringLiteral("AXCheckBox"), {QStringLiteral("checkbutton"),
                                                                        QStringLiteral("togglebutton")}) +
                                  find(*pid, QStringLiteral("AXRadioButton"), {QStringLiteral("radiobutton")}));
        }
        if (auto pid = d->session->launchApplication(QStringLiteral("mousepad"), {}, &whyApp)) {
            d->pids.insert(QStringLiteral("mousepad"), *pid);
            d->targets.insert(QStringLiteral("mousepad"),
                              find(*pid, QStringLiteral("AXButton"),
                                   {QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("Cut"),
                                    QStringLiteral("Copy")}));
        }
        return d;
    }();
    return *d;
}

// One click: its release-to-description time, and the requests it cost.
void clickOnce(benchmark::State& state, const QString& app) {
    Desktop& d = desktop();
    if (!d.failure.isEmpty()) {
        state.SkipWithError(d.failure.toStdString().c_str());
        return;
    }
    const QList<QPointF> targets = d.targets.value(app);
    if (targets.isEmpty()) {
        state.SkipWithError("the application did not come up");
        return;
    }
    if (const QString why = bench::bringToFront(*d.session, d.pids.value(app), targets); !why.isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    static QHash<QString, int> next;
    for (auto _ : state) {
        const QPointF at = targets[next[app]++ % targets.size()];
        const std::uint64_t before = LinuxAccessibility::requestCount();
        std::optional<Clock::time_point> reported;
        QEventLoop loop;
        d.onResult = [&](const ElementInfo&) {
            reported = Clock::now();
            loop.quit();
        };
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        d.session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1", "sleep",
                            "0.08", "mouseup", "1"});
        if (!reported) loop.exec();
        d.onResult = nullptr;
        if (!reported) {
            state.SkipWithError("a click was not reported");
            return;
        }
        const Clock::time_point released{Clock::duration(d.releasedAt.load())};
        state.SetIterationTime(std::chrono::duration<double>(*reported - released).count());
        // The focus bookkeeping a click starts ends within a quarter second;
        // a pause also keeps the next click from counting as a double click.
        QEventLoop settle;
        QTimer::singleShot(400, &settle, &QEventLoop::quit);
        settle.exec();
        state.counters["requests"] = static_cast<double>(LinuxAccessibility::requestCount() - before);
    }
}

double p90(const std::vector<double>& v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(0.9 * static_cast<double>(sorted.size())))];
}

void BM_ClickQtTestApplication(benchmark::State& state) { clickOnce(state, QStringLiteral("qt")); }
void BM_ClickGtkWidgetFactory(benchmark::State& state) { clickOnce(state, QStringLiteral("gtk")); }
void BM_ClickMousepadToolbar(benchmark::State& state) { clickOnce(state, QStringLiteral("mousepad")); }

void BM_MenuReadMousepad(benchmark::State& state) {
    Desktop& d = desktop();
    const qint64 pid = d.pids.value(QStringLiteral("mousepad"));
    if (!d.failure.isEmpty() || pid <= 0) {
        state.SkipWithError("mousepad did not come up");
        return;
    }
    for (auto _ : state) {
        const std::uint64_t before = LinuxAccessibility::requestCount();
        const Clock::time_point start = Clock::now();
        const MenuRead read = AX::menuShortcuts(qint32(pid));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!read.complete) {
            state.SkipWithError("the read was cut short");
            return;
        }
        state.counters["items"] = static_cast<double>(read.shortcuts.size());
        state.counters["requests"] = static_cast<double>(LinuxAccessibility::requestCount() - before);
    }
}

#define CLICKS(name)                                                                                           \
    BENCHMARK(name)->Iterations(1)->Repetitions(50)->UseManualTime()->Unit(benchmark::kMillisecond)         \
        ->ComputeStatistics("p90", p90)->ReportAggregatesOnly(true)

CLICKS(BM_ClickQtTestApplication);
CLICKS(BM_ClickGtkWidgetFactory);
CLICKS(BM_ClickMousepadToolbar);
BENCHMARK(BM_MenuReadMousepad)->Iterations(1)->Repetitions(20)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p90", p90)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace tipwell
