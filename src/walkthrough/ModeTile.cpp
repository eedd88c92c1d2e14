#include "walkthrough/ModeTile.h"

#include "ui/BrandFont.h"
#include "ui/Motion.h"
#include "ui/TapedMouseGlyph.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tipwell {

namespace {

using Colors::mix;

// The tile's width when nothing offers it more: half the lesson card's row.
constexpr int preferredWidth = 193;
constexpr double nameSpacing = 8;

QFont nameFont() { return BrandFont::font(14.5, QFont::DemiBold); }
QFont detailFont() { return BrandFont::font(12.5); }

double rowHeight() {
    return std::max(std::ceil(QFontMetricsF(nameFont()).height()), TapedMouseGlyph::height);
}

QRectF detailBounds(const QString& detail, double width) {
    const QFontMetricsF fm(detailFont());
    return fm.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::AlignLeft | Qt::TextWordWrap, detail);
}

QPainterPath tileShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, ModeTile::radius, ModeTile::radius);
    return path;
}

}  // namespace

ModeTile::ModeTile(const QString& name, const QString& detail, bool strict, bool chosen,
                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      name_(name),
      detail_(detail),
      strict_(strict),
      chosen_(chosen),
      chosenAmount_(chosen ? 1.0 : 0.0),
      action_(std::move(action)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    // The two tiles are a radio pair: arrows move the choice, Tab enters at
    // the chosen one.
    setCheckable(true);
    setAutoExclusive(true);
    setChecked(chosen);
    setFocusPolicy(chosen ? Qt::TabFocus : Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    animation_.setEasingCurve(Motion::easeOut());
    animation_.setDuration(Motion::ms(0.15));
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        chosenAmount_ = value.toDouble();
        update();
    });
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ModeTile::setChosen(bool chosen) {
    if (chosen) setChecked(true);
    setFocusPolicy(chosen ? Qt::TabFocus : Qt::NoFocus);
    if (chosen == chosen_) return;
    chosen_ = chosen;
    animation_.stop();
    animation_.setStartValue(chosenAmount_);
    animation_.setEndValue(chosen ? 1.0 : 0.0);
    animation_.start();
}

int ModeTile::heightFor(const QString& detail, int width) {
    const double inner = width - 2 * padding;
    const double content = rowHeight() + spacing + std::ceil(detailBounds(detail, inner).height());
    return static_cast<int>(std::max(minHeight, std::ceil(content + 2 * padding)));
}

void ModeTile::paint(QPainter& painter, const QRectF& rect, const QString& name, const QString& detail, bool strict,
                     double chosen) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    QColor face = Qt::white;
    face.setAlphaF(static_cast<float>(0.55 + 0.40 * std::clamp(chosen, 0.0, 1.0)));
    painter.fillPath(tileShape(rect), face);
    const double border = 1 + 0.5 * std::clamp(chosen, 0.0, 1.0);
    const double inset = border / 2;
    QPainterPath edge;
    edge.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.setPen(QPen(mix(Brand::line(), Brand::ink(), chosen), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(edge);

    const QRectF inner = rect.adjusted(padding, padding, -padding, -padding);
    const double row = rowHeight();
    const QRectF glyph(inner.right() - TapedMouseGlyph::width, inner.top() + (row - TapedMouseGlyph::height) / 2,
                       TapedMouseGlyph::width, TapedMouseGlyph::height);
    TapedMouseGlyph::paint(painter, glyph, strict);

    painter.setFont(nameFont());
    painter.setPen(Brand::ink());
    const QRectF nameRect(inner.left(), inner.top(), glyph.left() - nameSpacing - inner.left(), row);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(nameFont()).elidedText(name, Qt::ElideRight, nameRect.width()));

    painter.setFont(detailFont());
    painter.setPen(Brand::muted());
    painter.drawText(QRectF(inner.left(), inner.top() + row + spacing, inner.width(), 1e6),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, detail);
    painter.restore();
}

int ModeTile::heightForWidth(int width) const { return heightFor(detail_, width); }

QSize ModeTile::sizeHint() const { return {preferredWidth, heightFor(detail_, preferredWidth)}; }

QSize ModeTile::minimumSizeHint() const {
    const double width = 2 * padding + std::ceil(QFontMetricsF(nameFont()).horizontalAdvance(name_)) + nameSpacing +
                         TapedMouseGlyph::width;
    const int w = static_cast<int>(width);
    return {w, heightFor(detail_, w)};
}

void ModeTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), name_, detail_, strict_, chosenAmount_);
}

bool ModeTile::hitButton(const QPoint& pos) const {
    return tileShape(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

}  // namespace tipwell
