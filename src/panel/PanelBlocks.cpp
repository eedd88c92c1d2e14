#include "panel/PanelBlocks.h"

#include "ui/BrandFont.h"
#include "ui/KeyboardFocus.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace tipwell {

namespace {


QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

}  // namespace

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    // "<qt>" makes the tooltip rich text on purpose, so that the escaped
    // text is shown as written instead of being read as markup.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

QLabel* makeLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemFont::font(size, weight));
    setTextColor(label, color);
    label->setText(text);
    return label;
}

QLabel* makeWrappingLabel(const QString& text, double size, QFont::Weight weight, const QColor& color,
                          QWidget* parent) {
    auto* label = new WrappingLabel(parent);
    label->setFont(SystemFont::font(size, weight));
    setTextColor(label, color);
    label->setText(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A new policy would drop the height-for-width flag that wrapping needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// Surface

Surface::Surface(double radius, const QColor& fill, QWidget* parent) : QWidget(parent), radius_(radius), fill_(fill) {}

void Surface::setFill(const QColor& fill) {
    if (fill_ != fill) {
        fill_ = fill;
        update();
    }
}

void Surface::paintEvent(QPaintEvent*) {
    if (fill_.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, fill_);
}

// SectionLabel

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    QFont font = SystemFont::font(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    setFont(font);
    setTextColor(this, Theme::secondary());
    // An empty heading still keeps its line.
    setMinimumHeight(QFontMetrics(font).height());
    AccessibleRoles::set(this, QAccessible::Heading);
    setSectionText(text);
}

void SectionLabel::setSectionText(const QString& text) {
    // QString::toUpper is the Unicode mapping, the same in every locale.
    setText(text.toUpper());
}

// IconButton

IconButton::IconButton(const QString& icon, const QString& help, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setToolTip(plainToolTip(help));
    setAccessibleName(help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::setRingRadius(this, 6);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

void IconButton::setFrameSide(int side) {
    side_ = side;
    updateGeometry();
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double size = 11;
    const QRectF box(QRectF(rect()).center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    Symbols::paint(painter, icon_, box, Theme::secondary());
}

// StatTile

StatTile::StatTile(int value, const QString& label, QWidget* parent)
    : Surface(12, Theme::surface(), parent), value_(value) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);
    number_ = makeLabel(QString::number(value), 20, QFont::DemiBold, Theme::ink(), this);
    number_->setFont(SystemFont::rounded(20, QFont::DemiBold));
    label_ = makeLabel(label, 11, QFont::Normal, Theme::secondary(), this);
    layout->addWidget(number_);
    layout->addWidget(label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTile::setValue(int value) {
    if (value_ != value) {
        value_ = value;
        // Plain decimal digits: no grouping separator, whatever the locale.
        number_->setText(QString::number(value));
    }
}

QString StatTile::valueText() const {
    return number_->text();
}

QString StatTile::labelText() const {
    return label_->text();
}

// PillButton

PillButton::PillButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setFont(SystemFont::font(12.5, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PillButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 28, static_cast<int>(std::ceil(fm.height())) + 14};
}

QColor PillButton::fillColor(bool pressed) {
    QColor color = Theme::accent();
    if (pressed) {
        color.setAlphaF(0.8f);
    }
    return color;
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(capsule(QRectF(rect())), fillColor(isDown()));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// TextButton

TextButton::TextButton(const QString& title, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::setRingRadius(this, 3);
    setFont(SystemFont::font(size, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))), static_cast<int>(std::ceil(fm.height()))};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// ElidedLabel

ElidedLabel::ElidedLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(SystemFont::font(size, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Painted text says nothing to a screen reader: the whole text is its name.
    setAccessibleName(text_);
}

void ElidedLabel::setText(const QString& text) {
    if (text_ != text) {
        text_ = text;
        setAccessibleName(text_);
        updateGeometry();
        update();
    }
}

void ElidedLabel::setColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        update();
    }
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF fm(font());
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_))), static_cast<int>(std::ceil(fm.height()))};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_);
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// Switch

Switch::Switch(Size size, QWidget* parent) : QAbstractButton(parent), size_(size) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize Switch::sizeHint() const {
    return size_ == Size::small ? QSize(32, 18) : QSize(26, 15);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QSizeF track = sizeHint();
    const QRectF box(QRectF(rect()).center() - QPointF(track.width() / 2, track.height() / 2), track);
    QColor off = Theme::secondary();
    off.setAlphaF(0.3f);
    // Switched off by its page: grey and faint, whatever its state, so it
    // does not look like it would answer a click.
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
        off.setAlphaF(0.2f);
    }
    painter.fillPath(capsule(box), isChecked() && isEnabled() ? Theme::accent() : off);
    const double inset = 1.5;
    const double knob = box.height() - 2 * inset;
    const double x = isChecked() ? box.right() - inset - knob : box.left() + inset;
    const QRectF knobRect(x, box.top() + inset, knob, knob);
    painter.setPen(QPen(Theme::hairline(), 0.5));
    painter.setBrush(isDown() || !isEnabled() ? Theme::surface() : QColor(Qt::white));
    painter.drawEllipse(knobRect);
}

}  // namespace tipwell
