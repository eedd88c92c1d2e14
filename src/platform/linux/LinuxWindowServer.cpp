#include "platform/linux/LinuxWindowServer.h"

#include "platform/linux/X11Windows.h"

#include <unistd.h>

namespace tipwell {

LinuxWindowServer::LinuxWindowServer(X11Windows& windows)
    : windows_(windows), ownPid_(static_cast<qint32>(getpid())) {}

// X has no window levels: the program's own numbers.
qint64 LinuxWindowServer::windowLevel(WindowLevelKey key) { return standardLevel(key); }

void LinuxWindowServer::setOwnWindowLevel(quint64 windowId, qint64 level) {
    std::lock_guard guard(mutex_);
    ownLevels_.insert(windowId, level);
}

void LinuxWindowServer::forgetOwnWindow(quint64 windowId) {
    std::lock_guard guard(mutex_);
    ownLevels_.remove(windowId);
}

std::optional<QList<WindowInfo>> LinuxWindowServer::onScreenWindows() { return described(false); }

std::optional<QList<WindowInfo>> LinuxWindowServer::currentWindows() { return described(true); }

std::optional<QList<WindowInfo>> LinuxWindowServer::described(bool fresh) {
    auto windows = windows_.viewableWindows(fresh);
    if (!windows) return std::nullopt;
    QHash<quint64, qint64> own;
    {
        std::lock_guard guard(mutex_);
        own = ownLevels_;
    }
    QList<WindowInfo> result;
    result.reserve(static_cast<qsizetype>(windows->size()));
    for (const X11TopWindow& w : *windows) {
        WindowInfo info;
        info.bounds = QRectF(w.bounds);
        info.alpha = w.alpha;
        info.ownerPid = w.pid;
        info.id = w.frame;
        if (w.pid && *w.pid == ownPid_) {
            auto it = own.constFind(w.client);
            if (it == own.constEnd()) it = own.constFind(w.frame);
            if (it != own.constEnd()) info.layer = *it;
        } else {
            info.layer = windowLevel(WindowLevelKey::normal);
        }
        result.append(info);
    }
    return result;
}

QList<DisplayInfo> LinuxWindowServer::displays() { return windows_.displays(); }

std::optional<quint32> LinuxWindowServer::displayAt(QPointF point) {
    for (const DisplayInfo& d : windows_.displays()) {
        if (d.frame.contains(point)) return d.id;
    }
    return std::nullopt;
}

}  // namespace tipwell
