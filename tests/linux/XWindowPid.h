#pragma once
// The process that says it owns an X window (_NET_WM_PID), for the desktop
// harness and the benchmark probe that watch the program from outside.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace tipwell::testing {

inline std::optional<long> windowPid(Display* dpy, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
        Success) {
        return std::nullopt;
    }
    std::optional<long> pid;
    if (data && items == 1 && format == 32) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

}  // namespace tipwell::testing
