#include "walkthrough/LessonBubble.h"

#include "ui/BrandFont.h"
#include "ui/KeyComboView.h"
#include "ui/Shadow.h"
#include "ui/Theme.h"
#include "walkthrough/OnboardingFlow.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

constexpr double paddingX = 12;
constexpr double paddingY = 9;
constexpr double spacing = 10;
constexpr double corner = 14;
constexpr double shadowRadius = 12;
constexpr double shadowDrop = 5;

const QStringList& caps() {
    static const QStringList list = KeyCaps::split(OnboardingFlow::lessonKeys());
    return list;
}

QString label() { return QStringLiteral("Back"); }

QFont labelFont() { return BrandFont::font(13, QFont::Medium); }

}  // namespace

LessonBubble::LessonBubble(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF LessonBubble::bubbleSize() {
    const QSizeF combo = KeyComboPainter::size(caps(), false);
    const QFontMetricsF fm(labelFont());
    const double width = combo.width() + spacing + std::ceil(fm.horizontalAdvance(label()));
    const double height = std::max(combo.height() + 1, std::ceil(fm.height()));  // caps' 1-pixel shadow
    return {std::ceil(width + 2 * paddingX), std::ceil(height + 2 * paddingY)};
}

QMargins LessonBubble::shadowMargins() {
    const int reach = static_cast<int>(std::ceil(Shadow::reach(shadowRadius)));
    return {reach, std::max(0, reach - static_cast<int>(shadowDrop)), reach, reach + static_cast<int>(shadowDrop)};
}

void LessonBubble::paint(QPainter& painter, QPointF origin) {
    const QRectF rect(origin, bubbleSize());
    QPainterPath shape;
    shape.addRoundedRect(rect, corner, corner);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QColor shadow = Brand::ink();
    shadow.setAlphaF(0.1f);
    Shadow::paint(painter, shape, shadow, shadowRadius, QPointF(0, shadowDrop));
    painter.fillPath(shape, Qt::white);
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), corner - 0.5, corner - 0.5);
    painter.setPen(QPen(Brand::line(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);

    const QRectF inner = rect.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const QSizeF combo = KeyComboPainter::size(caps(), false);
    KeyComboPainter::paint(painter, QPointF(inner.left(), inner.center().y() - (combo.height() + 1) / 2), caps(),
                           false);
    painter.setFont(labelFont());
    painter.setPen(Brand::ink());
    painter.drawText(QRectF(inner.left() + combo.width() + spacing, inner.top(),
                            inner.width() - combo.width() - spacing, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label());
    painter.restore();
}

void LessonBubble::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

QSize LessonBubble::sizeHint() const {
    const QSizeF s = bubbleSize();
    const QMargins m = shadowMargins();
    return {qCeil(s.width()) + m.left() + m.right(), qCeil(s.height()) + m.top() + m.bottom()};
}

void LessonBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QMargins m = shadowMargins();
    if (opacity_ >= 1) {
        paint(painter, QPointF(m.left(), m.top()));
        return;
    }
    // Faded as one picture, so the shadow does not show through the face.
    const qreal ratio = devicePixelRatioF();
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        paint(p, QPointF(m.left(), m.top()));
    }
    painter.setOpacity(opacity_);
    painter.drawImage(QPointF(0, 0), layer);
}

}  // namespace tipwell
