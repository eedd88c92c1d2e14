#include "walkthrough/DemoOverlay.h"

#include "model/Log.h"
#include "platform/Clock.h"
#include "walkthrough/FloatingWindow.h"
#include "walkthrough/ReduceMotion.h"

#include <QScreen>
#include <QVBoxLayout>

namespace tipwell {

DemoOverlay::DemoOverlay(std::function<bool()> reduceMotion, DemoView::Clock clock, std::optional<bool> compositing)
    : model_(std::make_unique<DemoModel>()),
      reduceMotion_(reduceMotion ? std::move(reduceMotion) : std::function<bool()>(ReduceMotion::system)),
      clock_(clock ? std::move(clock) : DemoView::Clock([] {
          static SystemClock system;
          return system.uptime();
      })),
      compositing_(compositing) {}

DemoOverlay::~DemoOverlay() { close(); }

void DemoOverlay::show(QScreen* screen) {
    if (screen) show(screen->geometry());
}

void DemoOverlay::show(const QRect& frame) {
    if (!compositing_) compositing_ = FloatingWindow::compositing();
    if (!*compositing_) {
        if (!toldNoCompositing_) {
            logLine(QStringLiteral("no compositing manager runs; the walkthrough shows no demo layer"));
            toldNoCompositing_ = true;
        }
        return;
    }
    if (!window_) make();
    window_->setGeometry(frame);
    window_->show();
    window_->raise();
}

void DemoOverlay::make() {
    auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                            Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                                            Qt::NoDropShadowWindowHint);
    window->setObjectName(QStringLiteral("demoOverlay"));
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setFocusPolicy(Qt::NoFocus);
    FloatingWindow::setLevel(window, WindowLevel::demoLayer);
    FloatingWindow::joinAllDesktops(window);

    auto* view = new DemoView(*model_, reduceMotion_(), clock_(), clock_, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window_ = window;
    view_ = view;
}

void DemoOverlay::close() {
    if (!window_) return;
    window_->hide();
    delete window_.data();
    window_ = nullptr;
    view_ = nullptr;
}

}  // namespace tipwell
