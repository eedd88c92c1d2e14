#include "platform/linux/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <unordered_set>

namespace tipwell {

namespace {

struct TreeChildren {
    Window* items = nullptr;
    unsigned int count = 0;
    ~TreeChildren() {
        if (items) XFree(items);
    }
};

}  // namespace

X11Windows::X11Windows(QByteArray displayName, double snapshotSeconds)
    : connection_(X11Connection::open(displayName)),
      snapshotLifetime_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(std::max(snapshotSeconds, 0.0)))) {
    // The root's children coming, going, moving and restacking, heard on
    // this connection so that each read knows which windows changed.
    if (connection_) {
        XSelectInput(connection_->display(), connection_->root(), SubstructureNotifyMask);
        XFlush(connection_->display());
    }
}

X11Windows::~X11Windows() = default;

std::optional<qint32> X11Windows::pidOf(Window w) {
    auto pid = connection_->firstLong(w, connection_->atom("_NET_WM_PID"), XA_CARDINAL);
    if (!pid || *pid == 0 || *pid > 0x7fffffffUL) return std::nullopt;
    return static_cast<qint32>(*pid);
}

Window X11Windows::findClient(Window frame, int depth) {
    // The client is the window that carries WM_STATE (set by the window
    // manager on the windows it manages).
    if (connection_->longs(frame, connection_->atom("WM_STATE"), AnyPropertyType, 1)) return frame;
    if (depth <= 0) return 0;
    Window root = 0, parent = 0;
    TreeChildren children;
    if (!XQueryTree(connection_->display(), frame, &root, &parent, &children.items, &children.count)) return 0;
    for (unsigned int i = children.count; i-- > 0;) {
        if (Window found = findClient(children.items[i], depth - 1)) return found;
    }
    return 0;
}

const X11Windows::Cached& X11Windows::describe(Window frame, bool overrideRedirect) {
    auto it = cache_.find(frame);
    if (it != cache_.end()) return it->second;
    X11WindowBatch batch(*connection_);
    return remember(frame, overrideRedirect, batch.describe({{frame, overrideRedirect, std::nullopt}}).front());
}

const X11Windows::Cached& X11Windows::remember(Window frame, bool overrideRedirect,
                                               const X11WindowBatch::Description& d) {
    Cached c;
    c.overrideRedirect = overrideRedirect;
    c.client = d.client;
    c.pid = d.pid;
    c.desktop = d.desktop;
    c.normalType = d.normalType;
    c.skipTaskbar = d.skipTaskbar;
    // Opacity, type and state changes of the frame and its client.
    for (Window w : {frame, c.client}) {
        if (watched_.emplace(w, frame).second) XSelectInput(connection_->display(), w, PropertyChangeMask);
    }
    return cache_.insert_or_assign(frame, c).first->second;
}

void X11Windows::readKind(Window client, Cached& c) {
    if (auto types = connection_->longs(client, connection_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM)) {
        const Atom desktop = connection_->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        const Atom normal = connection_->atom("_NET_WM_WINDOW_TYPE_NORMAL");
        const Atom dialog = connection_->atom("_NET_WM_WINDOW_TYPE_DIALOG");
        c.desktop = std::find(types->begin(), types->end(), desktop) != types->end();
        c.normalType = types->empty() || std::any_of(types->begin(), types->end(), [&](unsigned long t) {
                           return t == normal || t == dialog;
                       });
    }
    if (auto states = connection_->longs(client, connection_->atom("_NET_WM_STATE"), XA_ATOM)) {
        const Atom skip = connection_->atom("_NET_WM_STATE_SKIP_TASKBAR");
        c.skipTaskbar = std::find(states->begin(), states->end(), skip) != states->end();
    }
}

void X11Windows::forget(unsigned long window) {
    cache_.erase(window);
    markChanged(window);
}

void X11Windows::markChanged(unsigned long window) {
    shapes_.erase(window);
    // A client's opacity counts for its frame.
    auto it = watched_.find(window);
    if (it != watched_.end()) shapes_.erase(it->second);
}

