#include "hint/PointerMotion.h"

#include <QCoreApplication>
#include <QGuiApplication>

#ifdef TIPWELL_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>
#endif

#include <cstdint>

namespace tipwell {

PointerMotion::PointerMotion() = default;

PointerMotion::~PointerMotion() {
    // No request on the way out: the program may be ending because its
    // display went, and the selection goes with the connection anyway.
    watching_ = false;
    if (filterInstalled_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool PointerMotion::start(std::function<void()> moved) {
    moved_ = std::move(moved);
    if (watching_) return true;
    if (!select(true)) return false;
    if (!filterInstalled_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    watching_ = true;
    return true;
}

void PointerMotion::stop() {
    if (!watching_) return;
    watching_ = false;
    select(false);
}

bool PointerMotion::select(bool on) {
#ifdef TIPWELL_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    // Xlib's requests on a broken connection end in a crash.
    if (!display || !x11->connection() || xcb_connection_has_error(x11->connection())) return false;
    if (opcode_ == 0) {
        int opcode = 0, event = 0, error = 0;
        // Qt's own connection has announced its XInput 2 version already (it
        // reads its windows' input through it): announcing a lower one again
        // would be refused. This only learns the opcode.
        opcode_ = XQueryExtension(display, "XInputExtension", &opcode, &event, &error) && opcode > 0 ? opcode : -1;
    }
    if (opcode_ <= 0) return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
    return true;
#else
    Q_UNUSED(on);
    return false;
#endif
}

bool PointerMotion::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef TIPWELL_HAVE_X11
    if (!watching_ || opcode_ <= 0 || eventType != "xcb_generic_event_t") return false;
    // The leading fields of xcb's xcb_ge_generic_event_t.
    struct Head {
        std::uint8_t responseType;
        std::uint8_t extension;
        std::uint16_t sequence;
        std::uint32_t length;
        std::uint16_t eventType;
    };
    const auto* event = static_cast<const Head*>(message);
    if ((event->responseType & 0x7f) != GenericEvent || event->extension != opcode_ || event->eventType != XI_RawMotion)
        return false;
    if (moved_) moved_();
    // Selected by this watch alone: Qt has nothing to do with it.
    return true;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}

}  // namespace tipwell
