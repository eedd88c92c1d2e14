#pragma once
// The on-screen window list (front to back), window levels and displays.

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace tipwell {

struct WindowInfo {
    std::optional<QRectF> bounds;   // global, top-left origin
    std::optional<double> alpha;
    std::optional<qint32> ownerPid;
    std::optional<qint64> layer;    // the window level
    std::optional<quint64> id = {};  // the window system's own id, where it gives one
};

// The window levels the program asks for by name.
enum class WindowLevelKey { normal, floating, statusBar, popUpMenu, help, screenSaver, cursor };

struct DisplayInfo {
    quint32 id = 0;
    QRectF frame;          // global, top-left origin
    QRectF visibleFrame;   // without menu bar and dock
};

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // The windows on screen, front to back, without desktop elements; nothing
    // when the list cannot be had.
    virtual std::optional<QList<WindowInfo>> onScreenWindows() = 0;
    // The same as the server has them at this moment, never a list read for
    // an earlier question (the questions after it get this reading): for
    // deciding whether a window has come or gone.
    virtual std::optional<QList<WindowInfo>> currentWindows() { return onScreenWindows(); }

    virtual qint64 windowLevel(WindowLevelKey key) = 0;

    // The display under a global point (at most one).
    virtual std::optional<quint32> displayAt(QPointF point) = 0;

    virtual QList<DisplayInfo> displays() = 0;

    // The level of the hint bubble: the help window level plus one.
    qint64 bubbleLevel() { return windowLevel(WindowLevelKey::help) + 1; }
    // The numbers of the platform the design was written for, so that levels
    // compare the same way on every backend.
    static constexpr qint64 standardLevel(WindowLevelKey key) {
        switch (key) {
        case WindowLevelKey::normal: return 0;
        case WindowLevelKey::floating: return 3;
        case WindowLevelKey::statusBar: return 25;
        case WindowLevelKey::popUpMenu: return 101;
        case WindowLevelKey::help: return 200;
        case WindowLevelKey::screenSaver: return 1000;
        case WindowLevelKey::cursor: return 2147483630;
        }
        return 0;
    }
    // The level of the walkthrough's click-through demo layer.
    static constexpr qint64 demoLayerLevel = 19;
};

}  // namespace tipwell
