// The walkthrough's demo layer: one frame's timing, and painting the stage
// of one frame on a 1920 by 1080 layer, as it happens up to 60 times a second.

#include "walkthrough/DemoModel.h"
#include "walkthrough/DemoTimeline.h"
#include "walkthrough/DemoView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>

namespace {

using namespace tipwell;

// Fonts, painting and the view need an application; offscreen is enough.
void needApplication() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_demo";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

void BM_DemoFrame(benchmark::State& state) {
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DemoTimeline::frame(t, false));
        t += 1.0 / 60;
    }
}
BENCHMARK(BM_DemoFrame);

// Clearing the layer and painting the stage at `seconds` into the loop.
void paintStage(benchmark::State& state, double seconds, double opacity) {
    needApplication();
    const QSize size(1920, 1080);
    QImage screen(size, QImage::Format_ARGB32_Premultiplied);
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    const DemoTimeline::Frame frame = DemoTimeline::frame(seconds, false);
    for (auto _ : state) {
        screen.fill(Qt::transparent);
        QPainter painter(&screen);
        if (opacity >= 1) {
            DemoView::paintStage(painter, QSizeF(size), frame);
        } else {
            layer.fill(Qt::transparent);
            QPainter stage(&layer);
            DemoView::paintStage(stage, QSizeF(size), frame);
            stage.end();
            painter.setOpacity(opacity);
            painter.drawImage(QPointF(0, 0), layer);
        }
    }
}

void BM_DemoStageDuringTheTrip(benchmark::State& state) { paintStage(state, 1.8, 1); }
BENCHMARK(BM_DemoStageDuringTheTrip)->Unit(benchmark::kMillisecond);

void BM_DemoStageWithTheCard(benchmark::State& state) { paintStage(state, 2.9, 1); }
BENCHMARK(BM_DemoStageWithTheCard)->Unit(benchmark::kMillisecond);

void BM_DemoStageDimmedBehindTheLessonCard(benchmark::State& state) { paintStage(state, 2.9, 0.35); }
BENCHMARK(BM_DemoStageDimmedBehindTheLessonCard)->Unit(benchmark::kMillisecond);

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The layer as the walkthrough shows it, a 1920 by 1080 view ticking 60 times
// a second through one whole loop of the demo (7.5 s of wall time), the
// backing store composed offscreen as X's shared memory would be: the share
// of one core the process spends, as `core_percent`. The look is 0 for the
// demo itself, 1 for the dimmed stage behind the lesson card.
void BM_DemoLoopCoreShare(benchmark::State& state) {
    needApplication();
    DemoModel model;
    model.setLook(state.range(0) == 0 ? DemoModel::Look::demo : DemoModel::Look::frosted);
    QElapsedTimer clock;
    clock.start();
    DemoView view(model, false, 0, [&] { return clock.nsecsElapsed() / 1e9; });
    view.resize(1920, 1080);
    view.show();
    double share = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // A real event loop: processEvents() with a time limit never sleeps.
        QEventLoop loop;
        QTimer::singleShot(7500, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        share = (cpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
    }
    state.counters["core_percent"] = share * 100;
}
BENCHMARK(BM_DemoLoopCoreShare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
