#include "walkthrough/LessonKeyCap.h"

#include "model/KeyDisplay.h"
#include "ui/BrandFont.h"
#include "ui/Motion.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

using Colors::mix;

constexpr double textMargin = 12;

QFont capFont() { return BrandFont::font(19, QFont::DemiBold); }

QPainterPath rounded(const QRectF& rect, double r) {
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

}  // namespace

LessonKeyCap::LessonKeyCap(const QString& text, bool lit, QWidget* parent)
    : QWidget(parent), text_(KeyDisplay::capName(text)), lit_(lit), pressed_(lit ? 1.0 : 0.0) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    animation_.setEasingCurve(Motion::spring());
    animation_.setDuration(Motion::ms(Motion::springSeconds));
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressed_ = value.toDouble();
        update();
    });
}

void LessonKeyCap::setLit(bool lit) {
    if (lit == lit_) return;
    lit_ = lit;
    animation_.stop();
    animation_.setStartValue(pressed_);
    animation_.setEndValue(lit ? 1.0 : 0.0);
    animation_.start();
}

QRectF LessonKeyCap::faceRect(double pressed, double width) {
    return QRectF(0, litSink * pressed, width, side);
}

QRectF LessonKeyCap::baseRect(double pressed, double width) {
    // The base sits 3 below an unlit face and 1 below a lit one; with the
    // face's sink its lower edge stays where it was.
    return faceRect(pressed, width).translated(0, baseDrop - litSink * pressed);
}

double LessonKeyCap::faceWidth(const QString& text) {
    return std::max(side, std::ceil(QFontMetricsF(capFont()).horizontalAdvance(text)) + 2 * textMargin);
}

void LessonKeyCap::paint(QPainter& painter, QPointF origin, const QString& text, double pressed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(origin);

    const double width = faceWidth(text);
    const QRectF face = faceRect(pressed, width);
    const QColor edge = mix(Brand::edge(), Brand::lemonDeep(), pressed);
    painter.fillPath(rounded(baseRect(pressed, width), radius), edge);
    painter.fillPath(rounded(face, radius), mix(Qt::white, Brand::lemon(), pressed));
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(face.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));

    painter.setFont(capFont());
    painter.setPen(Brand::ink());
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize LessonKeyCap::sizeHint() const {
    return {static_cast<int>(std::ceil(faceWidth(text_))), static_cast<int>(side + baseDrop)};
}

void LessonKeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(0, 0), text_, pressed_);
}

}  // namespace tipwell
