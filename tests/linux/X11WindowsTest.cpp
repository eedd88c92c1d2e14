// The window tree is read once per click: every question of one click (the
// window under the pointer, its owner, its bounds) is answered from one read
// of it, which a change of the tree or its age makes stale.

#include "platform/linux/X11WindowBatch.h"
#include "platform/linux/X11Windows.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <functional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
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

namespace tipwell {
namespace {

Window childOf(Display* dpy, Window parent) {
    const Window w = XCreateSimpleWindow(dpy, parent, 0, 0, 20, 20, 0, 0, 0);
    XMapWindow(dpy, w);
    return w;
}

void setLongs(Display* dpy, Window w, const char* property, Atom type, std::vector<long> items) {
    XChangeProperty(dpy, w, XInternAtom(dpy, property, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
}

// The window manager's mark on the windows it manages.
void markManaged(Display* dpy, Window w) {
    setLongs(dpy, w, "WM_STATE", XInternAtom(dpy, "WM_STATE", False), {1, 0});
}

// Top-level windows as window managers and toolkits nest them, all read in
// one go: the client is the first window carrying WM_STATE, looking at the
// frame, then its children top to bottom, depth first, three levels down at
// most; its process, kind and opacity are the client's, with the frame's
// process and opacity where the client has none.
TEST_F(X11WindowsTest, EachFramesClientIsFoundAtItsDepthInOneRead) {
    Display* dpy = server.display();
    const Window root = DefaultRootWindow(dpy);
    struct Expected {
        Window frame = 0;
        Window client = 0;
        std::optional<qint32> pid;
        bool listed = true;
        bool regular = true;
        double alpha = 1.0;
    };
    auto frame = [&] { return server.window(0, 0, 50, 50); };
    auto managedFrame = [&] {
        const Window f = XCreateSimpleWindow(dpy, root, 100, 100, 60, 60, 0, 0, 0);
        XMapWindow(dpy, f);
        return f;
    };
    const std::vector<std::pair<std::string, std::function<Expected()>>> cases = {
        {"the frame is the client",
         [&] {
             const Window f = managedFrame();
             markManaged(dpy, f);
             setLongs(dpy, f, "_NET_WM_PID", XA_CARDINAL, {101});
             return Expected{f, f, 101};
         }},
        {"one level below, the frame's process when the client has none",
         [&] {
             const Window f = managedFrame();
             const Window c = childOf(dpy, f);
             markManaged(dpy, c);
             setLongs(dpy, f, "_NET_WM_PID", XA_CARDINAL, {102});
             return Expected{f, c, 102};
         }},
        {"two levels below, under a decoration explored first",
         [&] {
             const Window f = managedFrame();
             const Window wrapper = childOf(dpy, f);
             const Window c = childOf(dpy, wrapper);
             const Window decoration = childOf(dpy, f);  // above the wrapper
             childOf(dpy, childOf(dpy, decoration));
             markManaged(dpy, c);
             setLongs(dpy, c, "_NET_WM_PID", XA_CARDINAL, {103});
             setLongs(dpy, f, "_NET_WM_PID", XA_CARDINAL, {999});
             const long half = 0x7fffffffL;
             setLongs(dpy, c, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL, {half});
             return Expected{f, c, 103, true, true, 0.5};
         }},
        {"three levels below, skipping the task bar",
         [&] {
             const Window f = managedFrame();
             const Window c = childOf(dpy, childOf(dpy, childOf(dpy, f)));
             markManaged(dpy, c);
             setLongs(dpy, c, "_NET_WM_STATE", XA_ATOM, {long(XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False))});
             return Expected{f, c, std::nullopt, true, false};
         }},
        {"four levels below is not looked for",
         [&] {
             const Window f = managedFrame();
             markManaged(dpy, childOf(dpy, childOf(dpy, childOf(dpy, childOf(dpy, f)))));
             return Expected{f, f, std::nullopt};
         }},
        {"the top child's deeper client before a lower child's",
         [&] {
             const Window f = managedFrame();
             const Window lower = childOf(dpy, f);
             const Window upper = childOf(dpy, f);
             const Window c = childOf(dpy, upper);
             markManaged(dpy, lower);
             markManaged(dpy, c);
             return Expected{f, c, std::nullopt};
         }},
        {"a desktop background two levels below is left out",
         [&] {
             const Window f = managedFrame();
             const Window c = childOf(dpy, childOf(dpy, f));
             markManaged(dpy, c);
             setLongs(dpy, c, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                      {long(XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False))});
             return Expected{f, c, std::nullopt, false};
         }},
        {"not below a menu",
         [&] {
             const Window f = frame();
             markManaged(dpy, childOf(dpy, f));
             return Expected{f, f, std::nullopt, true, false};
         }},
    };
    std::vector<Expected> expected;
    for (const auto& [name, build] : cases) expected.push_back(build());
    XSync(dpy, False);

    X11Windows windows(server.name(), 60.0);
    const auto list = windows.viewableWindows();
    ASSERT_TRUE(list);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const Expected& e = expected[i];
        auto it = std::find_if(list->begin(), list->end(), [&](const X11TopWindow& w) { return w.frame == e.frame; });
        ASSERT_EQ(it != list->end(), e.listed);
        if (!e.listed) continue;
        EXPECT_EQ(it->client, e.client);
        EXPECT_EQ(it->pid, e.pid);
        EXPECT_EQ(it->regular, e.regular);
        EXPECT_NEAR(it->alpha, e.alpha, 0.01);
    }
}

// Windows come and go between the rounds of one batch: one gone before the
// tree's list is asked about, one destroyed after its attributes were read.
// Each answers as a window with nothing to tell, the others are answered in
// full, and no error reaches the connection's Xlib side.
TEST_F(X11WindowsTest, WindowsGoneBetweenTheRoundsAnswerAsMissing) {
    Display* dpy = server.display();
    const Window staying = server.window(10, 10, 40, 30);
    setLongs(dpy, staying, "_NET_WM_PID", XA_CARDINAL, {201});
    const Window goneEarly = server.window(60, 10, 40, 30);
    const Window goneLater = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 120, 10, 40, 30, 0, 0, 0);
    const Window goneClient = childOf(dpy, goneLater);
    markManaged(dpy, goneClient);
    setLongs(dpy, goneClient, "_NET_WM_PID", XA_CARDINAL, {202});
    XMapWindow(dpy, goneLater);
    XSync(dpy, False);

