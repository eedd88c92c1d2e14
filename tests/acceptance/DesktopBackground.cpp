#include "DesktopBackground.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

namespace tipwell::testing {

void setBackground(Display* dpy, const QColor& color) {
    const Window root = DefaultRootWindow(dpy);
    const Pixmap pixmap = XCreatePixmap(dpy, root, 1, 1, static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, gc, color.rgb() & 0xFFFFFFu);
    XFillRectangle(dpy, pixmap, gc, 0, 0, 1, 1);
    XFreeGC(dpy, gc);
    XSetWindowBackgroundPixmap(dpy, root, pixmap);
    XClearWindow(dpy, root);
    const Atom property = XInternAtom(dpy, "_XROOTPMAP_ID", False);
    XChangeProperty(dpy, root, property, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pixmap),
                    1);
    XSync(dpy, False);
}

int distance(QRgb a, const QColor& b) {
    return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()), std::abs(qBlue(a) - b.blue())});
}

}  // namespace tipwell::testing
