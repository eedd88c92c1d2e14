// The window tree is read once per click: every question of one click (the
// window under the pointer, its owner, its bounds) is answered from one read
// of it, which a change of the tree or its age makes stale.

#include "platform/linux/X11Windows.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <thread>
#include <vector>

namespace tipwell {
namespace {

// An X server of its own, on a display number it picks itself.
class OwnXServer {
public:
    OwnXServer() {
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!server_.waitForStarted(5000)) return;
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000)) number += server_.readAllStandardOutput();
        if (number.trimmed().isEmpty()) return;
        name_ = ':' + number.trimmed();
        display_ = XOpenDisplay(name_.constData());
    }
    ~OwnXServer() {
        if (display_) XCloseDisplay(display_);
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }
    Display* display() const { return display_; }
    const QByteArray& name() const { return name_; }

    // A mapped top-level window, as another application would make it.
    Window window(int x, int y, int width, int height) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;  // no window manager here to place it
        const Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width),
                                       unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect, &attributes);
        XMapRaised(display_, w);
        XSync(display_, False);
        return w;
    }

private:
    QProcess server_;
    QByteArray name_;
    Display* display_ = nullptr;
};

std::optional<QRect> boundsOf(X11Windows& windows, Window w) {
    const auto list = windows.viewableWindows();
    if (!list) return std::nullopt;
    for (const X11TopWindow& top : *list) {
        if (top.frame == w) return top.bounds;
    }
    return std::nullopt;
}

XEvent structureEvent(int type, Window w) {
    XEvent e{};
    e.type = type;
    e.xany.window = w;
    switch (type) {
    case ConfigureNotify: e.xconfigure.window = w; break;
    case MapNotify: e.xmap.window = w; break;
    case UnmapNotify: e.xunmap.window = w; break;
    case CreateNotify: e.xcreatewindow.window = w; break;
    case DestroyNotify: e.xdestroywindow.window = w; break;
    case ReparentNotify: e.xreparent.window = w; break;
    case CirculateNotify: e.xcirculate.window = w; break;
    default: break;
    }
    return e;
}

class X11WindowsTest : public testing::Test {
protected:
    void SetUp() override {
        if (!server.display()) GTEST_SKIP() << "Xvfb could not be started";
    }
    OwnXServer server;
};

TEST_F(X11WindowsTest, OneReadAnswersUntilTheTreeChanges) {
    X11Windows windows(server.name(), 60.0);
    ASSERT_TRUE(windows.isConnected());
    const Window w = server.window(10, 20, 100, 50);
    EXPECT_EQ(boundsOf(windows, w), QRect(10, 20, 100, 50));

    // Changed behind its back: the same click still sees the one read.
    XMoveWindow(server.display(), w, 300, 200);
    XSync(server.display(), False);
    EXPECT_EQ(boundsOf(windows, w), QRect(10, 20, 100, 50));

    // Each change the event thread hears about makes it stale.
    for (const int type : {ConfigureNotify, MapNotify, UnmapNotify, CreateNotify, DestroyNotify, ReparentNotify,
                           CirculateNotify}) {
        SCOPED_TRACE(type);
        const auto before = boundsOf(windows, w);
        XMoveWindow(server.display(), w, 300 + type, 200);
        XSync(server.display(), False);
        EXPECT_EQ(boundsOf(windows, w), before);
        windows.noteEvent(structureEvent(type, w));
        EXPECT_EQ(boundsOf(windows, w), QRect(300 + type, 200, 100, 50));
    }
    // Events of no interest change nothing.
    XMoveWindow(server.display(), w, 5, 5);
    XSync(server.display(), False);
    windows.noteEvent(structureEvent(PropertyNotify, w));
    EXPECT_NE(boundsOf(windows, w), QRect(5, 5, 100, 50));
}

