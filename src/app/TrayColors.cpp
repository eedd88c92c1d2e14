#include "app/TrayColors.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef TIPWELL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xproto.h>
#endif

namespace tipwell::TrayColors {

namespace {

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// Around the icon, for the tray's edge beside it.
constexpr int around = 2;

#ifdef TIPWELL_HAVE_X11
// The tray's manager window whose property changes are heard, and the
// property's atom.
unsigned long watchedManager = 0;
unsigned long colorsAtom = 0;
#endif

}  // namespace

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor bodyFor(const QColor& background) {
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    return contrast(white, background) > contrast(black, background) ? white : black;
}

std::optional<QColor> backgroundOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::pair<double, QRgb>> pixels;
    pixels.reserve(static_cast<std::size_t>(argb.width()) * static_cast<std::size_t>(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 250) continue;
            pixels.emplace_back(luminance(QColor::fromRgb(line[x])), line[x]);
        }
    }
    if (pixels.empty()) return std::nullopt;
    const auto middle = pixels.begin() + static_cast<std::ptrdiff_t>(pixels.size() / 2);
    std::nth_element(pixels.begin(), middle, pixels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return QColor::fromRgb(middle->second);
}

std::optional<QColor> announcedForeground() {
#ifdef TIPWELL_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    const Window manager = selection != None ? XGetSelectionOwner(display, selection) : None;
    if (manager == None) return std::nullopt;
    const Atom colors = XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False);
    // A tray may restyle itself while it runs: its manager window tells of
    // each change of the property. Asked again while it is not so: Qt's own
    // tray code sets this program's events there (the window's structure)
    // when the icon is shown, in place of what was asked before.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, manager, &attributes) && !(attributes.your_event_mask & PropertyChangeMask)) {
        XSelectInput(display, manager, attributes.your_event_mask | PropertyChangeMask);
        XFlush(display);
    }
    watchedManager = manager;
    colorsAtom = colors;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A manager window gone since the selection was read leaves an error
    // that Qt's handler logs; the property read then finds nothing.
    const int status = XGetWindowProperty(display, manager, colors, 0, 12, False, XA_CARDINAL, &type, &format,
                                          &count, &after, &data);
    std::optional<QColor> foreground;
    // Twelve 16-bit channels: foreground, error, warning, success.
    if (status == Success && data && type == XA_CARDINAL && format == 32 && count >= 3) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        const auto part = [](unsigned long v) { return static_cast<int>(std::min<unsigned long>(v, 0xffff) >> 8); };
        foreground = QColor(part(values[0]), part(values[1]), part(values[2]));
    }
    if (data) XFree(data);
    return foreground;
#else
    return std::nullopt;
#endif
}

bool isAnnouncement(const QByteArray& eventType, void* message) {
#ifdef TIPWELL_HAVE_X11
    if (watchedManager == 0 || eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    return change->window == watchedManager && change->atom == colorsAtom;
#else
    return false;
#endif
}

std::optional<QColor> shownBehind(const QRect& iconGeometry) {
    if (iconGeometry.isEmpty()) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.center());
    if (!screen) return std::nullopt;
    const QRect area = iconGeometry.adjusted(-around, -around, around, around) & screen->geometry();
    // The whole screen's window, as the user sees it: the tray's pixels and
    // the icon's own, whose bare parts show the tray.
    const QPixmap shot = screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(),
                                            area.width(), area.height());
    if (shot.isNull()) return std::nullopt;
    return backgroundOf(shot.toImage());
}

}  // namespace tipwell::TrayColors
