#pragma once
// Questions about the windows on screen, asked of the X server over one
// connection that any thread may use (a mutex keeps the requests apart):
// the stacked top-level windows with their bounds, owner process, opacity and
// type; the managed client windows; the active window; the displays.
//
// One click asks about the windows several times (whose window is under the
// pointer, which of its windows, where); the tree is read once and that read
// answers until the tree changes (noteEvent) or it is older than a click
// takes, so that a read never serves the next click.
//
// A new read costs the same with ten windows as with thousands: the stacking
// order is one request, and what is known of each window (bounds, whether it
// is viewable, its opacity) is kept until the server says it changed. What
// is not known yet is asked of all such windows at once (X11WindowBatch), so
// thousands of new windows cost a handful of waits, not several each. The
// connection hears the root's structure events and its windows' property
// changes itself and takes in those queued before the order's answer, so a
// read misses no change made before it.

#include "platform/WindowServer.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowBatch.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

typedef union _XEvent XEvent;

namespace tipwell {

struct X11TopWindow {
    Window frame = 0;    // the child of the root window (the window manager's frame, if any)
    Window client = 0;   // the application's own window inside it (the frame itself when unframed)
    QRect bounds;        // global, top-left origin, frame included
    std::optional<qint32> pid;
    double alpha = 1.0;
    bool overrideRedirect = false;  // menus, tooltips, bubbles: not managed
    bool regular = false;           // a normal managed window that shows in task lists
};

// What identifies an application on the window side.
struct X11ClientIdentity {
    std::optional<QString> desktopId;  // from _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE
    std::optional<QString> wmClass;    // the class part of WM_CLASS
    std::optional<QString> wmName;     // the instance part of WM_CLASS
};

class X11Windows {
public:
    // `snapshotSeconds`: how long one read of the tree may answer.
    explicit X11Windows(QByteArray displayName = {}, double snapshotSeconds = 0.5);
    ~X11Windows();

    bool isConnected() const { return connection_ != nullptr; }

    // The viewable top-level windows, front to back, without desktop
    // backgrounds; nothing when the server cannot be asked. `fresh`: read
    // now, whatever the last read and the events heard so far say (the event
    // thread may not have told of a window that has just gone).
    std::optional<std::vector<X11TopWindow>> viewableWindows(bool fresh = false);

    // Every window that belongs to a process: the viewable top-level windows
    // and the managed clients (also minimised ones and those on other
    // workspaces). Front to back where known.
    std::vector<X11TopWindow> applicationWindows();

    // The process of the active window (_NET_ACTIVE_WINDOW, else the input
    // focus); nothing when there is none.
    std::optional<qint32> activePid();
    // The active window's title; nothing when there is none or it has none.
    std::optional<QString> activeTitle();

    // What a client says of its application. A window whose property
    // changes this connection hears (one that was on screen) is asked once
    // and then again only after a change to one of these properties.
    X11ClientIdentity identity(Window client);

    // Where a window lies on the screen, without its border: a client's own
    // area inside the window manager's frame. Nothing when it is gone.
    std::optional<QRect> placeOf(Window window);
    // A window's title (_NET_WM_NAME, else WM_NAME).
    std::optional<QString> titleOf(Window window);

    QList<DisplayInfo> displays();

    // An event about the root window's children (the event thread hears
    // them): a window created, destroyed, reparented, mapped, unmapped, moved,
    // resized or restacked. The last read of the tree is no longer used, and
    // what is known of a window whose id may be used again is forgotten.
    void noteEvent(const XEvent& event);

private:
    // Forgets what is known of a top-level window (window ids are reused
    // once their owner is gone). Under the mutex.
    void forget(unsigned long window);
    std::optional<std::vector<X11TopWindow>> readViewableWindows();

    // What a read keeps of a child of the root until an event names it.
    struct Shape {
        QRect bounds;
        bool viewable = false;   // mapped, InputOutput, not empty
        bool overrideRedirect = false;
        std::optional<double> alpha;
    };
    // Takes in the events queued on this connection. Under the mutex.
    void takeQueuedEvents();
    void markChanged(unsigned long window);
    // Reads the shapes of these children of the root, and describes the
    // viewable ones not described yet, all at once.
    void readShapes(const std::vector<Window>& frames);

    struct Cached {
        Window client = 0;
        std::optional<qint32> pid;
        bool desktop = false;
        bool normalType = true;
        bool skipTaskbar = false;
        bool overrideRedirect = false;
    };
    const Cached& describe(Window frame, bool overrideRedirect);
    // Keeps a description and hears the property changes of its windows.
    const Cached& remember(Window frame, bool overrideRedirect, const X11WindowBatch::Description& d);
    // The window type and state of a client, into `c`.
    void readKind(Window client, Cached& c);
    Window findClient(Window frame, int depth);
    // The active window (its frame, where the window manager reparents);
    // 0 when none. The mutex is held.
    Window activeWindow();
    std::optional<QString> titleLocked(Window window);
    // What `read` says of the active window, else of its client. The mutex
    // is taken.
    template <typename T>
    std::optional<T> ofActiveWindow(std::optional<T> (X11Windows::*read)(Window));
    std::optional<qint32> pidOf(Window w);
    Window topLevelOf(Window w);

    std::mutex mutex_;
    std::unique_ptr<X11Connection> connection_;
    std::unordered_map<Window, Cached> cache_;
    std::unordered_map<Window, Shape> shapes_;
    // Windows whose property changes this connection hears (frames and
    // their clients), and the client's frame for a client.
    std::unordered_map<Window, Window> watched_;
    // The identities of watched clients, until a property they come from
    // changes or the window is no longer watched.
    std::unordered_map<Window, X11ClientIdentity> identities_;
    const std::chrono::steady_clock::duration snapshotLifetime_;
    std::optional<std::vector<X11TopWindow>> snapshot_;
    std::chrono::steady_clock::time_point snapshotTime_;
};

}  // namespace tipwell
