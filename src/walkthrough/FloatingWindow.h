#pragma once
// What the walkthrough's floating windows share on the desktop: their levels,
// whether translucent windows can be shown at all, the input shape of a window
// with a painted shadow, and raising the windows in level order. Main thread.

#include "platform/WindowServer.h"

#include <QList>
#include <QRegion>

#include <optional>

class QWidget;

namespace tipwell {

// Levels of the program's floating windows. X has no levels: the windows all
// stay on top and are raised in this order, and the program tells its window
// server these numbers for its own windows.
namespace WindowLevel {
inline constexpr qint64 demoLayer = WindowServer::demoLayerLevel;  // 19, click-through
inline constexpr qint64 lessonCard = 21;
inline constexpr qint64 notchPanel = WindowServer::standardLevel(WindowLevelKey::popUpMenu);  // 101
inline constexpr qint64 hintBubble = WindowServer::standardLevel(WindowLevelKey::help) + 1;
}  // namespace WindowLevel

namespace FloatingWindow {

// Whether translucent windows are composited. On X11 that needs a compositing
// manager (the owner of the selection _NET_WM_CM_S<screen>); other platforms
// (offscreen, Wayland) always composite.
bool compositing();

// Records a window's level (the dynamic property "tipwellWindowLevel"); a
// hint bubble's window that has none recorded answers its own level.
void setLevel(QWidget* window, qint64 level);
qint64 level(const QWidget* window);

// Raises the visible windows so that a higher level ends above a lower one;
// windows of one level keep the order given. Answers the order of raising.
QList<QWidget*> raiseInLevelOrder(const QList<QWidget*>& windows);

// On X11 puts the window on every desktop; call before it is first shown.
// Elsewhere nothing.
void joinAllDesktops(QWidget* window);

// On X11 limits where the window takes pointer input to `region` (window
// coordinates); an empty region lets every click through. Elsewhere nothing.
void setInputRegion(QWidget* window, const QRegion& region);

// Whether the key of a native scan code (the X key code) is down on the
// keyboard now; none where the platform cannot say (not X11).
std::optional<bool> keyIsDown(quint32 nativeScanCode);

// Whether a tray icon's window sits in the tray: on X11 one the tray has not
// embedded yet is still a child of the root window, wherever Qt put it.
// Elsewhere true.
bool embedded(const QWidget* window);

}  // namespace FloatingWindow

}  // namespace tipwell
