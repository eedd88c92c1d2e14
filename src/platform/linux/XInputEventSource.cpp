#include "platform/linux/XInputEventSource.h"

#include "model/KeyLayout.h"
#include "platform/KeyCodes.h"
#include "platform/linux/X11Connection.h"

#include <X11/extensions/XInput2.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace tipwell {

namespace {

std::uint64_t uptimeNanoseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

XInputEventSource::XInputEventSource(QByteArray displayName) : displayName_(std::move(displayName)) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

XInputEventSource::~XInputEventSource() {
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool XInputEventSource::create(std::uint64_t mask, Callback callback) {
    if (!connection_) {
        connection_ = X11Connection::open(displayName_);
        if (!connection_) return false;
        int event = 0, error = 0;
        if (!XQueryExtension(connection_->display(), "XInputExtension", &xiOpcode_, &event, &error)) {
            connection_.reset();
            return false;
        }
        int major = 2, minor = 2;
        if (XIQueryVersion(connection_->display(), &major, &minor) != Success || major < 2) {
            connection_.reset();
            return false;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask em;
        em.deviceid = XIAllMasterDevices;
        em.mask_len = sizeof(bits);
        em.mask = bits;
        X11ErrorTrap trap(connection_->display());
        XISelectEvents(connection_->display(), connection_->root(), &em, 1);
        if (trap.sync() != 0) {
            connection_.reset();
            return false;
        }
        loadButtonMap();
        keys_.setModifierKeys(KeyLayout::shared().modifierKeys());
        seedHeldKeys();
    }
    mask_ = mask;
    callback_ = std::move(callback);
    return true;
}

void XInputEventSource::setEnabled(bool enabled) { enabled_.store(enabled); }

void XInputEventSource::setKeyPrivacy(std::function<bool(std::uint32_t)> suppressKeys) {
    suppressKeys_ = std::move(suppressKeys);
}

void XInputEventSource::stop() {
    stopping_.store(true);
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    }
}

void XInputEventSource::run() {
    if (!connection_) return;
    Display* dpy = connection_->display();
    while (!stopping_.load()) {
        while (!connection_->isLost() && XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                if (event.xmapping.request == MappingPointer) loadButtonMap();
                continue;
            }
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type == GenericEvent && cookie->extension == xiOpcode_ && XGetEventData(dpy, cookie)) {
                handleRaw(cookie->evtype, cookie->data);
                XFreeEventData(dpy, cookie);
            }
            if (stopping_.load()) return;
        }
        if (connection_->isLost()) return;
        pollfd fds[2] = {{connection_->fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Let Xlib notice the closed connection and mark it lost.
            XPending(dpy);
            if (connection_->isLost()) return;
        }
    }
}

void XInputEventSource::loadButtonMap() {
    unsigned char map[256];
    const int n = XGetPointerMapping(connection_->display(), map, sizeof map);
    buttonMap_.assign(map, map + (n > 0 ? n : 0));
}

void XInputEventSource::seedHeldKeys() {
    // Modifiers held while the tap starts still count for the first key.
    char keymap[32];
    XQueryKeymap(connection_->display(), keymap);
    keys_.clear();
    for (int xkb = 8; xkb < 256; ++xkb) {
        if (keymap[xkb / 8] & (1 << (xkb % 8))) {
            const int evdev = xkb - KeyCodes::xkbOffset;
            if (keys_.isModifier(evdev)) keys_.press(evdev);
        }
    }
}

QPointF XInputEventSource::pointer() {
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int state = 0;
    if (XQueryPointer(connection_->display(), connection_->root(), &rootReturn, &child, &rootX, &rootY, &winX, &winY,
                      &state)) {
        lastPointer_ = QPointF(rootX, rootY);
    }
    return lastPointer_;
}

void XInputEventSource::deliver(const InputEvent& event) {
    if (!enabled_.load(std::memory_order_relaxed)) return;
    if (!(mask_ & eventMaskBit(event.type))) return;
    if (callback_) callback_(event);
}

void XInputEventSource::handleRaw(int evtype, const void* rawEvent) {
    const auto* raw = static_cast<const XIRawEvent*>(rawEvent);
    const std::uint64_t now = uptimeNanoseconds();

    switch (evtype) {
    case XI_RawButtonPress:
    case XI_RawButtonRelease: {
        // Raw events carry the physical button; the pointer mapping (for
        // example a left-handed one) says which logical button it is.
        int button = raw->detail;
        if (button >= 1 && button <= static_cast<int>(buttonMap_.size())) button = buttonMap_[button - 1];
        if (button != 1 && button != 3) return;  // wheel and other buttons
        const bool press = evtype == XI_RawButtonPress;
        InputEvent e;
        e.location = pointer();
        e.flags = keys_.flags();
        e.timestamp = now;
        if (press) {
            // The server's time of the press, not the time it is read here:
            // the tap's thread may have been busy reading the click before.
            e.clickState = clicks_.press(button, e.location, static_cast<double>(raw->time) / 1000.0);
            e.type = button == 1 ? EventType::leftMouseDown : EventType::rightMouseDown;
        } else {
            e.clickState = clicks_.release(button);
            e.type = button == 1 ? EventType::leftMouseUp : EventType::rightMouseUp;
        }
        deliver(e);
        return;
    }
    case XI_RawKeyPress:
    case XI_RawKeyRelease: {
        // Which keys are modifiers follows the layout, which may have changed.
        keys_.setModifierKeys(KeyLayout::shared().modifierKeys());
        const std::optional<KeyState::KeyEvent> key =
            keys_.handle(raw->detail - KeyCodes::xkbOffset, evtype == XI_RawKeyPress);
        if (!key) return;
        InputEvent e;
        e.location = lastPointer_;
        e.timestamp = now;
        e.type = key->type;
        e.flags = key->flags;
        e.keyCode = key->keyCode;
        e.autorepeat = key->autorepeat;
        if (suppressKeys_ && suppressKeys_(static_cast<std::uint32_t>(raw->time))) return;
        deliver(e);
        return;
    }
    default:
        return;
    }
}

}  // namespace tipwell