void X11Windows::noteEvent(const XEvent& event) {
    std::lock_guard guard(mutex_);
    // What this connection heard meanwhile, so that it does not pile up
    // between reads.
    if (connection_ && !connection_->isLost()) takeQueuedEvents();
    switch (event.type) {
    case CreateNotify: forget(event.xcreatewindow.window); break;
    case DestroyNotify: forget(event.xdestroywindow.window); break;
    case ReparentNotify:
        // The frame a client moved into was described without it.
        forget(event.xreparent.window);
        forget(event.xreparent.parent);
        break;
    case ConfigureNotify: markChanged(event.xconfigure.window); break;
    case MapNotify: markChanged(event.xmap.window); break;
    case UnmapNotify: markChanged(event.xunmap.window); break;
    case CirculateNotify: markChanged(event.xcirculate.window); break;
    default: return;
    }
    snapshot_.reset();
}

void X11Windows::takeQueuedEvents() {
    Display* dpy = connection_->display();
    const Atom opacity = connection_->atom("_NET_WM_WINDOW_OPACITY");
    // What decides a window's description: its kind, state, process and
    // whether the window manager manages it.
    const Atom described[] = {connection_->atom("_NET_WM_WINDOW_TYPE"), connection_->atom("_NET_WM_STATE"),
                              connection_->atom("_NET_WM_PID"), connection_->atom("WM_STATE")};
    // What identifies a client's application.
    const Atom identifying[] = {connection_->atom("_GTK_APPLICATION_ID"),
                                connection_->atom("_KDE_NET_WM_DESKTOP_FILE"), XA_WM_CLASS};
    while (XEventsQueued(dpy, QueuedAfterReading) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        switch (e.type) {
        case CreateNotify: forget(e.xcreatewindow.window); break;
        case DestroyNotify:
            forget(e.xdestroywindow.window);
            watched_.erase(e.xdestroywindow.window);
            identities_.erase(e.xdestroywindow.window);
            break;
        case ReparentNotify:
            forget(e.xreparent.window);
            forget(e.xreparent.parent);
            break;
        case ConfigureNotify: markChanged(e.xconfigure.window); break;
        case MapNotify: markChanged(e.xmap.window); break;
        case UnmapNotify: markChanged(e.xunmap.window); break;
        case CirculateNotify: markChanged(e.xcirculate.window); break;
        case GravityNotify: markChanged(e.xgravity.window); break;
        case PropertyNotify: {
            if (e.xproperty.atom == opacity) {
                markChanged(e.xproperty.window);
            } else if (std::find(std::begin(described), std::end(described), e.xproperty.atom) !=
                       std::end(described)) {
                auto it = watched_.find(e.xproperty.window);
                if (it != watched_.end()) forget(it->second);
            } else if (std::find(std::begin(identifying), std::end(identifying), e.xproperty.atom) !=
                       std::end(identifying)) {
                identities_.erase(e.xproperty.window);
            }
            break;
        }
        default: break;
        }
    }
}

void X11Windows::readShapes(const std::vector<Window>& frames) {
    X11WindowBatch batch(*connection_);
    const auto attributes = batch.attributes(frames);
    std::vector<X11WindowBatch::Request> requests;
    std::vector<QRect> bounds;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& a = attributes[i];
        if (!a) continue;
        if (!a->viewable) {
            shapes_.insert_or_assign(frames[i], Shape{a->bounds, false, a->overrideRedirect, std::nullopt});
            continue;
        }
        X11WindowBatch::Request r{frames[i], a->overrideRedirect, std::nullopt};
        if (auto known = cache_.find(frames[i]); known != cache_.end()) r.knownClient = known->second.client;
        requests.push_back(r);
        bounds.push_back(a->bounds);
    }
    const auto descriptions = batch.describe(requests);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        if (!r.knownClient) remember(r.frame, r.overrideRedirect, descriptions[i]);
        shapes_.insert_or_assign(r.frame, Shape{bounds[i], true, r.overrideRedirect, descriptions[i].alpha});
    }
}

std::optional<std::vector<X11TopWindow>> X11Windows::viewableWindows(bool fresh) {
    std::lock_guard guard(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!fresh && snapshot_ && now - snapshotTime_ < snapshotLifetime_) return snapshot_;
    snapshot_ = readViewableWindows();
    snapshotTime_ = now;
    return snapshot_;
}

