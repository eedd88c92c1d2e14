#include "ui/PillStyle.h"

#include "ui/BrandFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tipwell {

QFont PillStyle::font() { return BrandFont::font(13.5, QFont::DemiBold); }

QSizeF PillStyle::size(const QString& label) {
    const QFontMetricsF fm(font());
    return {std::ceil(fm.horizontalAdvance(label)) + 2 * paddingX, std::ceil(fm.height()) + 2 * paddingY};
}

QPainterPath PillStyle::capsule(const QRectF& rect) {
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

void PillStyle::paint(QPainter& painter, const QRectF& rect, const QString& label, bool pressed) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (pressed) {
        painter.translate(rect.center());
        painter.scale(0.97, 0.97);
        painter.translate(-rect.center());
    }
    QColor capsuleFill = fill;
    if (pressed) capsuleFill.setAlphaF(capsuleFill.alphaF() * 0.85);
    painter.fillPath(capsule(rect), capsuleFill);
    painter.setFont(font());
    painter.setPen(text);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

PillStyleButton::PillStyleButton(const QString& label, PillStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style)) {
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PillStyleButton::setPillStyle(PillStyle style) {
    style_ = std::move(style);
    update();
}

QSize PillStyleButton::sizeHint() const {
    const QSizeF s = PillStyle::size(text());
    return {qCeil(s.width()), qCeil(s.height())};
}

void PillStyleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style_.paint(painter, QRectF(rect()), text(), isDown());
}

bool PillStyleButton::hitButton(const QPoint& pos) const {
    return PillStyle::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

}  // namespace tipwell
