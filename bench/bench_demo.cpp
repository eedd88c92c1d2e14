// The walkthrough's demo layer: one frame's timing, and painting the stage
// of one frame on a 1920 by 1080 layer, as it happens up to 60 times a second.

#include "walkthrough/DemoTimeline.h"
#include "walkthrough/DemoView.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace tipwell;

// Fonts and painting need an application; offscreen is enough.
void needApplication() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_demo";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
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

}  // namespace
