// The hint bubble's card painted with its shadow, as a click shows it: the
// hint set, then the whole view painted into an image. With one card size
// again and again, and with every card a new size (its shadow blurred anew).

#include "hint/HintBubbleView.h"

#include "OffscreenApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace tipwell;

using bench::needApplication;

Hint hintOfWidth(int n) {
    Hint hint;
    hint.keys = QStringLiteral("⌃S");
    hint.text = QStringLiteral("Save") + QString(n, u'e');
    hint.appName = QStringLiteral("Text Editor");
    return hint;
}

// Arg 0: the same card each time; 1: each card wider than the one before.
void BM_BubblePaint(benchmark::State& state) {
    needApplication();
    HintBubbleView view;
    view.setShadow(true);
    QImage image;
    int n = 0;
    for (auto _ : state) {
        view.setHint(hintOfWidth(state.range(0) ? n++ % 400 : 0));
        view.resize(view.sizeHint());
        if (image.size() != view.size()) image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BubblePaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
