#include "walkthrough/BrandText.h"

#include "model/KeyDisplay.h"
#include "ui/LineBreaks.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

// The widest a wrapping text asks to be when nothing constrains it: the
// notch panel's content width.
constexpr double preferredWrapWidth = 352;

// Lays `text` out in lines of at most `width`; answers the lines' total height.
double layOut(QTextLayout& layout, const BrandText::Style& style, double width) {
    QTextOption option(style.alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(style.font);
    return LineBreaks::layOut(layout, width, style.lineSpacing).height();
}

double naturalWidth(const QString& text, const QFont& font) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

}  // namespace

BrandText::BrandText(const QString& text, Style style, QWidget* parent)
    : QWidget(parent), text_(KeyDisplay::prose(text)), style_(std::move(style)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, style_.wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(style_.wrap);
    setSizePolicy(policy);
    setAccessibleName(text_);
}

void BrandText::setText(const QString& text) {
    const QString shown = KeyDisplay::prose(text);
    if (shown == text_) return;
    text_ = shown;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void BrandText::setReservedTexts(const QStringList& texts) {
    QStringList shown;
    for (const QString& text : texts) shown << KeyDisplay::prose(text);
    if (shown == reserved_) return;
    reserved_ = shown;
    updateGeometry();
}

void BrandText::setColor(const QColor& color) {
    if (color == style_.color) return;
    style_.color = color;
    update();
}

double BrandText::wrappedHeight(const QString& text, const Style& style, double width) {
    QTextLayout layout(text);
    return layOut(layout, style, width);
}

QFont BrandText::fittedFont(const QString& text, const Style& style, double width) {
    const double natural = naturalWidth(text, style.font);
    if (natural <= width || natural <= 0) return style.font;
    const double scale = std::max(style.minimumScale, width / natural);
    QFont font = style.font;
    if (style.font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(style.font.pixelSize() * scale))));
    } else {
        font.setPointSizeF(style.font.pointSizeF() * scale);
    }
    return font;
}

void BrandText::relayout(QWidget* root) {
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // Innermost first, so that each container's remembered size is dropped
    // after its rows'.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if (QLayout* layout = (*it)->layout()) layout->invalidate();
        (*it)->updateGeometry();
    }
    if (QLayout* layout = root->layout()) layout->invalidate();
    root->updateGeometry();
}

int BrandText::heightForWidth(int width) const {
    if (!style_.wrap) return sizeHint().height();
    double height = wrappedHeight(text_, style_, width);
    for (const QString& text : reserved_) height = std::max(height, wrappedHeight(text, style_, width));
    return static_cast<int>(std::ceil(height));
}

QSize BrandText::sizeHint() const {
    const double natural = naturalWidth(text_, style_.font);
    if (!style_.wrap) {
        return {static_cast<int>(natural), static_cast<int>(std::ceil(QFontMetricsF(style_.font).height()))};
    }
    double widest = natural;
    for (const QString& text : reserved_) widest = std::max(widest, naturalWidth(text, style_.font));
    const double width = std::min(widest, preferredWrapWidth);
    return {static_cast<int>(width), heightForWidth(static_cast<int>(width))};
}

QSize BrandText::minimumSizeHint() const {
    if (!style_.wrap) {
        const QSize hint = sizeHint();
        // A shrinking line gives way down to its ellipsis.
        const int least = style_.minimumScale < 1 ? static_cast<int>(std::ceil(QFontMetricsF(style_.font).horizontalAdvance(
                                                        QStringLiteral("…"))))
                                                  : hint.width();
        return {least, hint.height()};
    }
    return {0, 0};
}

void BrandText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(style_.color);
    if (style_.wrap) {
        QTextLayout layout(text_);
        const double height = layOut(layout, style_, width());
        layout.draw(&painter, QPointF(0, style_.alignment & Qt::AlignVCenter ? (this->height() - height) / 2 : 0));
        return;
    }
    const QFont font = fittedFont(text_, style_, width());
    painter.setFont(font);
    const QString shown = QFontMetricsF(font).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(QRectF(rect()), static_cast<int>(style_.alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                     shown);
}

}  // namespace tipwell
