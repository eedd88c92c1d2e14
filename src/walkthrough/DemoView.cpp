#include "walkthrough/DemoView.h"

#include "ui/Motion.h"
#include "ui/Theme.h"
#include "walkthrough/DemoStage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

using Colors::withAlpha;

using DemoTimeline::Frame;

constexpr double lookSeconds = 0.45;

// The light frosted material over the whole screen, without a blur behind it.
QColor fullScreenMaterial() { return withAlpha(Qt::white, 0.6); }

}  // namespace

DemoView::DemoView(DemoModel& model, bool reduceMotion, double began, Clock clock, QWidget* parent)
    : QWidget(parent),
      model_(model),
      reduceMotion_(reduceMotion),
      began_(began),
      clock_(std::move(clock)),
      stageOpacity_(stageOpacity(model.look())),
      frostOpacity_(frostOpacity(model.look())) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("demoView"));
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    fade_.setDuration(Motion::ms(lookSeconds));
    fade_.setEasingCurve(Motion::easeInOut());
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    QObject::connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        stageOpacity_ = stageFrom_ + (stageOpacity(model_.look()) - stageFrom_) * t;
        frostOpacity_ = frostFrom_ + (frostOpacity(model_.look()) - frostFrom_) * t;
        update();
    });
    QObject::connect(&model_, &DemoModel::lookChanged, this, [this] { lookChanged(); });
    QObject::connect(&model_, &DemoModel::menuBarIconChanged, this, [this] { update(); });
    updateTicking();
    shown_ = DemoStage::drawn(currentFrame());
}

double DemoView::stageOpacity(DemoModel::Look look) {
    switch (look) {
    case DemoModel::Look::demo: return 1;
    // Behind the lesson card the frost covers the loop plainly: no desktop
    // here blurs what lies behind a window, and a loop dimmed, not blurred,
    // showed around the card as a ghost of buttons and dots.
    case DemoModel::Look::frosted: return 0;
    case DemoModel::Look::hidden: return 0;
    }
    return 0;
}

double DemoView::frostOpacity(DemoModel::Look look) { return look == DemoModel::Look::frosted ? 1 : 0; }

double DemoView::seconds() const { return playing_ ? clock_() - began_ : pausedAt_; }

DemoTimeline::Frame DemoView::currentFrame() const { return DemoTimeline::frame(seconds(), reduceMotion_); }

void DemoView::lookChanged() {
    stageFrom_ = stageOpacity_;
    frostFrom_ = frostOpacity_;
    fade_.stop();
    fade_.start();
    updateTicking();
}

void DemoView::updateTicking() {
    // Only a loop that shows is played.
    const bool run = !reduceMotion_ && stageOpacity(model_.look()) > 0;
    if (run == playing_) return;
    if (run) {
        playing_ = true;
        timer_.start(0);
    } else {
        pausedAt_ = clock_() - began_;
        playing_ = false;
        timer_.stop();
    }
}

void DemoView::tick() {
    const double now = seconds();
    const Frame next = DemoStage::drawn(DemoTimeline::frame(now, reduceMotion_));
    if (next != shown_) {
        // Only what moved; the wash, the backdrop and the arrow stay as they
        // are. One rectangle around it: the parts of a tick lie close
        // together, and a clip of one rectangle lets Qt blend the still
        // picture straight in.
        update(DemoStage::changed(shown_, next, QSizeF(size())).boundingRect());
        shown_ = next;
    }
    // While nothing moves the view sleeps until the next motion starts.
    timer_.start(std::max(1, static_cast<int>(std::ceil(DemoTimeline::nextTick(now) * 1000))));
}

void DemoView::paintFrost(QPainter& painter, const QSizeF& size) {
    const QRectF rect(QPointF(0, 0), size);
    painter.fillRect(rect, fullScreenMaterial());
    painter.fillRect(rect, withAlpha(Brand::wash(), 0.25));
}

void DemoView::paintArrow(QPainter& painter, QPointF tip) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    constexpr double width = 2.5;
    QPainterPath shaft(tip + QPointF(-90, 64));
    shaft.quadTo(tip + QPointF(-10, 60), tip);
    QPen dashed(Brand::ink(), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    dashed.setDashPattern({2 / width, 7 / width});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shaft);

    QPainterPath head(QPointF(tip.x() - 8, tip.y() + 9));
    head.lineTo(tip);
    head.lineTo(QPointF(tip.x() + 7, tip.y() + 10));
    painter.setPen(QPen(Brand::ink(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(head);
    painter.restore();
}

QPointF DemoView::stillOrigin() const {
    const qreal ratio = devicePixelRatioF();
    const QRectF area = DemoStage::area(QSizeF(size()));
    return QPointF(QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect().topLeft()) / ratio;
}

const QPixmap& DemoView::stillPicture(bool pressed) {
    const qreal ratio = devicePixelRatioF();
    QPixmap& picture = still_[pressed ? 1 : 0];
    if (stillLayer_ != size() || (!picture.isNull() && picture.devicePixelRatio() != ratio)) {
        still_[0] = still_[1] = QPixmap();
        stillLayer_ = size();
    }
    if (picture.isNull()) {
        const QRectF area = DemoStage::area(QSizeF(size()));
        const QPointF origin = stillOrigin();
        const QSizeF covered(area.right() - origin.x(), area.bottom() - origin.y());
        picture = QPixmap(QRectF(origin * ratio, covered * ratio).toAlignedRect().size());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.translate(-origin);
        DemoStage::paintStill(painter, QSizeF(size()), pressed);
    }
    return picture;
}

void DemoView::paintStage(QPainter& painter, const QRegion& region) {
    painter.drawPixmap(stillOrigin(), stillPicture(DemoStage::pressed(shown_)));
    DemoStage::paintMoving(painter, QSizeF(size()), shown_, region);
}

void DemoView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QSizeF size = QSizeF(this->size());
    if (frostOpacity_ > 0) {
        painter.setOpacity(frostOpacity_);
        paintFrost(painter, size);
    }
    const QRect area = DemoStage::area(size).toAlignedRect();
    const QRegion stage = event->region() & area;
    if (stageOpacity_ >= 1 && !stage.isEmpty()) {
        painter.setOpacity(1);
        paintStage(painter, stage);
    } else if (stageOpacity_ > 0 && !stage.isEmpty()) {
        // Dimmed as one picture, so the card still covers the trail; the
        // picture holds the stage's area alone and is redrawn where it changed.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
        if (layer_.size() != pixels || layer_.devicePixelRatio() != ratio) {
            layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            layer_.setDevicePixelRatio(ratio);
        }
        {
            QPainter dimmed(&layer_);
            dimmed.translate(-area.topLeft());
            dimmed.setClipRegion(stage);
            dimmed.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : stage) dimmed.fillRect(r, Qt::transparent);
            dimmed.setCompositionMode(QPainter::CompositionMode_SourceOver);
            paintStage(dimmed, stage);
        }
        painter.setOpacity(stageOpacity_);
        painter.drawImage(area.topLeft(), layer_);
    }
    if (model_.menuBarIcon()) {
        painter.setOpacity(1);
        paintArrow(painter, *model_.menuBarIcon());
    }
}

}  // namespace tipwell
