#pragma once
// The window server on X11: the stacked top-level windows (EWMH and the X
// window tree), the levels of this program's own windows as it registers
// them, and the displays (XRandR monitors).

#include "platform/WindowServer.h"

#include <QHash>

#include <mutex>

namespace tipwell {

class X11Windows;

class LinuxWindowServer final : public WindowServer {
public:
    explicit LinuxWindowServer(X11Windows& windows);

    std::optional<QList<WindowInfo>> onScreenWindows() override;
    std::optional<QList<WindowInfo>> currentWindows() override;
    qint64 windowLevel(WindowLevelKey key) override;
    std::optional<quint32> displayAt(QPointF point) override;
    QList<DisplayInfo> displays() override;

    // X has no window levels: this program's own windows tell theirs here
    // (by X window id, as QWindow::winId() gives it). A window of this
    // process that registered none has no level.
    void setOwnWindowLevel(quint64 windowId, qint64 level);
    void forgetOwnWindow(quint64 windowId);

private:
    std::optional<QList<WindowInfo>> described(bool fresh);

    X11Windows& windows_;
    qint32 ownPid_;
    std::mutex mutex_;
    QHash<quint64, qint64> ownLevels_;
};

}  // namespace tipwell
