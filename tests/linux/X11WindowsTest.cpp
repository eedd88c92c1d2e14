// The window tree is read once per click: every question of one click (the
// window under the pointer, its owner, its bounds) is answered from one read
// of it, which a change of the tree or its age makes stale.

#include "platform/linux/X11Windows.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <X11/Xlib.h>

#include <memory>
#include <thread>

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

}  // namespace
}  // namespace tipwell
