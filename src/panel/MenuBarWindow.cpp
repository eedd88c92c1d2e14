#include "panel/MenuBarWindow.h"

#include "panel/MenuBarView.h"

#include "app/AppState.h"
#include "app/CoreActions.h"
#include "ui/KeyboardFocus.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tipwell {

namespace {

// Space between the tray icon (or the pointer) and the panel.
constexpr int gap = 4;
// A click on the tray icon first takes activation from the open panel, which
// hides it, and then arrives as a toggle; within this time it stays closed.
constexpr qint64 reopenGuardMs = 300;

QScreen* screenAt(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

}  // namespace

MenuBarWindow::MenuBarWindow(CoreActions& core, const PanelPageFactories& factories, Mode mode, QWidget* parent)
    : QWidget(parent), core_(core), mode_(mode), factories_(factories) {
    setObjectName(QStringLiteral("menuBarWindow"));
    setWindowTitle(QStringLiteral("Tipwell"));
    if (mode_ == Mode::trayPanel) {
        // A tool window, not a popup: a popup grabs the input and closes on
        // Esc, which the pages use to go back.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    } else {
        setWindowFlags(Qt::Window);
    }
    // Closing the panel only hides it; hints go on.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(MenuBarView::panelWidth);
    connect(&core.state(), &AppState::packNoticeChanged, this, [this] {
        if (!isVisible() && core_.state().packNotice()) resultWaiting_ = true;
    });
}

MenuBarView* MenuBarWindow::view() {
    if (!view_) {
        view_ = new MenuBarView(core_, factories_, this);
        layout()->addWidget(view_);
        resize(MenuBarView::panelWidth, std::max(1, view_->contentHeight()));
    }
    return view_;
}

QPoint MenuBarWindow::placement(const QSize& size, const QRect& trayGeometry, const QPoint& pointer,
                                const QRect& available) {
    int x = 0;
    int y = 0;
    if (trayGeometry.isEmpty()) {
        x = pointer.x() - size.width() / 2;
        y = pointer.y() + gap;
    } else {
        x = trayGeometry.x() + trayGeometry.width() / 2 - size.width() / 2;
        if (trayGeometry.center().y() < available.center().y()) {
            y = trayGeometry.bottom() + 1 + gap;
        } else {
            y = trayGeometry.top() - gap - size.height();
        }
    }
    const int right = available.right() + 1 - size.width();
    const int bottom = available.bottom() + 1 - size.height();
    x = std::clamp(x, available.left(), std::max(available.left(), right));
    y = std::clamp(y, available.top(), std::max(available.top(), bottom));
    return {x, y};
}

int MenuBarWindow::roomBeside(const QRect& trayGeometry, const QRect& available) {
    if (trayGeometry.center().y() < available.center().y()) {
        return available.bottom() + 1 - (trayGeometry.bottom() + 1 + gap);
    }
    return trayGeometry.top() - gap - available.top();
}

void MenuBarWindow::toggle(const QRect& trayGeometry) {
    if (isVisible()) {
        hide();
        return;
    }
    if (autoHidden_.isValid() && autoHidden_.elapsed() < reopenGuardMs) {
        autoHidden_.invalidate();
        return;
    }
    open(trayGeometry);
}

void MenuBarWindow::open(const QRect& trayGeometry) {
    view();
    const bool wasShown = isVisible();
    if (!wasShown && !resultWaiting_) {
        // The panel opens on its home page, whatever page it was left on,
        // unless a result came back to that page while it was closed (a
        // dialog took its place).
        core_.stopCapturingKeys();
        core_.state().setOpenGroup(std::nullopt);
        core_.state().setShowPacks(false);
    }
    resultWaiting_ = false;
    QRect available;
    const QPoint pointer = QCursor::pos();
    if (mode_ == Mode::trayPanel) {
        const QPoint anchor = trayGeometry.isEmpty() ? pointer : trayGeometry.center();
        QScreen* screen = screenAt(anchor);
        available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
        // Never over the icon it opens from: no taller than the room on the
        // icon's side (the page scrolls), so a second click reaches the icon.
        setMaximumHeight(trayGeometry.isEmpty() ? QWIDGETSIZE_MAX : std::max(1, roomBeside(trayGeometry, available)));
        // The natural height first, so that the place is chosen for it.
        const QSize wanted(MenuBarView::panelWidth,
                           std::min({std::max(1, view()->contentHeight()), available.height(), maximumHeight()}));
        resize(wanted);
        move(placement(wanted, trayGeometry, pointer, available));
        // Above an icon in the screen's lower half the panel grows upwards,
        // so that it never covers the icon or passes the screen's bottom.
        const bool above = !trayGeometry.isEmpty() && trayGeometry.center().y() >= available.center().y();
        view_->setBottomAnchor(above ? std::optional<int>(std::min(trayGeometry.top() - gap, available.bottom() + 1))
                                     : std::nullopt);
    }
    show();
    view()->refit();
    if (mode_ == Mode::trayPanel) {
        // Before the first show the content measures taller than it lays out;
        // place again for the height it really has, then cap it below its top.
        move(placement(size(), trayGeometry, pointer, available));
        view_->refit();
    }
    raise();
    activateWindow();
    // The keyboard starts at the first control; its ring shows once a key
    // is pressed.
    if (!wasShown) {
        if (QWidget* first = KeyboardFocus::firstControl(view())) {
            first->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
}

void MenuBarWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (mode_ == Mode::trayPanel && event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        autoHidden_.start();
        hide();
    }
}

}  // namespace tipwell
