// Measures the running program from outside, on the X server in $DISPLAY,
// for bench/desktop.sh:
//   desktop_probe start-to-icon <program> [arguments…]
//       starts the program and prints the milliseconds until its tray icon
//       is embedded and viewable, and until it is drawn (the window shows
//       more than the one colour of an unpainted window); then ends it
//       with SIGTERM.
//   desktop_probe click-to-bubble <pid> <x> <y> <count>
//       clicks at x,y count times, each once the previous bubble is gone,
//       and prints the milliseconds from the button's release to the map of
//       the program's bubble window, one line each.
//   desktop_probe clicks <count> <x,y> [<x,y>…]
//       clicks the points in turn, count clicks, 40 ms apart.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "XWindowPid.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using tipwell::testing::windowPid;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A viewable window of the process below `parent`: one inside another
// program's window (the tray icon) when `embedded`, else a top-level one.
Window findViewable(Display* dpy, Window parent, Window root, Atom pidAtom, long pid, bool embedded) {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (embedded == (parent != root) && windowPid(dpy, children[i], pidAtom) == pid) {
            found = children[i];
        } else {
            found = findViewable(dpy, children[i], root, pidAtom, pid, embedded);
        }
    }
    if (children) XFree(children);
    return found;
}

// Whether the window shows more than one colour: drawn, not only cleared
// to its background.
bool drawn(Display* dpy, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(dpy, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool more = false;
    for (int y = 0; y < image->height && !more; ++y) {
        for (int x = 0; x < image->width && !more; ++x) more = XGetPixel(image, x, y) != first;
    }
    XDestroyImage(image);
    return more;
}

void click(Display* dpy, int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
}

int startToIcon(Display* dpy, char** argv) {
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    const Window root = DefaultRootWindow(dpy);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    int status = 0;
    std::optional<double> viewable;
    std::optional<double> painted;
    Window icon = 0;
    bool ended = false;
    while (!painted && msSince(start) < 10000) {
        if (!icon && (icon = findViewable(dpy, root, root, pidAtom, pid, true))) viewable = msSince(start);
        if (icon && drawn(dpy, icon)) painted = msSince(start);
        if (!painted && waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        if (!painted) std::this_thread::sleep_for(1ms);
    }
    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    if (!viewable || !painted) {
        std::fputs(viewable ? "tray icon not drawn within 10 s\n" : "no tray icon within 10 s\n", stderr);
        return 1;
    }
    std::printf("%.1f %.1f\n", *viewable, *painted);
    return 0;
}

int clickToBubble(Display* dpy, long pid, int x, int y, int count) {
    const Window root = DefaultRootWindow(dpy);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    for (int i = 0; i < count; ++i) {
        // The last bubble gone first, so that this one is mapped anew.
        const Clock::time_point waitStart = Clock::now();
        while (findViewable(dpy, root, root, pidAtom, pid, false) && msSince(waitStart) < 5000) {
            std::this_thread::sleep_for(20ms);
        }
        while (XPending(dpy)) {
            XEvent drop;
            XNextEvent(dpy, &drop);
        }
        click(dpy, x, y);
        XSync(dpy, False);
        const Clock::time_point released = Clock::now();
        std::optional<double> ms;
        while (!ms && msSince(released) < 2000) {
            while (XPending(dpy)) {
                XEvent event;
                XNextEvent(dpy, &event);
                if (event.type == MapNotify && windowPid(dpy, event.xmap.window, pidAtom) == pid) {
                    ms = msSince(released);
                    break;
                }
            }
            if (!ms) std::this_thread::sleep_for(200us);
        }
        if (ms) {
            std::printf("%.2f\n", *ms);
        } else {
            std::printf("missed\n");
        }
        std::fflush(stdout);
    }
    return 0;
}

int clicks(Display* dpy, int count, const std::vector<std::pair<int, int>>& points) {
    for (int i = 0; i < count; ++i) {
        const auto& [x, y] = points[static_cast<size_t>(i) % points.size()];
        click(dpy, x, y);
        XSync(dpy, False);
        std::this_thread::sleep_for(40ms);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: desktop_probe start-to-icon <program> … | click-to-bubble <pid> <x> <y> <count> | "
                   "clicks <count> <x,y>…\n",
                   stderr);
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fputs("no X server at $DISPLAY\n", stderr);
        return 2;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const std::string command = argv[1];
    int status = 2;
    if (command == "start-to-icon") {
        status = startToIcon(dpy, argv + 2);
    } else if (command == "click-to-bubble" && argc == 6) {
        status = clickToBubble(dpy, std::atol(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    } else if (command == "clicks" && argc >= 4) {
        std::vector<std::pair<int, int>> points;
        for (int i = 3; i < argc; ++i) {
            int x = 0, y = 0;
            if (std::sscanf(argv[i], "%d,%d", &x, &y) == 2) points.emplace_back(x, y);
        }
        if (!points.empty()) status = clicks(dpy, std::atoi(argv[2]), points);
    }
    XCloseDisplay(dpy);
    return status;
}
