#include "platform/linux/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <sys/socket.h>

#include <set>

namespace tipwell {

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::set<Display*>& ourDisplays() {
    static std::set<Display*> s;
    return s;
}
XErrorHandler& previousHandler() {
    static XErrorHandler h = nullptr;
    return h;
}
// Connections others opened whose loss we handle (Qt's own).
std::set<Display*>& watchedDisplays() {
    static std::set<Display*> s;
    return s;
}
XIOErrorHandler& previousIOHandler() {
    static XIOErrorHandler h = nullptr;
    return h;
}
std::atomic<void (*)()> serverGoneHandler{nullptr};
std::atomic<bool> serverGoneTold{false};

thread_local X11ErrorTrap* currentTrap = nullptr;

}  // namespace

int trapErrors(Display* display, XErrorEvent* event);

int trapErrors(Display* display, XErrorEvent* event) {
    for (X11ErrorTrap* t = currentTrap; t; t = t->outer()) {
        if (t->display() == display) {
            t->record(event->error_code);
            return 0;
        }
    }
    XErrorHandler previous = nullptr;
    {
        std::lock_guard guard(registryMutex());
        // A request on one of our connections outside a trap (a window that
        // vanished between two reads): not worth more than ignoring.
        if (ourDisplays().count(display)) return 0;
        previous = previousHandler();
    }
    return previous ? previous(display, event) : 0;
}

int connectionBroke(Display* display);

int connectionBroke(Display* display) {
    bool known = false;
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard guard(registryMutex());
        known = ourDisplays().count(display) || watchedDisplays().count(display);
        previous = previousIOHandler();
    }
    // Another library's connection: its handler decides (Xlib's default and
    // Qt's print and exit).
    if (!known) return previous ? previous(display) : 0;
    // Returning hands over to the connection's exit handler, which returns
    // too: the thread goes on with a dead connection and stops by itself.
    if (void (*handler)() = serverGoneHandler.load()) {
        if (!serverGoneTold.exchange(true)) handler();
    }
    return 0;
}

namespace {

// Makes sure our handler is the one installed; another library may have
// replaced it since, in which case we chain to that one.
void installHandler() {
    XErrorHandler old = XSetErrorHandler(trapErrors);
    if (old != trapErrors) {
        std::lock_guard guard(registryMutex());
        previousHandler() = old;
    }
}

// The I/O error handler is process-wide and called before a connection's
// own exit handler; Qt's exits. Qt installs it when its platform starts, so
// ours goes in with each connection opened after that.
void installIOHandler() {
    XIOErrorHandler old = XSetIOErrorHandler(connectionBroke);
    if (old != connectionBroke) {
        std::lock_guard guard(registryMutex());
        previousIOHandler() = old;
    }
}

void keepGoing(Display*, void*) {}

// The server's end of the connection is closed (or broken), asked without a
// request to the server.
bool serverHungUp(int fd) {
    pollfd look{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&look, 1, 0) < 0) return false;
    if (look.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) return true;
    if (!(look.revents & POLLIN)) return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const QByteArray& name) {
    static const bool threadsReady = XInitThreads() != 0;
    (void)threadsReady;
    Display* d = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!d) return nullptr;
    installHandler();
    installIOHandler();
    return std::unique_ptr<X11Connection>(new X11Connection(d));
}

X11Connection::X11Connection(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    {
        std::lock_guard guard(registryMutex());
        ourDisplays().insert(display_);
    }
    XSetIOErrorExitHandler(display_, &X11Connection::connectionLost, this);
}

int X11Connection::fd() const { return ConnectionNumber(display_); }

X11Connection::~X11Connection() {
    {
        std::lock_guard guard(registryMutex());
        ourDisplays().erase(display_);
    }
    // Closing asks the server a last round trip, which never ends once it
    // has gone (a logout): then the connection is left as it is, for the
    // process's end to take.
    if (isLost() || serverHungUp(ConnectionNumber(display_))) return;
    XCloseDisplay(display_);
}

std::optional<long long> X11Connection::serverPid(Display* display) {
    if (!display) return std::nullopt;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        credentials.pid <= 0) {
        return std::nullopt;
    }
    return credentials.pid;
}

void X11Connection::setServerGoneHandler(void (*handler)()) { serverGoneHandler.store(handler); }

void X11Connection::watch(Display* display) {
    if (!display) return;
    {
        std::lock_guard guard(registryMutex());
        watchedDisplays().insert(display);
    }
    // Its owner finds the dead connection in its own time.
    XSetIOErrorExitHandler(display, keepGoing, nullptr);
    installIOHandler();
}

void X11Connection::connectionLost(Display*, void* self) {
    // Returning (instead of exiting, Xlib's default) leaves the connection
    // unusable; its users see isLost() and stop.
    static_cast<X11Connection*>(self)->lost_.store(true, std::memory_order_relaxed);
}

Atom X11Connection::atom(const char* name) {
    std::lock_guard guard(atomsMutex_);
    auto it = atoms_.find(name);
    if (it != atoms_.end()) return it->second;
    const Atom a = XInternAtom(display_, name, False);
    atoms_.emplace(name, a);
    return a;
}

std::optional<std::vector<unsigned long>> X11Connection::longs(Window window, Atom property, Atom type,
                                                               long maxItems) {
    if (isLost()) return std::nullopt;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, property, 0, maxItems, False, type, &actualType, &format,
                                          &count, &after, &data);
    if (status != Success || actualType == None || format != 32) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // Xlib hands 32-bit items out as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    std::vector<unsigned long> result(items, items + count);
    XFree(data);
    return result;
}

std::optional<unsigned long> X11Connection::firstLong(Window window, Atom property, Atom type) {
    auto items = longs(window, property, type, 1);
    if (!items || items->empty()) return std::nullopt;
    return items->front();
}

std::optional<QByteArray> X11Connection::bytes(Window window, Atom property, Atom type, long maxBytes) {
    if (isLost()) return std::nullopt;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, property, 0, (maxBytes + 3) / 4, False, type,
                                          &actualType, &format, &count, &after, &data);
    if (status != Success || actualType == None || format != 8) {
        if (data) XFree(data);
        return std::nullopt;
    }
    QByteArray result(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    XFree(data);
    return result;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(currentTrap) {
    installHandler();
    currentTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    currentTrap = outer_;
}

int X11ErrorTrap::sync() {
    XSync(display_, False);
    return error_;
}

}  // namespace tipwell
