#include "walkthrough/DemoView.h"

#include "app/BrandFont.h"
#include "app/Theme.h"
#include "model/KeyDisplay.h"
#include "walkthrough/Motion.h"
#include "walkthrough/OnboardingFlow.h"
#include "walkthrough/Shadow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

using DemoTimeline::Frame;

constexpr double lookSeconds = 0.45;
constexpr double cardWidth = 250;
constexpr double cardPadding = 14;
constexpr double cardSpacing = 9;
constexpr double cardRadius = 18;
constexpr double rowLabelWidth = 44;
constexpr double rowSpacing = 10;
constexpr double barHeight = 10;
constexpr double captionPaddingX = 12;
constexpr double captionPaddingY = 6;

QColor alpha(QColor color, double a) {
    color.setAlphaF(static_cast<float>(a));
    return color;
}

// The light frosted materials, without a blur behind them.
QColor popoverMaterial() { return alpha(Brand::wash(), 0.9); }
QColor fullScreenMaterial() { return alpha(Qt::white, 0.6); }
// The stage's own area: opaque enough that no window behind it reads.
QColor stageMaterial() { return alpha(Brand::wash(), 0.97); }

constexpr double stageWidth = 620;
constexpr double stageHeight = 380;
constexpr double stageRadius = 22;
constexpr double stageMargin = 24;
constexpr double stagePadding = 20;  // the path keeps this far from the area's edge
constexpr double stageDrop = 60;     // below the middle of the screen
constexpr double belowNotch = 240;   // the notch panel's content ends above this

// Where the path runs: the stage area less its padding.
QRectF playArea(const QSizeF& layer) {
    return DemoView::stageArea(layer).adjusted(stagePadding, stagePadding, -stagePadding, -stagePadding);
}

QPainterPath roundedPath(const QRectF& rect, double r) {
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsulePath(const QRectF& rect) {
    return roundedPath(rect, std::min(rect.width(), rect.height()) / 2);
}

// A 1-pixel line stroked inside the shape's edge.
void strokeInside(QPainter& painter, const QRectF& rect, double r, const QColor& color, double width = 1) {
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedPath(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, r - inset)));
}

QFont targetFont() { return BrandFont::font(14, QFont::Medium); }
QFont timerFont() { return BrandFont::font(13, QFont::DemiBold); }
QFont rowLabelFont() { return BrandFont::font(12); }
QFont rowSecondsFont() { return BrandFont::font(12.5, QFont::DemiBold); }
QFont captionFont() { return BrandFont::font(12.5, QFont::DemiBold); }

QString targetText() { return QStringLiteral("‹ Back"); }

QSizeF targetSize() {
    const QFontMetricsF fm(targetFont());
    return {std::ceil(fm.horizontalAdvance(targetText())) + 28, std::ceil(fm.height()) + 14};
}

double rowHeight() {
    return std::max({std::ceil(QFontMetricsF(rowLabelFont()).height()), barHeight,
                     std::ceil(QFontMetricsF(rowSecondsFont()).height())});
}

// The saving's figure stays with its unit and the word before it: a line
// never holds "1.6 s" alone.
QString shownCaption() {
    QString text = KeyDisplay::prose(DemoCard::caption());
    const qsizetype unit = text.lastIndexOf(u' ');
    const qsizetype figure = unit > 0 ? text.lastIndexOf(u' ', unit - 1) : -1;
    if (figure > 0) {
        text[unit] = QChar(0xA0);
        text[figure] = QChar(0xA0);
    }
    return text;
}

double captionTextWidth() { return cardWidth - 2 * cardPadding - 2 * captionPaddingX; }

QRectF captionTextBounds() {
    return QFontMetricsF(captionFont())
        .boundingRect(QRectF(0, 0, captionTextWidth(), 1e6), Qt::AlignHCenter | Qt::TextWordWrap, shownCaption());
}

double captionHeight() { return std::ceil(captionTextBounds().height()) + 2 * captionPaddingY; }

