#include "ui/KeyComboView.h"

#include "model/KeyDisplay.h"
#include "model/KeyLayoutSwitch.h"
#include "ui/BrandFont.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace tipwell {

namespace {

struct Metrics {
    double fontSize;
    double padding;
    double minSide;
    double radius;
    double spacing;
    double plusSize;
};

Metrics metrics(bool small) {
    return small ? Metrics{11, 5, 20, 5, 3, 11} : Metrics{13, 7, 26, 7, 4, 13};
}

QFont capFont(bool small) {
    return SystemFont::rounded(metrics(small).fontSize, QFont::DemiBold);
}

QFont plusFont(bool small) {
    return SystemFont::rounded(metrics(small).plusSize, QFont::Medium);
}

double plusWidth(bool small) {
    return QFontMetricsF(plusFont(small)).horizontalAdvance(QStringLiteral("+"));
}

}  // namespace

namespace KeyCapPainter {

QSizeF size(const QString& text, bool small) {
    // Measuring shapes the text anew each time, and a bubble measures each
    // cap several times while it is laid out and painted: sizes are kept by
    // text, font and the screen's resolution the measure is made for.
    thread_local QHash<QString, QSizeF> measured;
    const QFont font = capFont(small);
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const QString key = font.key() + QChar(u'\n') + QString::number(screen ? screen->logicalDotsPerInchY() : 0.0) +
                        QChar(u'\n') + text;
    if (const auto it = measured.constFind(key); it != measured.constEnd()) return *it;
    const Metrics m = metrics(small);
    const QFontMetricsF fm(font);
    const double width = std::ceil(fm.horizontalAdvance(KeyDisplay::capName(text))) + 2 * m.padding;
    const double height = std::ceil(fm.height());
    const QSizeF result(std::max(m.minSide, width), std::max(m.minSide, height));
    if (measured.size() >= 512) measured.clear();
    measured.insert(key, result);
    return result;
}

void paint(QPainter& painter, QPointF origin, const QString& text, bool small, bool muted) {
    const Metrics m = metrics(small);
    const QRectF rect(origin, size(text, small));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    QPainterPath shape;
    shape.addRoundedRect(rect, m.radius, m.radius);

    // A one-pixel bottom edge.
    painter.fillPath(shape.translated(0, 1), QColor(0, 0, 0, qRound(0.08 * 255)));

    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, Theme::surface());
    painter.fillPath(shape, fill);

    // Stroked inside the edge.
    QPainterPath inner;
    inner.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), m.radius - 0.5, m.radius - 0.5);
    painter.setPen(QPen(QColor(0, 0, 0, qRound(0.12 * 255)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);

    painter.setFont(capFont(small));
    painter.setPen(muted ? Theme::secondary() : Theme::ink());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, KeyDisplay::capName(text));
    painter.restore();
}

}  // namespace KeyCapPainter

namespace KeyComboPainter {

int leadingModifiers(const QStringList& caps) {
    int n = 0;
    while (n < caps.size() && KeyDisplay::isModifier(caps[n])) {
        ++n;
    }
    return n;
}

QSizeF size(const QStringList& caps, bool small) {
    const Metrics m = metrics(small);
    const int n = leadingModifiers(caps);
    double width = 0;
    double height = 0;
    int items = 0;
    for (int i = 0; i < caps.size(); ++i) {
        if (i >= 1 && i <= n) {
            width += plusWidth(small);
            height = std::max(height, m.minSide);
            ++items;
        }
        const QSizeF cap = KeyCapPainter::size(caps[i], small);
        width += cap.width();
        height = std::max(height, cap.height());
        ++items;
    }
    if (items > 1) {
        width += m.spacing * (items - 1);
    }
    return {width, height};
}

void paint(QPainter& painter, QPointF origin, const QStringList& caps, bool small, bool muted) {
    const Metrics m = metrics(small);
    const int n = leadingModifiers(caps);
    const double rowHeight = size(caps, small).height();
    double x = origin.x();
    bool first = true;
    for (int i = 0; i < caps.size(); ++i) {
        if (i >= 1 && i <= n) {
            if (!first) {
                x += m.spacing;
            }
            const double w = plusWidth(small);
            painter.save();
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setFont(plusFont(small));
            painter.setPen(Theme::secondary());
            painter.drawText(QRectF(x, origin.y(), w, rowHeight), Qt::AlignCenter, QStringLiteral("+"));
            painter.restore();
            x += w;
            first = false;
        }
        if (!first) {
            x += m.spacing;
        }
        const QSizeF cap = KeyCapPainter::size(caps[i], small);
        KeyCapPainter::paint(painter, QPointF(x, origin.y() + (rowHeight - cap.height()) / 2), caps[i], small, muted);
        x += cap.width();
        first = false;
    }
}

}  // namespace KeyComboPainter

KeyCapView::KeyCapView(const QString& text, bool small, QWidget* parent)
    : QWidget(parent), text_(KeyDisplay::capName(text)), small_(small) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A painted cap says nothing to a screen reader: its key is its name.
    setAccessibleName(text_);
}

void KeyCapView::setText(const QString& text) {
    const QString shown = KeyDisplay::capName(text);
    if (text_ == shown) {
        return;
    }
    text_ = shown;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize KeyCapView::sizeHint() const {
    const QSizeF s = KeyCapPainter::size(text_, small_);
    return {qCeil(s.width()), qCeil(s.height()) + 1};
}

void KeyCapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KeyCapPainter::paint(painter, QPointF(0, 0), text_, small_);
}

KeyComboView::KeyComboView(const QStringList& caps, bool small, QWidget* parent)
    : QWidget(parent), caps_(KeyDisplay::shownCaps(caps)), small_(small) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Painted caps say nothing to a screen reader: the keys are its name.
    setAccessibleName(caps_.join(u'+'));
    KeyLayoutSwitch::onSwitch(this, [this] {
        if (keys_) setKeys(*keys_);
    });
}

KeyComboView* KeyComboView::fromKeys(const QString& keys, bool small, QWidget* parent) {
    auto* view = new KeyComboView({}, small, parent);
    view->setKeys(keys);
    return view;
}

void KeyComboView::setCaps(const QStringList& caps) {
    keys_.reset();
    showCaps(KeyDisplay::shownCaps(caps));
}

void KeyComboView::setKeys(const QString& keys) {
    keys_ = keys;
    showCaps(KeyDisplay::shownCaps(KeyDisplay::caps(keys)));
}

void KeyComboView::showCaps(QStringList shown) {
    if (caps_ == shown) {
        return;
    }
    caps_ = std::move(shown);
    setAccessibleName(caps_.join(u'+'));
    updateGeometry();
    update();
}

QSize KeyComboView::sizeHint() const {
    const QSizeF s = KeyComboPainter::size(caps_, small_);
    return {qCeil(s.width()), qCeil(s.height()) + 1};
}

void KeyComboView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    KeyComboPainter::paint(painter, QPointF(0, 0), caps_, small_);
}

}  // namespace tipwell
