#include "panel/PanelFooter.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "app/Updater.h"
#include "model/KeyDisplay.h"
#include "ui/BrandFont.h"
#include "ui/KeyboardFocus.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tipwell {

namespace {

// Row metrics: inner margins, gaps and text sizes.
constexpr int padX = 8;
constexpr int padY = 6;
constexpr int gap = 10;
constexpr int symbolFrame = 16;
constexpr double symbolSize = 12;
constexpr double titleSize = 13;
constexpr double rightSize = 11.5;
constexpr double radius = 8;

QFont titleFont() { return SystemFont::font(titleSize); }
QFont rightFont() { return SystemFont::font(rightSize); }

}  // namespace

// FooterButton

FooterButton::FooterButton(const QString& title, const QString& icon, QChar key, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), key_(key) {
    setText(title);
    setAccessibleDescription(rightText());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    KeyboardFocus::setRingRadius(this, radius);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FooterButton::setTitle(const QString& title) {
    if (text() != title) {
        setText(title);
        updateGeometry();
        update();
    }
}

void FooterButton::setHint(const std::optional<QString>& hint) {
    if (hint_ != hint) {
        hint_ = hint;
        setAccessibleDescription(rightText());
        updateGeometry();
        update();
    }
}

QString FooterButton::title() const {
    return text();
}

QString FooterButton::rightText() const {
    if (hint_) {
        return KeyDisplay::prose(*hint_);
    }
    return KeyDisplay::prose(QStringLiteral("⌃") + key_.toUpper());
}

namespace {

QTextOption wrapping(Qt::Alignment alignment) {
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays `text` out in lines of `width`; returns the height.
double layOut(QTextLayout& layout, const QString& text, const QFont& font, double width, Qt::Alignment alignment) {
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(wrapping(alignment));
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

double wrappedHeight(const QString& text, const QFont& font, double width) {
    QTextLayout layout;
    return layOut(layout, text, font, width, Qt::AlignLeft);
}

}  // namespace

FooterButton::Columns FooterButton::columns(int width) const {
    // The right-hand text keeps its whole width up to half the row and wraps
    // beyond that; the title wraps in what is left.
    const double inner = std::max(0, width - 2 * padX);
    const double natural = std::ceil(QFontMetricsF(rightFont()).horizontalAdvance(rightText()));
    Columns c;
    c.right = std::min(natural, std::floor(inner / 2));
    c.titleLeft = padX + symbolFrame + gap;
    c.title = std::max(1.0, inner - symbolFrame - gap - c.right - gap);
    return c;
}

int FooterButton::heightForWidth(int width) const {
    const Columns c = columns(width);
    const double line = std::max({QFontMetricsF(titleFont()).height(), QFontMetricsF(rightFont()).height(), symbolSize});
    const double lines = std::max({line, wrappedHeight(text(), titleFont(), c.title),
                                   wrappedHeight(rightText(), rightFont(), c.right)});
    return static_cast<int>(std::ceil(lines)) + 2 * padY;
}

QSize FooterButton::sizeHint() const {
    const double width = padX + symbolFrame + gap + QFontMetricsF(titleFont()).horizontalAdvance(text()) + gap +
                         QFontMetricsF(rightFont()).horizontalAdvance(rightText()) + padX;
    const int wide = static_cast<int>(std::ceil(width));
    // One line, whatever width the row has now: a layout keeps the hint it
    // read while the row was narrow, and would hold every row to that
    // height. The height a width needs comes from heightForWidth.
    return {wide, heightForWidth(QWIDGETSIZE_MAX)};
}

QSize FooterButton::minimumSizeHint() const {
    return {padX * 2 + symbolFrame, heightForWidth(QWIDGETSIZE_MAX)};
}

void FooterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(rect());
    if (hovering_) {
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, Theme::surface());
    }
    const Columns c = columns(width());
    const double top = padY;
    // The symbol and the right-hand text sit on the title's first line.
    const double firstLine = QFontMetricsF(titleFont()).height();
    const QRectF symbolBox(padX + (symbolFrame - symbolSize) / 2, top + (firstLine - symbolSize) / 2, symbolSize,
                           symbolSize);
    Symbols::paint(painter, icon_, symbolBox, Theme::ink());

    QTextLayout right;
    layOut(right, rightText(), rightFont(), c.right, Qt::AlignRight);
    const double rightTop = top + (firstLine - QFontMetricsF(rightFont()).height()) / 2;
    painter.setPen(Theme::secondary());
    right.draw(&painter, QPointF(width() - padX - c.right, rightTop));

    // A title on several lines gets lines of even length.
    QTextLayout title;
    layOut(title, text(), titleFont(), balancedLineWidth(text(), titleFont(), c.title), Qt::AlignLeft);
    painter.setPen(Theme::ink());
    title.draw(&painter, QPointF(c.titleLeft, top));
}

void FooterButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FooterButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// PanelFooter

PanelFooter::PanelFooter(CoreActions& core, std::function<void()> dismiss, UpdaterController* updater, QWidget* parent)
    : QWidget(parent), core_(core), dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("panelFooter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* rule = new Surface(0, Theme::hairline(), this);
    rule->setFixedHeight(1);
    column->addWidget(rule);
    column->addSpacing(6);

    AppState& state = core_.state();
    inspect_ = addRow({}, QStringLiteral("scope"), QLatin1Char('i'), [this] { core_.state().setInspectNext(true); });
    teach_ = addRow({}, QStringLiteral("graduationcap"), QLatin1Char('t'), [this] {
        if (core_.state().teaching()) {
            core_.cancelTeaching(QStringLiteral("Teaching cancelled"));
        } else {
            core_.startTeaching();
        }
    });
    addRow(QStringLiteral("Walkthrough"), QStringLiteral("sparkles"), QLatin1Char('o'), [this] {
        // The panel goes first, so the walkthrough opens on a clear screen.
        if (dismiss_) {
            dismiss_();
        }
        core_.showOnboarding();
    });
    addRow(QStringLiteral("Edit rules"), QStringLiteral("slider.horizontal.3"), QLatin1Char('e'),
           [this] { core_.openDataFolder(); });
    if (updater) {
        FooterButton* update = addRow(QStringLiteral("Check for updates"),
                                      QStringLiteral("arrow.triangle.2.circlepath"), QLatin1Char('u'),
                                      [updater] { updater->checkForUpdates(); });
        update->setHint(Updater::shared().versionText());
    }
    addRow(QStringLiteral("Quit"), QStringLiteral("power"), QLatin1Char('q'), [this] { core_.quit(); });
    for (FooterButton* row : rows_) {
        column->addWidget(row);
    }

    // The privacy line.
    column->addSpacing(8);
    auto* privacy = new QHBoxLayout;
    privacy->setContentsMargins(8, 0, 0, 0);
    privacy->setSpacing(5);
    const int lineHeight = QFontMetrics(SystemFont::font(10.5)).height();
    privacy->addWidget(new SymbolView(QStringLiteral("lock.fill"), 10.5, Theme::secondary(), QSize(11, lineHeight), this));
    privacy->addWidget(makeLabel(QStringLiteral("Private: works offline, never records typing"), 10.5, QFont::Normal,
                                 Theme::secondary(), this));
    privacy->addStretch();
    column->addLayout(privacy);

    bindKeys(this);

    connect(&state, &AppState::inspectNextChanged, this, &PanelFooter::refresh);
    connect(&state, &AppState::teachingChanged, this, &PanelFooter::refresh);
    connect(&state, &AppState::shortcutsChanged, this, &PanelFooter::refresh);
    refresh();
}

FooterButton* PanelFooter::row(QChar key) const {
    for (FooterButton* row : rows_) {
        if (row->key() == key) {
            return row;
        }
    }
    return nullptr;
}

FooterButton* PanelFooter::addRow(const QString& title, const QString& icon, QChar key, std::function<void()> action) {
    auto* button = new FooterButton(title, icon, key, this);
    button->setObjectName(QStringLiteral("footerRow_") + key);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    rows_.append(button);
    return button;
}

void PanelFooter::bindKeys(QWidget* host) {
    qDeleteAll(keys_);
    keys_.clear();
    for (FooterButton* row : std::as_const(rows_)) {
        // Ctrl + key, as a Linux application's own commands are; the desktop
        // keeps Super + key for itself.
        const int qtKey = Qt::Key_A + (row->key().toUpper().unicode() - 'A');
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(qtKey)), host);
        shortcut->setContext(Qt::WindowShortcut);
        // A row hidden with its page still acts.
        connect(shortcut, &QShortcut::activated, row, &QAbstractButton::click);
        keys_.append(shortcut);
    }
}

void PanelFooter::refresh() {
    const AppState& state = core_.state();
    inspect_->setTitle(state.inspectNext() ? QStringLiteral("Click anything to inspect it")
                                           : QStringLiteral("Inspect next click"));
    teach_->setTitle(state.teaching() ? QStringLiteral("Teaching… click a button (Esc cancels)")
                                      : QStringLiteral("Teach a shortcut"));
    teach_->setHint(state.teachShortcut());
}

}  // namespace tipwell
