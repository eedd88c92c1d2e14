#include "walkthrough/GlassPanel.h"

#include "ui/Motion.h"
#include "ui/Shadow.h"
#include "ui/Theme.h"
#include "walkthrough/FloatingWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace tipwell {

namespace {

constexpr double placeSeconds = 0.22;
constexpr double dismissSeconds = 0.18;
constexpr double shadowRadius = 24;
constexpr double shadowDrop = 10;

QColor withAlpha(QColor color, double a) {
    color.setAlphaF(static_cast<float>(a));
    return color;
}

// The glass without a blur behind it: a dark or a light surface. No desktop
// here blurs what lies behind a window, so the glass is all but opaque:
// anything more see-through lets the text of the window behind read.
constexpr double unblurredGlassAlpha = 0.96;

QColor glass(bool dark, bool translucent) {
    if (dark) {
        return translucent ? withAlpha(Brand::ink(), unblurredGlassAlpha) : QColor::fromRgbF(0.17f, 0.17f, 0.2f);
    }
    return translucent ? withAlpha(Brand::wash(), unblurredGlassAlpha) : Brand::wash();
}

QColor hairline(bool dark) { return dark ? withAlpha(Qt::white, 0.14) : withAlpha(Brand::ink(), 0.1); }

}  // namespace

