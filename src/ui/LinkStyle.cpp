#include "ui/LinkStyle.h"

#include "ui/BrandFont.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tipwell {

QColor LinkStyle::color() const { return dark ? Brand::onDarkSecondary() : Brand::muted(); }

QFont LinkStyle::font() { return BrandFont::font(12.5, QFont::Medium); }

QSizeF LinkStyle::size(const QString& label) {
    const QFontMetricsF fm(font());
    return {std::ceil(fm.horizontalAdvance(label)), std::ceil(fm.height()) + 2 * paddingY};
}

void LinkStyle::paint(QPainter& painter, const QRectF& rect, const QString& label, bool pressed) const {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setOpacity(painter.opacity() * (pressed ? 0.6 : 1.0));
    painter.setFont(font());
    painter.setPen(color());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

LinkStyleButton::LinkStyleButton(const QString& label, LinkStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize LinkStyleButton::sizeHint() const {
    const QSizeF s = LinkStyle::size(text());
    return {qCeil(s.width()), qCeil(s.height())};
}

void LinkStyleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style_.paint(painter, QRectF(rect()), text(), isDown());
}

}  // namespace tipwell
