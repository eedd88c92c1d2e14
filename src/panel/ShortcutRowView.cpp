#include "panel/ShortcutRowView.h"

#include "app/CoreActions.h"
#include "model/KeyDisplay.h"
#include "model/KeyLayoutSwitch.h"
#include "panel/PanelBlocks.h"
#include "ui/BrandFont.h"
#include "ui/KeyComboView.h"
#include "ui/KeyboardFocus.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tipwell {

namespace {

const QString& pressKeysText() {
    static const QString text = QStringLiteral("Press keys…");
    return text;
}

QFont pressKeysFont() {
    return SystemFont::font(11.5, QFont::DemiBold);
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// KeysButton

KeysButton::KeysButton(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    KeyboardFocus::setRingRadius(this, 5);
}

void KeysButton::setKeys(const QString& keys) {
    const QStringList caps = KeyDisplay::caps(keys);
    if (caps_ != caps) {
        caps_ = caps;
        updateGeometry();
        update();
    }
}

void KeysButton::setCapturing(bool capturing) {
    if (capturing_ != capturing) {
        capturing_ = capturing;
        setText(capturing ? pressKeysText() : QString());
        updateGeometry();
        update();
    }
}

void KeysButton::setMuted(bool muted) {
    if (muted_ != muted) {
        muted_ = muted;
        update();
    }
}

QSize KeysButton::sizeHint() const {
    if (capturing_) {
        const QFontMetricsF fm(pressKeysFont());
        return {static_cast<int>(std::ceil(fm.horizontalAdvance(pressKeysText()))) + 16,
                std::max(20, static_cast<int>(std::ceil(fm.height())))};
    }
    const QSizeF combo = KeyComboPainter::size(caps_, true);
    // One more pixel for the caps' bottom edge.
    return {static_cast<int>(std::ceil(combo.width())), static_cast<int>(std::ceil(combo.height())) + 1};
}

void KeysButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (capturing_) {
        const QRectF box(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, Theme::accent());
        painter.setFont(pressKeysFont());
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, pressKeysText());
        return;
    }
    const QSizeF combo = KeyComboPainter::size(caps_, true);
    KeyComboPainter::paint(painter, QPointF(0, (height() - 1 - combo.height()) / 2), caps_, true, muted_);
}

// ShortcutRowView

ShortcutRowView::ShortcutRowView(CoreActions& core, const ShortcutRow& row, bool capturing, bool dimmed,
                                 QWidget* parent)
    : QWidget(parent), core_(core) {
    setObjectName(QStringLiteral("shortcutRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    KeyboardFocus::markRow(this);
    AccessibleRoles::set(this, QAccessible::ListItem);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    headline_ = makeWrappingLabel(QString(), 12.5, QFont::Normal, Theme::ink(), this);
    headline_->setObjectName(QStringLiteral("headline"));
    texts->addWidget(headline_);

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    keys_ = new KeysButton(this);
    keys_->setObjectName(QStringLiteral("keysButton"));
    connect(keys_, &QAbstractButton::clicked, this, [this] { keysClicked(); });
    line->addWidget(keys_, 0, Qt::AlignVCenter);
    badge_ = new ElidedLabel(QString(), 10.5, QFont::Normal, Theme::accent(), this);
    badge_->setObjectName(QStringLiteral("badge"));
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    texts->addLayout(line);
    layout->addLayout(texts, 1);

    switch_ = new Switch(Switch::Size::mini, this);
    switch_->setObjectName(QStringLiteral("hintSwitch"));
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        core_.setShortcut(row_, on);
        // The switch shows the row as Core left it, also when nothing changed.
        switch_->setChecked(row_.enabled);
    });
    layout->addWidget(switch_, 0, Qt::AlignVCenter);

    delete_ = new IconButton(QStringLiteral("trash"), QString(), [this] { core_.deleteShortcut(row_); }, this);
    delete_->setObjectName(QStringLiteral("deleteButton"));
    layout->addWidget(delete_, 0, Qt::AlignVCenter);

    apply(row, capturing, dimmed, true);
    // The caption and the caps name the keys of the layout in use.
    KeyLayoutSwitch::onSwitch(this, [this] { apply(row_, capturing_, dimmed_, true); });
}

QString ShortcutRowView::headline(const QString& text) {
    const qsizetype stop = text.indexOf(QStringLiteral(". "));
    return stop < 0 ? text : text.left(stop);
}

std::optional<QString> ShortcutRowView::badge(const ShortcutRow& row) {
    if (const std::optional<QString> source = row.source()) {
        return source;
    }
    if (row.edited) {
        return QStringLiteral("Your keys");
    }
    return std::nullopt;
}

QString ShortcutRowView::deleteHelp(const ShortcutRow& row) {
    return row.pack.kind == PackRow::Kind::taught
               ? QStringLiteral("Delete this shortcut")
               : QStringLiteral("Delete this shortcut (Reset to default brings it back)");
}

void ShortcutRowView::setRow(const ShortcutRow& row) {
    apply(row, capturing_, dimmed_, false);
}

void ShortcutRowView::setCapturing(bool capturing) {
    apply(row_, capturing, dimmed_, false);
}

void ShortcutRowView::setDimmed(bool dimmed) {
    apply(row_, capturing_, dimmed, false);
}

void ShortcutRowView::apply(const ShortcutRow& row, bool capturing, bool dimmed, bool force) {
    const bool rowChanged = force || !(row_ == row);
    row_ = row;
    capturing_ = capturing;
    dimmed_ = dimmed;

    if (rowChanged) {
        const QString shown = KeyDisplay::prose(row.text);
        const QString head = headline(shown);
        headline_->setText(head);
        headline_->setToolTip(head.size() < shown.size() ? plainToolTip(shown) : QString());
        setTextColor(headline_, row.enabled ? Theme::ink() : Theme::secondary());
        keys_->setKeys(row.keys);
        keys_->setMuted(!row.enabled);
        const std::optional<QString> text = badge(row);
        badge_->setText(text.value_or(QString()));
        badge_->setVisible(text.has_value());
        switch_->setChecked(row.enabled);
        const QString help = deleteHelp(row);
        delete_->setToolTip(plainToolTip(help));
        delete_->setAccessibleName(help);
        setAccessibleName(head);
        switch_->setAccessibleName(QStringLiteral("Hints for ") + head);
    }
    const QString head = headline_->text();
    keys_->setAccessibleName(QStringLiteral("Keys for ") + head + QStringLiteral(": ") +
                             (capturing ? QStringLiteral("press the new shortcut, or Esc to cancel")
                                        : keys_->caps().join(u'+')));
    keys_->setCapturing(capturing);
    keys_->setToolTip(capturing ? QStringLiteral("Press the new shortcut, or Esc to cancel")
                                : QStringLiteral("Change the keys"));
    switch_->setEnabled(!dimmed);
    switch_->setToolTip(dimmed          ? QStringLiteral("Hints for this app are off")
                        : row.enabled ? QStringLiteral("Switch this hint off")
                                      : QStringLiteral("Switch this hint on"));
}

void ShortcutRowView::keysClicked() {
    if (capturing_) {
        core_.stopCapturingKeys();
    } else {
        core_.captureKeys(row_);
    }
}

void ShortcutRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, Theme::surface());
}

}  // namespace tipwell