GlassPanel::GlassPanel(Kind kind, QWidget* content, std::optional<bool> translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      kind_(kind),
      translucent_(translucent.value_or(FloatingWindow::compositing())),
      margins_(shadowMargins(kind, translucent_)),
      content_(content),
      move_(this, "geometry"),
      fade_(this, "windowOpacity") {
    setObjectName(kind == Kind::notch ? QStringLiteral("notchPanel") : QStringLiteral("lessonCard"));
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    FloatingWindow::setLevel(this, level(kind));
    FloatingWindow::joinAllDesktops(this);
    if (content_) {
        content_->setParent(this);
        content_->show();
    }
    QObject::connect(&fade_, &QPropertyAnimation::finished, this, [this] {
        // A panel shown again meanwhile has its alpha back and stays.
        if (fade_.endValue().toDouble() == 0 && windowOpacity() == 0) hide();
    });
}

int GlassPanel::width(Kind kind) { return kind == Kind::notch ? 400 : 448; }

qint64 GlassPanel::level(Kind kind) { return kind == Kind::notch ? WindowLevel::notchPanel : WindowLevel::lessonCard; }

double GlassPanel::cornerRadius(Kind kind) { return kind == Kind::notch ? 28 : 24; }

bool GlassPanel::squareTop(Kind kind) { return kind == Kind::notch; }

bool GlassPanel::movable(Kind kind) { return kind == Kind::card; }

double GlassPanel::fadeInSeconds(Kind kind) { return kind == Kind::notch ? 0.42 : 0.25; }

bool GlassPanel::dark(Kind kind) { return kind == Kind::notch; }

QPainterPath GlassPanel::shape(Kind kind, const QRectF& rect) {
    const double r = std::min({cornerRadius(kind), rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    if (squareTop(kind)) {
        QPainterPath top;
        top.addRect(QRectF(rect.left(), rect.top(), rect.width(), std::min(r + 1, rect.height())));
        path = path.united(top);
    }
    return path.simplified();
}

QMargins GlassPanel::shadowMargins(Kind kind, bool translucent) {
    if (!translucent) return {};
    const int reach = static_cast<int>(std::ceil(Shadow::reach(shadowRadius)));
    const int top = kind == Kind::notch ? 0 : reach - static_cast<int>(shadowDrop);
    return {reach, top, reach, reach + static_cast<int>(shadowDrop)};
}

QRect GlassPanel::placement(Kind kind, int height, const QRect& frame, const QRect& visibleFrame) {
    const int w = width(kind);
    if (kind == Kind::notch) {
        // Hangs from the work area's top: a desktop's top bar keeps its strip.
        const double x = visibleFrame.x() + visibleFrame.width() / 2.0 - w / 2.0;
        return {static_cast<int>(std::lround(x)), visibleFrame.y(), w, height};
    }
    const double x = visibleFrame.x() + visibleFrame.width() / 2.0 - w / 2.0;
    const double y = visibleFrame.y() + visibleFrame.height() / 2.0 - height / 2.0 - 0.04 * visibleFrame.height();
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), w, height};
}

int GlassPanel::fittingHeight() const {
    if (!content_) return 0;
    const int w = width(kind_);
    const int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    return std::max(0, h);
}

QRect GlassPanel::panelGeometry() const { return geometry().marginsRemoved(margins_); }

QRect GlassPanel::windowRectFor(const QRect& panel) const { return panel.marginsAdded(margins_); }

bool GlassPanel::dismissing() const {
    return fade_.state() == QAbstractAnimation::Running && fade_.endValue().toDouble() == 0;
}

bool GlassPanel::animating() const {
    return move_.state() == QAbstractAnimation::Running || fade_.state() == QAbstractAnimation::Running;
}

void GlassPanel::place(QScreen* screen, bool animated) {
    if (!screen) return;
    place(screen->geometry(), screen->availableGeometry(), animated);
}

void GlassPanel::place(const QRect& frame, const QRect& visibleFrame, bool animated) {
    const QRect target = windowRectFor(placement(kind_, fittingHeight(), frame, visibleFrame));
    const bool moving = move_.state() == QAbstractAnimation::Running;
    if (target == (moving ? move_.endValue().toRect() : geometry())) return;
    move_.stop();
    if (!animated || !isVisible()) {
        setGeometry(target);
        fitContent();  // a hidden window gets its resize event only when shown
        return;
    }
    move_.setDuration(Motion::ms(placeSeconds));
    move_.setEasingCurve(Motion::easeInOut());
    move_.setStartValue(geometry());
    move_.setEndValue(target);
    move_.start();
}

void GlassPanel::present(QScreen* screen) {
    if (!screen) return;
    move_.stop();
    fade_.stop();
    place(screen, false);
    const QRect target = geometry();
    setWindowOpacity(0);
    QRect start = target;
    if (kind_ == Kind::notch) start.translate(0, -panelGeometry().height());
    setGeometry(start);
    show();
    takeKeyboard();

    const int duration = Motion::ms(fadeInSeconds(kind_));
    if (start != target) {
        move_.setDuration(duration);
        move_.setEasingCurve(Motion::panelIn());
        move_.setStartValue(start);
        move_.setEndValue(target);
        move_.start();
    }
    fade_.setDuration(duration);
    fade_.setEasingCurve(Motion::panelIn());
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    fade_.start();
}

void GlassPanel::reshow(QScreen* screen) {
    if (dismissing()) {
        fade_.stop();
        setWindowOpacity(1);
    }
    place(screen, true);
    takeKeyboard();
}

void GlassPanel::dismiss() {
    fade_.stop();
    fade_.setDuration(Motion::ms(dismissSeconds));
    fade_.setEasingCurve(Motion::easeInOut());
    fade_.setStartValue(windowOpacity());
    fade_.setEndValue(0.0);
    fade_.start();
}

void GlassPanel::clearContent() {
    delete content_.data();
    content_ = nullptr;
}

void GlassPanel::takeKeyboard() {
    raise();
    activateWindow();
}

void GlassPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF panel = QRectF(rect()).marginsRemoved(QMarginsF(margins_));
    const QPainterPath outline = shape(kind_, panel);
    if (translucent_) {
        Shadow::paint(painter, outline, withAlpha(QColor(Qt::black), 0.28), shadowRadius, QPointF(0, shadowDrop));
    }
    painter.fillPath(outline, glass(dark(kind_), translucent_));
    painter.setPen(QPen(hairline(dark(kind_)), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape(kind_, panel.adjusted(0.5, squareTop(kind_) ? -1 : 0.5, -0.5, -0.5)));
}

void GlassPanel::resizeEvent(QResizeEvent*) { fitContent(); }

void GlassPanel::fitContent() {
    if (content_) content_->setGeometry(rect().marginsRemoved(margins_));
    updateShape();
}

void GlassPanel::showEvent(QShowEvent*) { updateShape(); }

void GlassPanel::updateShape() {
    const QRect panel = rect().marginsRemoved(margins_);
    const QRegion region(shape(kind_, QRectF(panel)).toFillPolygon().toPolygon());
    if (!translucent_) {
        setMask(region);
    } else if (windowHandle()) {
        FloatingWindow::setInputRegion(this, region);
    }
}

void GlassPanel::mousePressEvent(QMouseEvent* event) {
    if (movable(kind_) && event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace tipwell