void paintTarget(QPainter& painter, const QRectF& rect, bool pressed) {
    painter.save();
    if (pressed) {
        painter.translate(rect.center());
        painter.scale(0.96, 0.96);
        painter.translate(-rect.center());
    }
    const QPainterPath shape = roundedPath(rect, 10);
    Shadow::paint(painter, shape, alpha(Brand::ink(), 0.12), 10, QPointF(0, 4));
    painter.fillPath(shape, popoverMaterial());
    painter.fillPath(shape, alpha(Qt::white, pressed ? 0.2 : 0.55));
    strokeInside(painter, rect, 10, Brand::edge());
    painter.setFont(targetFont());
    painter.setPen(Brand::ink());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, targetText());
    painter.restore();
}

void paintTrail(QPainter& painter, const QSizeF& size, const Frame& frame) {
    const int n = static_cast<int>(std::floor(frame.progress * DemoTimeline::trailPoints));
    if (n < 2) return;
    QPainterPath path(DemoTimeline::point(0, size));
    for (int i = 1; i <= n; ++i) {
        path.lineTo(DemoTimeline::point(DemoTimeline::ease(double(i) / DemoTimeline::trailPoints), size));
    }
    constexpr double width = 3;
    QPen pen(alpha(Brand::accent(), 0.9 * frame.fade), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({1 / width, 9 / width});  // dots 10 apart, in units of the width
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void paintRipple(QPainter& painter, QPointF target, double age) {
    const double radius = 56 * age + 8;
    painter.setPen(QPen(alpha(Brand::accent(), std::clamp(1 - 2 * age, 0.0, 1.0)), 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(target, radius, radius);
}

void paintTimer(QPainter& painter, QPointF centre, double elapsed) {
    const QString text = DemoCard::secondsText(elapsed);
    const QFontMetricsF fm(timerFont());
    const QSizeF size(std::ceil(fm.horizontalAdvance(text)) + 18, std::ceil(fm.height()) + 8);
    const QRectF rect(centre - QPointF(size.width() / 2, size.height() / 2), size);
    painter.fillPath(capsulePath(rect), alpha(Brand::ink(), 0.85));
    painter.setFont(timerFont());
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

const QPainterPath& pointerOutline() {
    static const QPainterPath path = [] {
        QPainterPath p;
        p.moveTo(0, 0);
        p.lineTo(0, 22);
        p.lineTo(5.8, 16.6);
        p.lineTo(10.2, 25.4);
        p.lineTo(14, 23.7);
        p.lineTo(9.7, 15);
        p.lineTo(16.8, 15);
        p.closeSubpath();
        return p;
    }();
    return path;
}

// The pointer in its 17 by 26 frame, the frame centred on `centre`; its tip
// is the frame's top-left corner.
void paintPointer(QPainter& painter, QPointF centre) {
    painter.save();
    painter.translate(centre - QPointF(17.0 / 2, 26.0 / 2));
    Shadow::paint(painter, pointerOutline(), alpha(Qt::black, 0.25), 3, QPointF(0, 2));
    painter.setPen(QPen(Brand::ink(), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(pointerOutline());
    painter.restore();
}

QString mouseLabel() { return QStringLiteral("Mouse"); }
QString keysLabel() { return KeyDisplay::prose(OnboardingFlow::lessonKeys()); }

// Wide enough for both labels: a key's Linux name may outgrow the column.
double labelWidth() {
    const QFontMetricsF fm(rowLabelFont());
    return std::max({rowLabelWidth, std::ceil(fm.horizontalAdvance(mouseLabel())),
                     std::ceil(fm.horizontalAdvance(keysLabel()))});
}

void paintRow(QPainter& painter, const QRectF& rect, const QString& label, double seconds, const QColor& fill,
              double share) {
    const double column = labelWidth();
    painter.setFont(rowLabelFont());
    painter.setPen(Brand::muted());
    painter.drawText(QRectF(rect.left(), rect.top(), column, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);

    const QString secondsText = DemoCard::secondsText(seconds);
    const double secondsWidth = std::ceil(QFontMetricsF(rowSecondsFont()).horizontalAdvance(secondsText));
    const double barLeft = rect.left() + column + rowSpacing;
    const double barWidth = std::max(0.0, rect.right() - secondsWidth - rowSpacing - barLeft);
    const QRectF track(barLeft, rect.center().y() - barHeight / 2, barWidth, barHeight);
    painter.fillPath(capsulePath(track), alpha(Brand::ink(), 0.07));
    const double filled = std::max(0.0, track.width() * share);
    if (filled > 0) {
        painter.fillPath(capsulePath(QRectF(track.topLeft(), QSizeF(filled, barHeight))), fill);
    }

    painter.setFont(rowSecondsFont());
    painter.setPen(Brand::ink());
    painter.drawText(QRectF(rect.right() - secondsWidth, rect.top(), secondsWidth, rect.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, secondsText);
}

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
    timer_.setInterval(1000 / 60);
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
}

double DemoView::stageOpacity(DemoModel::Look look) {
    switch (look) {
    case DemoModel::Look::demo: return 1;
    case DemoModel::Look::frosted: return 0.35;
    case DemoModel::Look::hidden: return 0;
    }
    return 0;
}

double DemoView::frostOpacity(DemoModel::Look look) { return look == DemoModel::Look::frosted ? 1 : 0; }

double DemoView::seconds() const { return ticking() ? clock_() - began_ : pausedAt_; }

DemoTimeline::Frame DemoView::currentFrame() const { return DemoTimeline::frame(seconds(), reduceMotion_); }

void DemoView::lookChanged() {
    stageFrom_ = stageOpacity_;
    frostFrom_ = frostOpacity_;
    fade_.stop();
    fade_.start();
    updateTicking();
}

void DemoView::updateTicking() {
    const bool run = !reduceMotion_ && model_.look() != DemoModel::Look::hidden;
    if (run == timer_.isActive()) return;
    if (run) {
        timer_.start();
    } else {
        pausedAt_ = clock_() - began_;
        timer_.stop();
    }
}

namespace {

// What the stage draws of a frame: after half a second the click leaves no
// mark, so later frames of the held scene look the same.
Frame drawn(Frame frame) {
    if (frame.clickAge) frame.clickAge = std::min(*frame.clickAge, 0.5);
    return frame;
}

}  // namespace

void DemoView::tick() {
    if (painted_ && drawn(currentFrame()) == *painted_ && fade_.state() != QAbstractAnimation::Running) return;
    // Only the stage moves; the wash and the arrow stay as they are.
    update(fade_.state() == QAbstractAnimation::Running ? rect() : stageArea(QSizeF(size())).toAlignedRect());
}

QRectF DemoView::stageArea(const QSizeF& size) {
    const double w = std::max(0.0, std::min(stageWidth, size.width() - 2 * stageMargin));
    const double h = std::max(0.0, std::min(stageHeight, size.height() - 2 * stageMargin));
    const double x = (size.width() - w) / 2;
    // Below the notch panel where the screen allows, else as low as fits.
    const double y = std::min(std::max(size.height() / 2 - h / 2 + stageDrop, belowNotch), size.height() - h - stageMargin);
    return {x, std::max(0.0, y), w, h};
}

QRectF DemoView::targetRect(const QSizeF& size) {
    const QRectF stage = playArea(size);
    const QPointF target = stage.topLeft() + DemoTimeline::point(1, stage.size()) + QPointF(6, 4);
    const QSizeF s = targetSize();
    return {target - QPointF(s.width() / 2, s.height() / 2), s};
}

QStringList DemoView::captionLines() {
    QTextLayout layout(shownCaption(), captionFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(captionTextWidth());
        lines.append(layout.text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSizeF DemoView::compareCardSize() {
    return {cardWidth, 2 * cardPadding + 2 * rowHeight() + 2 * cardSpacing + captionHeight()};
}

void DemoView::paintCompareCard(QPainter& painter, QPointF origin, double bars) {
    const QRectF rect(origin, compareCardSize());
    const QPainterPath shape = roundedPath(rect, cardRadius);
    painter.save();
    Shadow::paint(painter, shape, alpha(Brand::ink(), 0.16), 22, QPointF(0, 10));
    painter.fillPath(shape, popoverMaterial());
    painter.fillPath(shape, alpha(Qt::white, 0.55));
    strokeInside(painter, rect, cardRadius, alpha(Qt::white, 0.8));

    const QRectF inner = rect.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    const double row = rowHeight();
    paintRow(painter, QRectF(inner.left(), inner.top(), inner.width(), row), mouseLabel(),
             DemoCard::mouseSeconds, Brand::mouseBar(), 1 * bars);
    paintRow(painter, QRectF(inner.left(), inner.top() + row + cardSpacing, inner.width(), row),
             keysLabel(), DemoCard::keysSeconds, Brand::keysBar(),
             DemoCard::keysSeconds / DemoCard::mouseSeconds * bars);

    const QRectF caption(inner.left(), inner.top() + 2 * (row + cardSpacing), inner.width(), captionHeight());
    painter.fillPath(capsulePath(caption), Brand::lemon());
    painter.setFont(captionFont());
    painter.setPen(Brand::ink());
    painter.drawText(caption.adjusted(captionPaddingX, captionPaddingY, -captionPaddingX, -captionPaddingY),
                     Qt::AlignCenter | Qt::TextWordWrap, shownCaption());
    painter.restore();
}

void DemoView::paintFrost(QPainter& painter, const QSizeF& size) {
    const QRectF rect(QPointF(0, 0), size);
    painter.fillRect(rect, fullScreenMaterial());
    painter.fillRect(rect, alpha(Brand::wash(), 0.25));
}

void DemoView::paintStage(QPainter& painter, const QSizeF& layer, const DemoTimeline::Frame& frame) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF area = stageArea(layer);
    const QPainterPath backdrop = roundedPath(area, stageRadius);
    painter.fillPath(backdrop, stageMaterial());
    strokeInside(painter, area, stageRadius, alpha(Brand::ink(), 0.08));
    painter.setClipRect(area);
    const QRectF stage = playArea(layer);
    painter.translate(stage.topLeft());
    const QSizeF size = stage.size();
    const double base = painter.opacity();
    const QPointF target = DemoTimeline::point(1, size);
    const QPointF pointer = DemoTimeline::point(frame.progress, size);

    paintTarget(painter, targetRect(layer).translated(-stage.topLeft()), frame.clickAge && *frame.clickAge < 0.2);
    paintTrail(painter, size, frame);
    if (frame.clickAge && *frame.clickAge < 0.5) paintRipple(painter, target, *frame.clickAge);
    if (frame.elapsed > 0 && (!frame.clickAge || *frame.clickAge < 0.5)) {
        paintTimer(painter, pointer + QPointF(44, 40), frame.elapsed);
    }

    painter.setOpacity(base * frame.fade);
    paintPointer(painter, pointer + QPointF(8, 12));

    if (frame.compare > 0) {
        const QSizeF card = compareCardSize();
        const QPointF origin = target + QPointF(170, 96) - QPointF(card.width() / 2, card.height() / 2);
        const double scale = 0.96 + 0.04 * frame.compare;
        painter.setOpacity(base * frame.compare);
        painter.translate(origin);
        painter.scale(scale, scale);
        paintCompareCard(painter, QPointF(0, 0), frame.bars);
    }
    painter.restore();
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

void DemoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF size = QSizeF(this->size());
    const Frame frame = currentFrame();
    painted_ = drawn(frame);
    if (frostOpacity_ > 0) {
        painter.setOpacity(frostOpacity_);
        paintFrost(painter, size);
    }
    if (stageOpacity_ >= 1) {
        paintStage(painter, size, frame);
    } else if (stageOpacity_ > 0) {
        // Dimmed as one picture, so the card still covers the trail; the
        // picture holds the stage's area alone.
        const QRectF area = stageArea(size);
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (area.size() * ratio).toSize();
        if (layer_.size() != pixels) {
            layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            layer_.setDevicePixelRatio(ratio);
        }
        layer_.fill(Qt::transparent);
        {
            QPainter stage(&layer_);
            stage.translate(-area.topLeft());
            paintStage(stage, size, frame);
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