TEST_F(X11WindowsTest, AnOldReadIsNotUsedForTheNextClick) {
    X11Windows windows(server.name(), 0.05);
    const Window w = server.window(10, 20, 100, 50);
    EXPECT_EQ(boundsOf(windows, w), QRect(10, 20, 100, 50));
    XMoveWindow(server.display(), w, 40, 60);
    XSync(server.display(), False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(boundsOf(windows, w), QRect(40, 60, 100, 50));
}

TEST_F(X11WindowsTest, AFreshReadSeesWhatTheEventThreadHasNotToldYet) {
    // A menu closed by a click: whether it has gone is asked of the server
    // itself, not of the last read.
    X11Windows windows(server.name(), 60.0);
    const Window menu = server.window(10, 20, 100, 50);
    const Window beneath = server.window(0, 0, 400, 300);
    XRaiseWindow(server.display(), menu);
    XSync(server.display(), False);
    windows.noteEvent(structureEvent(ConfigureNotify, menu));
    ASSERT_EQ(boundsOf(windows, menu), QRect(10, 20, 100, 50));
    XUnmapWindow(server.display(), menu);
    XMoveWindow(server.display(), beneath, 5, 5);
    XSync(server.display(), False);
    EXPECT_EQ(boundsOf(windows, menu), QRect(10, 20, 100, 50));
    const auto now = windows.viewableWindows(true);
    ASSERT_TRUE(now);
    ASSERT_EQ(now->size(), 1u);
    EXPECT_EQ(now->front().frame, beneath);
    EXPECT_EQ(now->front().bounds, QRect(5, 5, 400, 300));
    // And what it read answers the next questions.
    EXPECT_EQ(boundsOf(windows, menu), std::nullopt);
}

// The frames of the viewable windows, front to back.
std::vector<Window> order(X11Windows& windows) {
    std::vector<Window> out;
    if (auto list = windows.viewableWindows()) {
        for (const X11TopWindow& top : *list) out.push_back(top.frame);
    }
    return out;
}

std::optional<double> alphaOf(X11Windows& windows, Window w) {
    if (auto list = windows.viewableWindows()) {
        for (const X11TopWindow& top : *list) {
            if (top.frame == w) return top.alpha;
        }
    }
    return std::nullopt;
}

// What a read keeps of each window is kept across reads: each change the
// server reports (order, bounds, mapping, opacity) is seen by the next read,
// also without the event thread's word, once the last read is old.
TEST_F(X11WindowsTest, KeptWindowsFollowEveryChange) {
    X11Windows windows(server.name(), 0.05);
    Display* dpy = server.display();
    const Window a = server.window(10, 10, 100, 100);
    const Window b = server.window(50, 50, 100, 100);
    auto nextRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); };
    std::vector<Window> frontToBack = order(windows);
    ASSERT_GE(frontToBack.size(), 2u);
    EXPECT_EQ(frontToBack[0], b);
    EXPECT_EQ(frontToBack[1], a);

    XRaiseWindow(dpy, a);
    XSync(dpy, False);
    nextRead();
    frontToBack = order(windows);
    ASSERT_GE(frontToBack.size(), 2u);
    EXPECT_EQ(frontToBack[0], a);
    EXPECT_EQ(frontToBack[1], b);

    XResizeWindow(dpy, b, 30, 40);
    XSync(dpy, False);
    nextRead();
    EXPECT_EQ(boundsOf(windows, b), QRect(50, 50, 30, 40));

    const Atom opacity = XInternAtom(dpy, "_NET_WM_WINDOW_OPACITY", False);
    const unsigned long half = 0x7fffffffUL;
    XChangeProperty(dpy, a, opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&half), 1);
    XSync(dpy, False);
    nextRead();
    ASSERT_TRUE(alphaOf(windows, a).has_value());
    EXPECT_NEAR(*alphaOf(windows, a), 0.5, 0.01);
    XDeleteProperty(dpy, a, opacity);
    XSync(dpy, False);
    nextRead();
    EXPECT_EQ(alphaOf(windows, a), 1.0);

    XUnmapWindow(dpy, a);
    XSync(dpy, False);
    nextRead();
    EXPECT_FALSE(boundsOf(windows, a).has_value());
    XMapWindow(dpy, a);
    XSync(dpy, False);
    nextRead();
    EXPECT_EQ(boundsOf(windows, a), QRect(10, 10, 100, 100));

    XDestroyWindow(dpy, b);
    XSync(dpy, False);
    nextRead();
    EXPECT_FALSE(boundsOf(windows, b).has_value());
}

