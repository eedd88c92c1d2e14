#pragma once
// One Xlib connection used by one thread at a time, with the helpers every
// part of the backend needs: cached atoms, property reads, and error traps.
// X errors on these connections never end the process (Xlib's default), and
// a server that goes away marks the connection lost instead of exiting: the
// process-wide I/O error handler (Qt's, which exits, until ours replaces it)
// returns for our connections, and so does each one's exit handler.

#include <QByteArray>

// Xlib's own header defines macros that clash with Qt's; it is included only
// by the .cpp files, after every Qt header.
typedef struct _XDisplay Display;
typedef unsigned long Atom;
typedef unsigned long Window;

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tipwell {

class X11Connection {
public:
    // Opens the display named `name`, or the one of $DISPLAY when empty;
    // nothing when there is no X server to talk to.
    static std::unique_ptr<X11Connection> open(const QByteArray& name = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    Window root() const { return root_; }
    int fd() const;
    // The server closed the connection; nothing more can be asked.
    bool isLost() const { return lost_.load(std::memory_order_relaxed); }

    // The process of the X server at the other end of a local connection;
    // nothing over the network.
    static std::optional<long long> serverPid(Display* display);

    Atom atom(const char* name);

    // Called once per process, on the thread that first found the server
    // gone, from inside Xlib: it must only hand the news on.
    static void setServerGoneHandler(void (*handler)());
    // A connection someone else opened (Qt's own): its loss counts the same
    // and no longer ends the process from inside Xlib.
    static void watch(Display* display);

    // The 32-bit items of a property of the given type (AnyPropertyType for
    // any); nothing when it is missing or of another format.
    std::optional<std::vector<unsigned long>> longs(Window window, Atom property, Atom type, long maxItems = 4096);
    std::optional<unsigned long> firstLong(Window window, Atom property, Atom type);
    // The bytes of an 8-bit property.
    std::optional<QByteArray> bytes(Window window, Atom property, Atom type, long maxBytes = 65536);

private:
    explicit X11Connection(Display* display);
    static void connectionLost(Display* display, void* self);

    Display* display_;
    Window root_;
    std::atomic<bool> lost_{false};
    std::mutex atomsMutex_;
    std::unordered_map<std::string, Atom> atoms_;
};

// Collects the X errors of the requests made while it lives on a connection
// that the calling thread uses. sync() waits for the server and answers the
// first error code seen (0 for none).
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    int sync();

    // For the process-wide error handler.
    Display* display() const { return display_; }
    X11ErrorTrap* outer() const { return outer_; }
    void record(int code) {
        if (error_ == 0) error_ = code;
    }

private:
    Display* display_;
    int error_ = 0;
    X11ErrorTrap* outer_;
};

}  // namespace tipwell
