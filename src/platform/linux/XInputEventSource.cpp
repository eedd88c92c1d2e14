#include "platform/linux/XInputEventSource.h"

#include "model/KeyCodes.h"
#include "model/KeyLayout.h"
#include "platform/linux/KeyPrivacy.h"
#include "platform/linux/X11Connection.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>
#include <X11/Xproto.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>

namespace tipwell {

namespace {

// How long a click waits for its recorded place; the server sends it with
// the raw event, on another connection.
constexpr int recordWaitMs = 250;
// Without the RECORD extension, a click read later than this is dropped.
constexpr long long lateAfterMs = 100;
// Recorded clicks kept for raw events still to come.
constexpr std::size_t recordedKept = 64;

void onRecorded(XPointer closure, XRecordInterceptData* data) {
    if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        const int type = event->u.u.type & 0x7f;
        if (type == ButtonPress || type == ButtonRelease) {
            XInputEventSource::RecordedClick click;
            click.press = type == ButtonPress;
            click.time = event->u.keyButtonPointer.time;
            click.at = QPointF(event->u.keyButtonPointer.rootX, event->u.keyButtonPointer.rootY);
            reinterpret_cast<XInputEventSource*>(closure)->noteRecorded(click);
        }
    }
    XRecordFreeData(data);
}

std::uint64_t uptimeNanoseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

XInputEventSource::XInputEventSource(QByteArray displayName) : displayName_(std::move(displayName)) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

XInputEventSource::~XInputEventSource() {
    if (recordContext_ && recordControl_ && !recordControl_->isLost()) {
        XRecordDisableContext(recordControl_->display(), recordContext_);
        XRecordFreeContext(recordControl_->display(), recordContext_);
        XFlush(recordControl_->display());
    }
    if (wakeFd_ >= 0) close(wakeFd_);
}

void XInputEventSource::startRecording() {
    // As on a server built without the extension (for its tests).
    if (qEnvironmentVariableIsSet("TIPWELL_NO_RECORD")) return;
    recordControl_ = X11Connection::open(displayName_);
    recordData_ = X11Connection::open(displayName_);
    int major = 0, minor = 0, opcode = 0, event = 0, error = 0;
    // Asked first, so that Xlib prints nothing where the server lacks it.
    if (!recordControl_ || !recordData_ ||
        !XQueryExtension(recordControl_->display(), "RECORD", &opcode, &event, &error) ||
        !XRecordQueryVersion(recordControl_->display(), &major, &minor)) {
        recordControl_.reset();
        recordData_.reset();
        return;
    }
    XRecordRange* range = XRecordAllocRange();
    if (!range) {
        recordControl_.reset();
        recordData_.reset();
        return;
    }
    range->device_events.first = ButtonPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    X11ErrorTrap trap(recordControl_->display());
    recordContext_ = XRecordCreateContext(recordControl_->display(), 0, &clients, 1, &range, 1);
    XFree(range);
    if (trap.sync() != 0 || !recordContext_ ||
        !XRecordEnableContextAsync(recordData_->display(), recordContext_, onRecorded,
                                   reinterpret_cast<XPointer>(this))) {
        if (recordContext_) XRecordFreeContext(recordControl_->display(), recordContext_);
        recordContext_ = 0;
        recordControl_.reset();
        recordData_.reset();
        return;
    }
    XFlush(recordData_->display());
}

void XInputEventSource::noteRecorded(const RecordedClick& click) {
    recorded_.push_back(click);
    while (recorded_.size() > recordedKept) recorded_.pop_front();
}

void XInputEventSource::readRecorded() {
    if (recordData_ && !recordData_->isLost()) XRecordProcessReplies(recordData_->display());
}

std::optional<QPointF> XInputEventSource::recordedPlace(bool press, unsigned long serverTime) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(recordWaitMs);
    for (;;) {
        readRecorded();
        for (auto it = recorded_.begin(); it != recorded_.end(); ++it) {
            if (it->press != press || it->time != serverTime) continue;
            const QPointF at = it->at;
            // Those before it belong to clicks already handled or dropped.
            recorded_.erase(recorded_.begin(), it + 1);
            return at;
        }
        if (!recordData_ || recordData_->isLost()) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{recordData_->fd(), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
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
        // The server's record places clicks where they happened; without it
        // the pointer is asked afterwards, and only then is a move in between
        // worth hearing (the answer is not where the click was).
        startRecording();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        if (!recordContext_) XISetMask(bits, XI_RawMotion);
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
            // Motions only matter while still queued behind a click; their
            // data is freed unread.
            if (cookie->type == GenericEvent && cookie->extension == xiOpcode_ && cookie->evtype == XI_RawMotion) {
                continue;
            }
            if (cookie->type == GenericEvent && cookie->extension == xiOpcode_ && XGetEventData(dpy, cookie)) {
                handleRaw(cookie->evtype, cookie->data);
                XFreeEventData(dpy, cookie);
            }
            if (stopping_.load()) return;
        }
        if (connection_->isLost()) return;
        // Recorded clicks are read as they come, so that the server never
        // holds many for this process.
        const bool recording = recordData_ && !recordData_->isLost();
        pollfd fds[3] = {{connection_->fd(), POLLIN, 0},
                         {wakeFd_, POLLIN, 0},
                         {recording ? recordData_->fd() : -1, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 && errno != EINTR) return;
        if (fds[2].revents & POLLIN) readRecorded();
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

bool XInputEventSource::movedSinceLastEvent() {
    // Everything still queued came after the event being handled, and the
    // pointer's answer brought in every event the server sent before it.
    struct Look {
        int opcode;
        bool moved;
    } look{xiOpcode_, false};
    XEvent unused;
    XCheckIfEvent(
        connection_->display(), &unused,
        [](Display*, XEvent* e, XPointer argument) -> Bool {
            auto* l = reinterpret_cast<Look*>(argument);
            if (e->type == GenericEvent && e->xcookie.extension == l->opcode && e->xcookie.evtype == XI_RawMotion) {
                l->moved = true;
            }
            return False;
        },
        reinterpret_cast<XPointer>(&look));
    return look.moved;
}

bool XInputEventSource::readLate(unsigned long serverTime) {
    // The server's clock runs beside ours; the smallest gap seen between an
    // event's time and its reading is the way here, anything more is delay.
    const auto local = static_cast<long long>(uptimeNanoseconds() / 1'000'000);
    const long long gap = local - static_cast<long long>(serverTime);
    if (!smallestGap_ || gap < *smallestGap_) smallestGap_ = gap;
    // A pointer moved by a warp (no device moved it) sends no motion to see:
    // only a click read at once is placed where the pointer is.
    return gap - *smallestGap_ > lateAfterMs;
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
        bool& dropped = button == 1 ? leftDropped_ : rightDropped_;
        InputEvent e;
        // Read late (a stopped or starved process) the pointer may be far from
        // where the click was, and naming what lies under it now would name
        // something else: a click whose place is not known goes unsaid, and
        // so does a release whose press went unsaid.
        bool known = true;
        if (recordContext_) {
            const std::optional<QPointF> at = recordedPlace(press, raw->time);
            known = at.has_value();
            if (at) e.location = lastPointer_ = *at;
        } else {
            e.location = pointer();
            known = !movedSinceLastEvent() && !readLate(raw->time);
        }
        if (press) {
            dropped = !known;
            if (dropped) return;
        } else if (std::exchange(dropped, false) || !known) {
            return;
        }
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
        // When it was typed: the key may wait here for its privacy verdict
        // while the layout switches, and is read on the layout it was typed on.
        e.timestamp = KeyPrivacy::uptimeOfServerTime(static_cast<std::uint32_t>(raw->time));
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
