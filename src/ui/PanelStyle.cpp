#include "ui/PanelStyle.h"

#include "ui/Theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace tipwell {

namespace {

// Thumb metrics: the bar's width, the thumb's inset from its edges.
constexpr int barWidth = 8;
constexpr int thumbInset = 2;
constexpr int thumbMinLength = 28;
// The thumb is ink at this opacity: about 3:1 against the white page.
constexpr double thumbAlpha = 0.5;

QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString barSheet(bool thumbShown) {
    const QColor thumb = thumbShown ? Colors::withAlpha(Theme::ink(), thumbAlpha) : QColor(Qt::transparent);
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; border: none; width: %1px; margin: 0; }"
               "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: %4px;"
               " margin: %5px %5px %5px %5px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(barWidth)
        .arg(rgba(thumb))
        .arg((barWidth - 2 * thumbInset) / 2)
        .arg(thumbMinLength)
        .arg(thumbInset);
}

// Styles the tooltip window Qt shows for a widget of one panel. Qt makes the
// window without a parent and gives it a style sheet of its own just before
// showing it, so the widget's tooltip event says whose the next one is and
// the window is restyled as it shows; a window already up that is reused
// for the new text is restyled right after.
class ToolTipStyler : public QObject {
public:
    explicit ToolTipStyler(QWidget* panel) : QObject(panel), panel_(panel) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            pending_ = widget == panel_ || panel_->isAncestorOf(widget);
            if (pending_) QTimer::singleShot(0, this, [] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->inherits("QTipLabel") && top->isVisible()) style(top);
                }
            });
        } else if (event->type() == QEvent::Show && pending_ && watched->inherits("QTipLabel")) {
            pending_ = false;
            style(static_cast<QWidget*>(watched));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void style(QWidget* tip) {
        const QString sheet = PanelStyle::toolTipSheet();
        if (tip->styleSheet() == sheet) return;
        tip->setStyleSheet(sheet);
        tip->resize(tip->sizeHint());
    }

    QWidget* panel_;
    bool pending_ = false;
};

}  // namespace

namespace PanelStyle {

QString toolTipSheet() {
    return QStringLiteral(
               "color: %1; background-color: %2; border: 1px solid %3; border-radius: 5px;"
               " padding: 3px 5px; font-family: \"Inter\", \"DejaVu Sans\"; font-size: 12px;")
        .arg(rgba(Theme::ink()), rgba(QColor(Qt::white)), rgba(Colors::withAlpha(Theme::ink(), 0.2)));
}

void styleToolTips(QWidget* panel) {
    new ToolTipStyler(panel);
}

void useThinScrollBar(QAbstractScrollArea* area) {
    auto* bar = new ThinScrollBar;
    bar->setObjectName(QStringLiteral("thinScrollBar"));
    area->setVerticalScrollBar(bar);
    bar->watch(area->viewport());
    new ScrollFade(area, ScrollFade::Edge::top);
    new ScrollFade(area, ScrollFade::Edge::bottom);
}

}  // namespace PanelStyle

ScrollFade::ScrollFade(QAbstractScrollArea* area, Edge edge) : QWidget(area), area_(area), edge_(edge) {
    setObjectName(edge == Edge::top ? QStringLiteral("scrollFadeTop") : QStringLiteral("scrollFadeBottom"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    area->viewport()->installEventFilter(this);
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QAbstractSlider::rangeChanged, this, [this] { refresh(); });
    connect(bar, &QAbstractSlider::valueChanged, this, [this] { refresh(); });
}

void ScrollFade::refresh() {
    const QScrollBar* bar = area_->verticalScrollBar();
    const bool more = edge_ == Edge::top ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    const QRect port = area_->viewport()->geometry();
    const int side = std::min(depth, port.height() / 3);
    setGeometry(port.x(), edge_ == Edge::top ? port.top() : port.bottom() + 1 - side, port.width(), side);
    setVisible(more && side > 0);
    if (isVisible()) raise();
}

bool ScrollFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void ScrollFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The page's own background, so the fade reads as the page going on.
    const QColor page = palette().color(QPalette::Window);
    QLinearGradient fade(0, edge_ == Edge::top ? height() : 0, 0, edge_ == Edge::top ? 0 : height());
    QColor clear = page;
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(1, page);
    painter.fillRect(rect(), fade);
}

ThinScrollBar::ThinScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setAttribute(Qt::WA_Hover);
    setStyleSheet(barSheet(false));
    hide_.setSingleShot(true);
    hide_.setInterval(lingerMs);
    connect(&hide_, &QTimer::timeout, this, [this] {
        if (!underMouse() && !isSliderDown()) setThumbShown(false);
    });
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        setThumbShown(true);
        hide_.start();
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { hide_.start(); });
}

void ThinScrollBar::watch(QWidget* list) {
    list->setAttribute(Qt::WA_Hover);
    list->installEventFilter(this);
}

bool ThinScrollBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::HoverEnter || type == QEvent::HoverMove) && maximum() > minimum()) {
        setThumbShown(true);
        hide_.start();
    }
    return QScrollBar::eventFilter(watched, event);
}

void ThinScrollBar::setThumbShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    setStyleSheet(barSheet(shown));
}

void ThinScrollBar::enterEvent(QEnterEvent* event) {
    QScrollBar::enterEvent(event);
    hide_.stop();
    setThumbShown(true);
}

void ThinScrollBar::leaveEvent(QEvent* event) {
    QScrollBar::leaveEvent(event);
    hide_.start();
}

void ThinScrollBar::showEvent(QShowEvent* event) {
    QScrollBar::showEvent(event);
    // A list that appears with more below says so once.
    setThumbShown(true);
    hide_.start();
}

}  // namespace tipwell
