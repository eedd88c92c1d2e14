#pragma once
// Questions about many windows asked at once: every window's requests of a
// round go out together over the connection's xcb side and the answers are
// collected after, so a read of thousands of new windows waits a handful of
// times instead of several times per window. The answers are those of the
// one-window-at-a-time questions (X11Connection's property reads and
// XGetWindowAttributes). A window that is gone answers as missing; its
// errors come back with the replies and never reach Xlib's error handler.
// The caller keeps the connection to itself while a batch runs.

#include "platform/linux/X11Connection.h"

#include <QRect>

#include <optional>
#include <vector>

namespace tipwell {

class X11WindowBatch {
public:
    explicit X11WindowBatch(X11Connection& connection);

    struct Attributes {
        QRect bounds;           // border included
        bool viewable = false;  // mapped, InputOutput, not empty
        bool overrideRedirect = false;
    };
    // One round: nothing for a window that is gone.
    std::vector<std::optional<Attributes>> attributes(const std::vector<Window>& windows);

    struct Request {
        Window frame = 0;
        bool overrideRedirect = false;
        // The client found before: only the opacity is asked then.
        std::optional<Window> knownClient;
    };
    struct Description {
        Window client = 0;  // the window carrying WM_STATE, up to three levels below; else the frame
        std::optional<qint32> pid;
        bool desktop = false;
        bool normalType = true;
        bool skipTaskbar = false;
        std::optional<double> alpha;  // the frame's, else the client's
    };
    // A round for the frames, one per level of their children where no
    // client showed yet, and one for the clients found below their frames.
    std::vector<Description> describe(const std::vector<Request>& requests);

private:
    X11Connection& connection_;
};

}  // namespace tipwell
