// The walkthrough's demo layer: one frame's timing, painting the whole stage
// of one frame on a 1920 by 1080 layer, one tick's repaint of what changed,
// and the view's share of a core through a whole loop.

#include "walkthrough/DemoModel.h"
#include "walkthrough/DemoStage.h"
#include "walkthrough/DemoTimeline.h"
#include "walkthrough/DemoView.h"

#include "OffscreenApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <sys/resource.h>


namespace {

using namespace tipwell;

using bench::needApplication;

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
            DemoStage::paint(painter, QSizeF(size), frame);
        } else {
            layer.fill(Qt::transparent);
            QPainter stage(&layer);
            DemoStage::paint(stage, QSizeF(size), frame);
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

// Runs the event loop for `ms` of wall time. A real loop: processEvents()
// with a time limit never sleeps, and would measure its own spinning.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The layer as the walkthrough shows it, a 1920 by 1080 view through one
// whole loop of the demo (7.5 s of wall time) after its first picture, the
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
    runFor(1000);
    double share = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(7500);
        share = (cpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
    }
    state.counters["core_percent"] = share * 100;
}
BENCHMARK(BM_DemoLoopCoreShare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One tick of the shown view at `seconds` into the loop: repainting what
// changed since the frame a tick before (1/60 s, 1/30 s in the fade), as
// the view asks for it. `pixels` is the repainted area.
void repaintTick(benchmark::State& state, double seconds) {
    needApplication();
    DemoModel model;
    const double now = 100;
    DemoView view(model, false, now - seconds, [&] { return now; });
    view.resize(1920, 1080);
    view.show();
    QCoreApplication::processEvents();
    const double before = seconds - DemoTimeline::nextTick(seconds);
    const QRect changed = DemoStage::changed(DemoStage::drawn(DemoTimeline::frame(before, false)),
                                             DemoStage::drawn(DemoTimeline::frame(seconds, false)), QSizeF(1920, 1080))
                              .boundingRect();
    for (auto _ : state) view.repaint(changed);
    state.counters["pixels"] = double(changed.width()) * changed.height();
}

void BM_DemoTickDuringTheTrip(benchmark::State& state) { repaintTick(state, 1.5); }
BENCHMARK(BM_DemoTickDuringTheTrip)->Unit(benchmark::kMicrosecond);

void BM_DemoTickAsTheCardRises(benchmark::State& state) { repaintTick(state, 2.75); }
BENCHMARK(BM_DemoTickAsTheCardRises)->Unit(benchmark::kMicrosecond);

void BM_DemoTickAsTheBarsGrow(benchmark::State& state) { repaintTick(state, 3.0); }
BENCHMARK(BM_DemoTickAsTheBarsGrow)->Unit(benchmark::kMicrosecond);

void BM_DemoTickInTheFade(benchmark::State& state) { repaintTick(state, 7.0); }
BENCHMARK(BM_DemoTickInTheFade)->Unit(benchmark::kMicrosecond);

}  // namespace
