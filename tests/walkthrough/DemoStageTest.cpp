// The demo's stage: the part of the layer a tick repaints covers every pixel
// that changes from one frame to the next, through the whole loop.

#include "walkthrough/DemoStage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <optional>

namespace tipwell {
namespace {

using DemoTimeline::Frame;

const QSizeF layer(800, 600);

// The picture of the stage's area alone, at a device pixel ratio.
QImage picture(const Frame& frame, qreal ratio) {
    const QRect area = DemoStage::area(layer).toAlignedRect();
    QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    DemoStage::paint(painter, layer, frame);
    return image;
}

// The first device pixel where two pictures differ outside `region` (layer
// coordinates), as a point of the layer.
std::optional<QPointF> differsOutside(const QImage& a, const QImage& b, const QRegion& region, qreal ratio) {
    const QPointF origin = DemoStage::area(layer).toAlignedRect().topLeft();
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (lineA[x] == lineB[x]) continue;
            const QPointF at = origin + QPointF(x, y) / ratio;
            if (!region.contains(at.toPoint())) return at;
        }
    }
    return std::nullopt;
}

TEST(DemoStageTest, WhatATickRepaintsCoversEverythingThatChanged) {
    struct Pass {
        double step;  // a tick's step: on time, and late on a busy machine
        qreal ratio;
    };
    for (const Pass& pass : {Pass{1.0 / 60, 1}, Pass{1.0 / 24, 1}, Pass{1.0 / 12, 2}}) {
        SCOPED_TRACE(testing::Message() << "step " << pass.step << ", ratio " << pass.ratio);
        Frame before = DemoStage::drawn(DemoTimeline::frame(0, false));
        QImage shown = picture(before, pass.ratio);
        int failures = 0;
        for (double t = pass.step; t < DemoTimeline::loopLength + 0.7 && failures < 3; t += pass.step) {
            const Frame now = DemoStage::drawn(DemoTimeline::frame(t, false));
            const QRegion changed = DemoStage::changed(before, now, layer);
            if (now == before) {
                EXPECT_TRUE(changed.isEmpty()) << "at " << t;
                continue;
            }
            const QImage next = picture(now, pass.ratio);
            if (const auto at = differsOutside(shown, next, changed, pass.ratio)) {
                ADD_FAILURE() << "at " << t << " the pixel at " << at->x() << "," << at->y()
                              << " changed outside the repainted part";
                ++failures;
            }
            before = now;
            shown = next;
        }
    }
}

TEST(DemoStageTest, ATickOfTheTripRepaintsAroundThePointerOnly) {
    const QRect area = DemoStage::area(layer).toAlignedRect();
    const double stage = double(area.width()) * area.height();
    for (double t = 0.7; t < 2.4; t += 1.0 / 60) {
        const QRect changed = DemoStage::changed(DemoStage::drawn(DemoTimeline::frame(t - 1.0 / 60, false)),
                                                 DemoStage::drawn(DemoTimeline::frame(t, false)), layer)
                                  .boundingRect();
        EXPECT_FALSE(changed.isEmpty()) << t;
        EXPECT_LT(double(changed.width()) * changed.height(), stage / 10) << t;
    }
}

TEST(DemoStageTest, PaintingPartOfTheStageMatchesPaintingTheWhole) {
    const QRect area = DemoStage::area(layer).toAlignedRect();
    // A stretch of the trip, the click and the card, and the fade: each
    // repainted over the picture before it, within the rectangle around what
    // changed, as the view repaints it.
    for (const auto& [from, to] : {std::pair{1.2, 2.2}, std::pair{2.35, 3.3}, std::pair{6.8, 7.5}}) {
        Frame before = DemoStage::drawn(DemoTimeline::frame(from, false));
        QImage shown = picture(before, 1);
        for (double t = from + 1.0 / 30; t <= to; t += 1.0 / 30) {
            const Frame now = DemoStage::drawn(DemoTimeline::frame(t, false));
            const QRect changed = DemoStage::changed(before, now, layer).boundingRect();
            {
                QPainter painter(&shown);
                painter.translate(-area.topLeft());
                painter.setClipRect(changed);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(changed, Qt::transparent);
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                DemoStage::paintStill(painter, layer, DemoStage::pressed(now));
                DemoStage::paintMoving(painter, layer, now, changed);
            }
            const auto at = differsOutside(shown, picture(now, 1), QRegion(), 1);
            ASSERT_FALSE(at) << "at " << t << " the pixel at " << at->x() << "," << at->y() << " differs";
            before = now;
        }
    }
}

}  // namespace
}  // namespace tipwell
