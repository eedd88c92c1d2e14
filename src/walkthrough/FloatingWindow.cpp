#include "walkthrough/FloatingWindow.h"

#include "hint/HintPanel.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

#ifdef TIPWELL_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#endif

namespace tipwell::FloatingWindow {

namespace {

constexpr const char* levelProperty = "tipwellWindowLevel";

#ifdef TIPWELL_HAVE_X11
Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}
#endif

}  // namespace

bool compositing() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#ifdef TIPWELL_HAVE_X11
    Display* display = x11Display();
    if (!display) return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return selection != None && XGetSelectionOwner(display, selection) != None;
#else
    return false;
#endif
}

void setLevel(QWidget* window, qint64 level) {
    if (window) window->setProperty(levelProperty, QVariant::fromValue(level));
}

qint64 level(const QWidget* window) {
    if (!window) return 0;
    const QVariant recorded = window->property(levelProperty);
    if (recorded.isValid()) return recorded.toLongLong();
    // A bubble's window carries its level itself.
    if (const auto* bubble = dynamic_cast<const HintPanel*>(window)) return bubble->level();
    return 0;
}

QList<QWidget*> raiseInLevelOrder(const QList<QWidget*>& windows) {
    QList<QWidget*> order;
    for (QWidget* w : windows) {
        if (w && w->isVisible()) order.push_back(w);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const QWidget* a, const QWidget* b) { return level(a) < level(b); });
    for (QWidget* w : order) w->raise();
    return order;
}

void joinAllDesktops(QWidget* window) {
#ifdef TIPWELL_HAVE_X11
    if (!window || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    Display* display = x11Display();
    if (!display) return;
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const unsigned long all = 0xFFFFFFFFul;
    XChangeProperty(display, static_cast<Window>(window->winId()), desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&all), 1);
    XFlush(display);
#else
    Q_UNUSED(window);
#endif
}

void setInputRegion(QWidget* window, const QRegion& region) {
#ifdef TIPWELL_HAVE_X11
    if (!window || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    Display* display = x11Display();
    if (!display) return;
    const qreal ratio = window->devicePixelRatioF();
    std::vector<XRectangle> rects;
    for (const QRect& r : region) {
        const QRect device(QPoint(qRound(r.x() * ratio), qRound(r.y() * ratio)),
                           QSize(qRound(r.width() * ratio), qRound(r.height() * ratio)));
        rects.push_back(XRectangle{static_cast<short>(device.x()), static_cast<short>(device.y()),
                                   static_cast<unsigned short>(device.width()),
                                   static_cast<unsigned short>(device.height())});
    }
    XShapeCombineRectangles(display, static_cast<Window>(window->winId()), ShapeInput, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, Unsorted);
    XFlush(display);
#else
    Q_UNUSED(window);
    Q_UNUSED(region);
#endif
}

std::optional<bool> keyIsDown(quint32 nativeScanCode) {
#ifdef TIPWELL_HAVE_X11
    if (nativeScanCode < 8 || nativeScanCode > 255 || !qGuiApp ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    Display* display = x11Display();
    if (!display) return std::nullopt;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return (keys[nativeScanCode / 8] & (1 << (nativeScanCode % 8))) != 0;
#else
    Q_UNUSED(nativeScanCode);
    return std::nullopt;
#endif
}

bool embedded(const QWidget* window) {
    if (!window || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#ifdef TIPWELL_HAVE_X11
    Display* display = x11Display();
    if (!display) return true;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, static_cast<Window>(window->winId()), &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent != root;
#else
    return true;
#endif
}

}  // namespace tipwell::FloatingWindow