    auto connection = X11Connection::open(server.name());
    ASSERT_TRUE(connection);
    X11WindowBatch batch(*connection);
    X11ErrorTrap trap(connection->display());
    XDestroyWindow(dpy, goneEarly);
    XSync(dpy, False);
    const auto attributes = batch.attributes({staying, goneEarly, goneLater});
    ASSERT_EQ(attributes.size(), 3u);
    ASSERT_TRUE(attributes[0]);
    EXPECT_EQ(attributes[0]->bounds, QRect(10, 10, 40, 30));
    EXPECT_TRUE(attributes[0]->viewable);
    EXPECT_FALSE(attributes[1]);
    ASSERT_TRUE(attributes[2]);
    EXPECT_TRUE(attributes[2]->viewable);

    XDestroyWindow(dpy, goneLater);
    XSync(dpy, False);
    const auto described =
        batch.describe({{staying, true, std::nullopt}, {goneLater, false, std::nullopt}, {staying, true, staying}});
    ASSERT_EQ(described.size(), 3u);
    EXPECT_EQ(described[0].client, staying);
    EXPECT_EQ(described[0].pid, 201);
    EXPECT_EQ(described[1].client, goneLater);
    EXPECT_EQ(described[1].pid, std::nullopt);
    EXPECT_EQ(described[1].alpha, std::nullopt);
    EXPECT_EQ(described[2].client, staying);
    EXPECT_EQ(trap.sync(), 0);

    // And a read of the tree after them lists what is left.
    X11Windows windows(server.name(), 60.0);
    const auto list = windows.viewableWindows();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().frame, staying);
    EXPECT_EQ(list->front().pid, 201);
}

}  // namespace
}  // namespace tipwell
