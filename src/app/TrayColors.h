#pragma once
// The colour of the tray icon's body, chosen against what the tray shows
// behind it: the foreground a freedesktop tray announces on its manager
// window (_NET_SYSTEM_TRAY_COLORS), else the tray's own pixels around and
// under the icon, else the application palette. Main thread only.

#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>

namespace tipwell::TrayColors {

// The contrast ratio of two opaque colours, 1 to 21 (WCAG's relative
// luminance).
double contrast(const QColor& a, const QColor& b);
// White or black, whichever stands out more against `background`.
QColor bodyFor(const QColor& background);
// The colour most of `image` shows, read as the median lightness of its
// opaque pixels: an icon's thin strokes on it do not move it. Nothing for
// an image without an opaque pixel.
std::optional<QColor> backgroundOf(const QImage& image);

// The foreground colour the system tray of the display announces; nothing
// when there is no tray, no X display or no such property. From then on the
// X server tells of changes to it (isAnnouncement).
std::optional<QColor> announcedForeground();
// Whether a native event (Qt's nativeEventFilter) says that the tray read
// last has announced other colours.
bool isAnnouncement(const QByteArray& eventType, void* message);
// What the screen shows in `iconGeometry` (screen coordinates) and a few
// pixels around it: the tray's background where the icon leaves it bare.
std::optional<QColor> shownBehind(const QRect& iconGeometry);

}  // namespace tipwell::TrayColors