std::optional<std::vector<X11TopWindow>> X11Windows::readViewableWindows() {
    if (!connection_ || connection_->isLost()) return std::nullopt;
    Display* dpy = connection_->display();
    Window root = 0, parent = 0;
    TreeChildren children;
    if (!XQueryTree(dpy, connection_->root(), &root, &parent, &children.items, &children.count)) return std::nullopt;

    // Changes made before the order was read are queued ahead of its answer.
    takeQueuedEvents();

    // What is not known of the windows is asked of all of them at once.
    std::vector<Window> unknown;
    for (unsigned int i = children.count; i-- > 0;) {
        if (!shapes_.count(children.items[i])) unknown.push_back(children.items[i]);
    }
    readShapes(unknown);

    std::vector<X11TopWindow> result;
    std::unordered_set<Window> present;
    // XQueryTree lists the root's children bottom to top.
    for (unsigned int i = children.count; i-- > 0;) {
        const Window frame = children.items[i];
        present.insert(frame);
        auto known = shapes_.find(frame);
        // Gone since the tree was read.
        if (known == shapes_.end()) continue;
        const Shape& shape = known->second;
        if (!shape.viewable) continue;
        const Cached& c = describe(frame, shape.overrideRedirect);
        if (c.desktop) continue;
        X11TopWindow w;
        w.frame = frame;
        w.client = c.client;
        w.bounds = shape.bounds;
        w.pid = c.pid;
        w.overrideRedirect = c.overrideRedirect;
        w.regular = !c.overrideRedirect && c.normalType && !c.skipTaskbar;
        if (shape.alpha) w.alpha = *shape.alpha;
        result.push_back(w);
    }
    // Forget windows that are gone; their ids may come back for others.
    for (auto it = cache_.begin(); it != cache_.end();) {
        it = present.count(it->first) ? std::next(it) : cache_.erase(it);
    }
    for (auto it = shapes_.begin(); it != shapes_.end();) {
        it = present.count(it->first) ? std::next(it) : shapes_.erase(it);
    }
    for (auto it = watched_.begin(); it != watched_.end();) {
        it = present.count(it->second) ? std::next(it) : watched_.erase(it);
    }
    for (auto it = identities_.begin(); it != identities_.end();) {
        it = watched_.count(it->first) ? std::next(it) : identities_.erase(it);
    }
    return result;
}

std::vector<X11TopWindow> X11Windows::applicationWindows() {
    std::vector<X11TopWindow> result;
    if (auto viewable = viewableWindows()) result = std::move(*viewable);

    std::lock_guard guard(mutex_);
    if (!connection_ || connection_->isLost()) return result;
    std::unordered_set<Window> seen;
    for (const auto& w : result) seen.insert(w.client);
    auto clients = connection_->longs(connection_->root(), connection_->atom("_NET_CLIENT_LIST"), XA_WINDOW);
    if (!clients) return result;
    for (unsigned long id : *clients) {
        const Window client = id;
        if (seen.count(client)) continue;
        X11TopWindow w;
        w.frame = client;
        w.client = client;
        w.pid = pidOf(client);
        Cached kind;
        readKind(client, kind);
        w.regular = kind.normalType && !kind.skipTaskbar;
        result.push_back(w);
    }
    return result;
}

std::optional<QRect> X11Windows::placeOf(Window window) {
    std::lock_guard guard(mutex_);
    if (!connection_ || connection_->isLost() || window == 0) return std::nullopt;
    Display* dpy = connection_->display();
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, window, &root, &x, &y, &width, &height, &border, &depth)) return std::nullopt;
    int screenX = 0, screenY = 0;
    if (!XTranslateCoordinates(dpy, window, root, 0, 0, &screenX, &screenY, &child)) return std::nullopt;
    return QRect(screenX, screenY, static_cast<int>(width), static_cast<int>(height));
}

Window X11Windows::topLevelOf(Window w) {
    Display* dpy = connection_->display();
    for (int guard = 0; guard < 32 && w != 0 && w != connection_->root(); ++guard) {
        Window root = 0, parent = 0;
        TreeChildren children;
        if (!XQueryTree(dpy, w, &root, &parent, &children.items, &children.count)) return 0;
        if (parent == root) return w;
        w = parent;
    }
    return 0;
}

Window X11Windows::activeWindow() {
    if (!connection_ || connection_->isLost()) return 0;
    if (auto value = connection_->firstLong(connection_->root(), connection_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW))
        return *value;
    // No window manager names one: the window with the input focus.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(connection_->display(), &focus, &revert);
    return focus != None && focus != PointerRoot ? topLevelOf(focus) : 0;
}