// A window on screen is asked what identifies its application once; the
// answer then stands until one of the properties it comes from changes.
TEST_F(X11WindowsTest, AKeptIdentityFollowsItsPropertiesChanges) {
    X11Windows windows(server.name(), 0.05);
    Display* dpy = server.display();
    const Window shown = server.window(10, 10, 100, 100);
    // One that was never on screen: nothing tells of its changes.
    const Window hidden = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XSync(dpy, False);
    ASSERT_FALSE(order(windows).empty());
    const Atom appId = XInternAtom(dpy, "_GTK_APPLICATION_ID", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const auto setClass = [&](Window w, const char* name, const char* cls) {
        XClassHint hint{const_cast<char*>(name), const_cast<char*>(cls)};
        XSetClassHint(dpy, w, &hint);
        XSync(dpy, False);
    };
    const auto setAppId = [&](Window w, const QByteArray& id) {
        if (id.isEmpty()) XDeleteProperty(dpy, w, appId);
        else XChangeProperty(dpy, w, appId, utf8, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(id.constData()), int(id.size()));
        XSync(dpy, False);
    };
    // What the window tells once the change has reached the reading connection.
    const auto toldOf = [&](Window w, const auto& expected) {
        for (int i = 0; i < 40; ++i) {
            if (expected(windows.identity(w))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    };

    EXPECT_FALSE(windows.identity(shown).wmClass.has_value());
    setClass(shown, "editor", "Editor");
    EXPECT_TRUE(toldOf(shown, [](const X11ClientIdentity& id) { return id.wmClass == QStringLiteral("Editor"); }));
    setAppId(shown, "org.example.Editor");
    EXPECT_TRUE(toldOf(shown, [](const X11ClientIdentity& id) {
        return id.desktopId == QStringLiteral("org.example.Editor") && id.wmName == QStringLiteral("editor");
    }));
    setClass(shown, "writer", "Writer");
    EXPECT_TRUE(toldOf(shown, [](const X11ClientIdentity& id) { return id.wmClass == QStringLiteral("Writer"); }));
    setAppId(shown, {});
    EXPECT_TRUE(toldOf(shown, [](const X11ClientIdentity& id) { return !id.desktopId.has_value(); }));

    setClass(hidden, "viewer", "Viewer");
    EXPECT_EQ(windows.identity(hidden).wmClass, QStringLiteral("Viewer"));
    setClass(hidden, "player", "Player");
    EXPECT_EQ(windows.identity(hidden).wmClass, QStringLiteral("Player"));
}

}  // namespace
}  // namespace tipwell

namespace tipwell {
namespace {

void setTitle(Display* dpy, Window w, const QByteArray& title) {
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.constData()), int(title.size()));
}

void setActive(Display* dpy, Window w) {
    const Atom active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    if (w == None) {
        XDeleteProperty(dpy, DefaultRootWindow(dpy), active);
    } else {
        XChangeProperty(dpy, DefaultRootWindow(dpy), active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&w), 1);
    }
    XSync(dpy, False);
}

TEST_F(X11WindowsTest, TheActiveWindowsTitleIsItsOwnOrItsClients) {
    X11Windows windows(server.name(), 60.0);
    Display* dpy = server.display();
    const Window plain = server.window(10, 10, 100, 50);
    setTitle(dpy, plain, "Untitled 1 - Writer");
    // A frame as a window manager makes it: the title is the client's inside.
    const Window frame = server.window(200, 10, 100, 80);
    const Window client = XCreateSimpleWindow(dpy, frame, 0, 20, 100, 60, 0, 0, 0);
    setTitle(dpy, client, "Save As");
    const long normal[2] = {1, 0};  // WM_STATE, which the window manager puts on the windows it manages
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    XChangeProperty(dpy, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal),
                    2);
    XMapWindow(dpy, client);
    XSync(dpy, False);

    setActive(dpy, plain);
    EXPECT_EQ(windows.activeTitle(), QStringLiteral("Untitled 1 - Writer"));
    setActive(dpy, frame);
    EXPECT_EQ(windows.activeTitle(), QStringLiteral("Save As"));
    setActive(dpy, None);
    // No window manager names one and the focus is nobody's.
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    EXPECT_EQ(windows.activeTitle(), std::nullopt);
}

}  // namespace
}  // namespace tipwell
