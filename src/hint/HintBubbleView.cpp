#include "hint/HintBubbleView.h"

#include "model/KeyDisplay.h"
#include "ui/BrandFont.h"
#include "ui/KeyComboView.h"
#include "ui/Shadow.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

constexpr double paddingX = 12;
constexpr double paddingY = 10;
constexpr double spacing = 12;
constexpr double lineSpacing = 2;
constexpr double radius = 14;
constexpr double shadowRadius = 16;
constexpr double shadowOffset = 6;
constexpr double shadowOpacity = 0.12;

QFont textFont() { return SystemFont::font(13, QFont::Medium); }
QFont appFont() { return SystemFont::font(11, QFont::Normal); }

// No bubble shows more characters than this: a longer text is cut, at a
// character's end, before anything measures or lays it out (a pack may hold
// a megabyte of text).
constexpr int maxShownCharacters = 500;

QString shortened(const QString& text) {
    if (text.size() <= maxShownCharacters) return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int n = 0; n < maxShownCharacters; ++n) {
        const qsizetype next = characters.toNextBoundary();
        if (next < 0) return text;
        end = next;
    }
    return end >= text.size() ? text : text.left(end) + QChar(0x2026);
}

}  // namespace

HintBubbleView::HintBubbleView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    layoutCard();
}

void HintBubbleView::setHint(const Hint& hint, double maxCardWidth) {
    hint_ = hint;
    caps_ = KeyDisplay::caps(hint.keys);
    capsSize_ = KeyComboPainter::size(caps_, false);
    // Cut first: a key's Linux name is longer than its glyph, never shorter.
    shownText_ = KeyDisplay::prose(shortened(hint.text));
    shownApp_ = shortened(hint.appName.value_or(QString()));
    hasColumn_ = !hint.text.isEmpty() || hint.appName.has_value();
    // The card is painted: a screen reader reads the hint from these.
    const QString keys = caps_.join(u'+');
    setAccessibleName(keys.isEmpty() || shownText_.isEmpty() ? keys + shownText_ : keys + u' ' + shownText_);
    setAccessibleDescription(shownApp_);

    const QFontMetricsF textMetrics(textFont());
    const QFontMetricsF appMetrics(appFont());
    columnWidth_ = 0;
    if (hasColumn_) {
        columnWidth_ = std::ceil(std::max(textMetrics.horizontalAdvance(shownText_),
                                          hint.appName ? appMetrics.horizontalAdvance(shownApp_) : 0.0));
        const double fixed = 2 * paddingX + capsSize_.width() + gap();
        if (maxCardWidth > 0 && fixed + columnWidth_ > maxCardWidth) {
            columnWidth_ = std::max(0.0, std::floor(maxCardWidth - fixed));
            shownText_ = textMetrics.elidedText(shownText_, Qt::ElideRight, columnWidth_);
            shownApp_ = appMetrics.elidedText(shownApp_, Qt::ElideRight, columnWidth_);
        }
    }
    layoutCard();
    updateGeometry();
    update();
}

void HintBubbleView::setShadow(bool shadow) {
    shadow_ = shadow;
    update();
}

void HintBubbleView::layoutCard() {
    double height = capsSize_.height();
    double width = capsSize_.width();
    if (hasColumn_) {
        double column = std::ceil(QFontMetricsF(textFont()).height());
        if (hint_.appName) column += lineSpacing + std::ceil(QFontMetricsF(appFont()).height());
        height = std::max(height, column);
        width += gap() + columnWidth_;
    }
    cardSize_ = QSizeF(std::ceil(width + 2 * paddingX), std::ceil(height + 2 * paddingY));
}

double HintBubbleView::gap() const {
    // A bubble of the program's own news has no keys: its text starts at the
    // padding.
    return caps_.isEmpty() ? 0.0 : spacing;
}

QRectF HintBubbleView::cardRect() const { return {QPointF(margin, margin), cardSize_}; }

QPainterPath HintBubbleView::cardShape() const {
    QPainterPath path;
    path.addRoundedRect(cardRect(), radius, radius);
    return path;
}

QSize HintBubbleView::sizeHint() const {
    return QSize(static_cast<int>(cardSize_.width() + 2 * margin), static_cast<int>(cardSize_.height() + 2 * margin));
}

void HintBubbleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF card = cardRect();

    if (shadow_)
        Shadow::paint(painter, cardShape(), QColor(0, 0, 0, qRound(shadowOpacity * 255)), shadowRadius,
                      QPointF(0, shadowOffset));

    painter.fillPath(cardShape(), Qt::white);
    QPainterPath edge;
    edge.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);

    const QRectF content = card.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    KeyComboPainter::paint(painter, QPointF(content.left(), content.center().y() - capsSize_.height() / 2), caps_,
                           false);
    if (!hasColumn_) return;

    const QFontMetricsF textMetrics(textFont());
    const QFontMetricsF appMetrics(appFont());
    const double textHeight = std::ceil(textMetrics.height());
    const double appHeight = hint_.appName ? lineSpacing + std::ceil(appMetrics.height()) : 0.0;
    const double left = content.left() + capsSize_.width() + gap();
    double top = content.center().y() - (textHeight + appHeight) / 2;

    painter.setFont(textFont());
    painter.setPen(Theme::ink());
    painter.drawText(QRectF(left, top, columnWidth_ + 1, textHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownText_);
    if (hint_.appName) {
        top += textHeight + lineSpacing;
        painter.setFont(appFont());
        painter.setPen(Theme::secondary());
        painter.drawText(QRectF(left, top, columnWidth_ + 1, appHeight - lineSpacing),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownApp_);
    }
}

}  // namespace tipwell