template <typename T>
std::optional<T> X11Windows::ofActiveWindow(std::optional<T> (X11Windows::*read)(Window)) {
    std::lock_guard guard(mutex_);
    const Window active = activeWindow();
    if (active == 0) return std::nullopt;
    // The frame a window manager made may not carry it; its client does.
    if (auto value = (this->*read)(active)) return value;
    const Window client = findClient(active, 3);
    return client ? (this->*read)(client) : std::nullopt;
}

std::optional<qint32> X11Windows::activePid() { return ofActiveWindow(&X11Windows::pidOf); }

std::optional<QString> X11Windows::activeTitle() { return ofActiveWindow(&X11Windows::titleLocked); }

std::optional<QString> X11Windows::titleOf(Window window) {
    std::lock_guard guard(mutex_);
    return titleLocked(window);
}

std::optional<QString> X11Windows::titleLocked(Window window) {
    if (!connection_ || connection_->isLost() || window == 0) return std::nullopt;
    auto value = connection_->bytes(window, connection_->atom("_NET_WM_NAME"), connection_->atom("UTF8_STRING"), 4096);
    if (!value) value = connection_->bytes(window, XA_WM_NAME, XA_STRING, 4096);
    if (!value) return std::nullopt;
    return QString::fromUtf8(*value).section(QChar(0), 0, 0);
}

X11ClientIdentity X11Windows::identity(Window client) {
    std::lock_guard guard(mutex_);
    X11ClientIdentity id;
    if (!connection_ || connection_->isLost()) return id;
    // The changes heard so far; one in flight shows at the next question.
    takeQueuedEvents();
    const bool watched = watched_.count(client) > 0;
    if (auto known = identities_.find(client); known != identities_.end()) {
        if (watched) return known->second;
        identities_.erase(known);
    }
    for (const char* name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        auto value = connection_->bytes(client, connection_->atom(name), AnyPropertyType, 1024);
        if (value) {
            QString text = QString::fromUtf8(*value).section(QChar(0), 0, 0).trimmed();
            if (!text.isEmpty()) {
                id.desktopId = text;
                break;
            }
        }
    }
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(connection_->display(), client, &hint)) {
        if (hint.res_class && *hint.res_class) id.wmClass = QString::fromUtf8(hint.res_class);
        if (hint.res_name && *hint.res_name) id.wmName = QString::fromUtf8(hint.res_name);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    if (watched) identities_.emplace(client, id);
    return id;
}

QList<DisplayInfo> X11Windows::displays() {
    std::lock_guard guard(mutex_);
    QList<DisplayInfo> result;
    if (!connection_ || connection_->isLost()) return result;
    Display* dpy = connection_->display();

    QRect workArea;
    if (auto area = connection_->longs(connection_->root(), connection_->atom("_NET_WORKAREA"), XA_CARDINAL, 4);
        area && area->size() >= 4) {
        workArea = QRect(static_cast<int>((*area)[0]), static_cast<int>((*area)[1]), static_cast<int>((*area)[2]),
                         static_cast<int>((*area)[3]));
    }
    auto visible = [&](const QRect& frame) { return workArea.isValid() ? frame.intersected(workArea) : frame; };

    int event = 0, error = 0;
    if (XRRQueryExtension(dpy, &event, &error)) {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(dpy, connection_->root(), True, &count);
        if (monitors) {
            // The primary monitor first: it is the main display.
            std::vector<XRRMonitorInfo*> order;
            for (int i = 0; i < count; ++i) order.push_back(&monitors[i]);
            std::stable_sort(order.begin(), order.end(),
                             [](const XRRMonitorInfo* a, const XRRMonitorInfo* b) { return a->primary > b->primary; });
            for (const XRRMonitorInfo* m : order) {
                DisplayInfo d;
                // The monitor's name atom stays the same while the server runs.
                d.id = static_cast<quint32>(m->name);
                const QRect frame(m->x, m->y, m->width, m->height);
                d.frame = frame;
                d.visibleFrame = visible(frame);
                result.append(d);
            }
            XRRFreeMonitors(monitors);
        }
    }
    if (result.isEmpty()) {
        const int screen = DefaultScreen(dpy);
        const QRect frame(0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen));
        result.append(DisplayInfo{1, frame, visible(frame)});
    }
    return result;
}

}  // namespace tipwell
