#include "platform/linux/LinuxBackend.h"

#include "platform/linux/AtspiWorker.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxHotKeys.h"
#include "platform/linux/LinuxKeyboardLayout.h"
#include "platform/linux/LinuxWindowServer.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11EventThread.h"
#include "platform/linux/X11Windows.h"
#include "platform/linux/XInputEventSource.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace tipwell {

std::unique_ptr<LinuxBackend> LinuxBackend::start(const QByteArray& displayName, MainThreadScheduler* mainThread) {
    std::unique_ptr<LinuxBackend> b(new LinuxBackend());
    if (!mainThread) {
        b->ownMainThread_ = std::make_unique<QtMainThreadScheduler>();
        mainThread = b->ownMainThread_.get();
    }
    b->windows_ = std::make_unique<X11Windows>(displayName);
    if (!b->windows_->isConnected()) return nullptr;
    // Qt's own Xlib connection, which the bubble and the dialogs ask on the
    // main thread: losing it must not end the process from inside Xlib either.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        X11Connection::watch(x11->display());
    }
    b->events_ = std::make_unique<X11EventThread>(displayName);
    if (!b->events_->isConnected()) return nullptr;

    X11Windows* windows = b->windows_.get();
    LinuxAccessibility::Windows queries;
    const auto topWindowAt = [windows](QPointF point, std::optional<qint32> pid,
                                       bool fresh) -> std::optional<LinuxAccessibility::Windows::TopWindow> {
        auto list = windows->viewableWindows(fresh);
        if (!list) return std::nullopt;
        for (auto it = list->begin(); it != list->end(); ++it) {
            const X11TopWindow& w = *it;
            if (!w.bounds.contains(point.toPoint())) continue;
            if (pid && w.pid != pid) continue;
            LinuxAccessibility::Windows::TopWindow top{w.pid, w.bounds, w.overrideRedirect};
            top.client = w.client;
            for (auto below = std::next(it); w.pid && below != list->end(); ++below) {
                if (below->pid == w.pid && below->bounds.contains(point.toPoint())) top.beneath.append(below->bounds);
            }
            if (w.overrideRedirect && w.pid) {
                for (const X11TopWindow& o : *list) {
                    if (o.pid != w.pid || o.overrideRedirect) continue;
                    top.owner = o.client;
                    break;
                }
            }
            return top;
        }
        return std::nullopt;
    };
    queries.topWindowAt = [topWindowAt](QPointF point, std::optional<qint32> pid) {
        return topWindowAt(point, pid, false);
    };
    queries.topWindowNow = [topWindowAt](QPointF point, std::optional<qint32> pid) {
        return topWindowAt(point, pid, true);
    };
    queries.placeOf = [windows](quint64 window) { return windows->placeOf(window); };
    queries.titleOf = [windows](quint64 window) { return windows->titleOf(window); };
    queries.activePid = [windows] { return windows->activePid(); };
    queries.activeTitle = [windows] { return windows->activeTitle(); };

    b->worker_ = AtspiWorker::start();
    b->accessibility_ = std::make_unique<LinuxAccessibility>(b->worker_, std::move(queries));
    b->windowServer_ = std::make_unique<LinuxWindowServer>(*b->windows_);
    b->workspace_ = std::make_unique<LinuxWorkspace>(*b->windows_, *b->events_, *mainThread);
    b->eventTapSource_ = std::make_unique<XInputEventSource>(displayName);
    LinuxAccessibility* accessibility = b->accessibility_.get();
    b->windowListener_ = b->events_->addListener([windows, accessibility](X11Connection& c, XEvent& e) {
        windows->noteEvent(e);
        if (e.type == PropertyNotify && e.xproperty.window == c.root() &&
            e.xproperty.atom == c.atom("_NET_ACTIVE_WINDOW")) {
            accessibility->activeApplicationChanged(windows->activePid());
        }
    });
    b->eventTapSource_->setKeyPrivacy(
        [accessibility](std::uint32_t serverTime) { return accessibility->keyIsPrivate(serverTime); });
    accessibility->activeApplicationChanged(windows->activePid());
    b->hotKeys_ = std::make_unique<LinuxHotKeys>(*b->events_, *mainThread);
    b->keyboardLayout_ = std::make_unique<LinuxKeyboardLayout>(*b->events_, *mainThread);
    return b;
}

LinuxBackend::~LinuxBackend() {
    // Users of the event thread go before it; the tap's own thread belongs
    // to whoever runs it and must have been stopped.
    if (events_) events_->removeListener(windowListener_);
    keyboardLayout_.reset();
    hotKeys_.reset();
    workspace_.reset();
    accessibility_.reset();
    // The accessibility worker asks the window connection: it ends (after
    // the clean-up queued on it) before that goes. Element handles still held
    // elsewhere stay harmless.
    if (worker_) worker_->stop();
    worker_.reset();
    events_.reset();
    windowServer_.reset();
    eventTapSource_.reset();
    windows_.reset();
}

Platform LinuxBackend::platform() {
    Platform p;
    p.accessibility = accessibility_.get();
    p.windowServer = windowServer_.get();
    p.workspace = workspace_.get();
    p.eventTapSource = eventTapSource_.get();
    p.keyboardLayout = keyboardLayout_.get();
    p.hotKeys = hotKeys_.get();
    return p;
}

}  // namespace tipwell
