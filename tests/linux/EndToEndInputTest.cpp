// The Linux backend against a real X server: key events and their flags, a
// grabbed hot key, the windows, applications and displays it lists, and a
// keyboard layout changed under it.

#include "EndToEndFixture.h"

namespace tipwell {
namespace {

using namespace desktop_suite;

TEST_F(LinuxDesktop, KeysArriveWithVirtualCodesAndFlagsExceptInPasswordFields) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    struct Case {
        const char* keys;
        int keyCode;
        std::uint64_t flags;
    };
    const std::vector<Case> cases = {
        {"ctrl+s", 1, EventFlags::control},
        {"shift+a", 0, EventFlags::shift},
        {"super+Return", 36, EventFlags::command},
        {"alt+F5", 96, EventFlags::option},
        {"ctrl+alt+shift+super+slash", 44,
         EventFlags::control | EventFlags::option | EventFlags::shift | EventFlags::command},
        {"b", 11, 0},  // the modifiers of the keys before are released
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(session_->xdotool({"key", c.keys}));
        const auto e = waitForKey(c.keyCode);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->flags, c.flags);
        EXPECT_FALSE(e->autorepeat);
        EXPECT_GT(e->timestamp, 0u);
    }

    // While a password field has the focus, keys are nobody's business.
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(click(app.password.center()));
    ASSERT_TRUE(waitUntil([&] { return backend_->accessibility().secureFocus(); }, 10s)) << "focus not followed";
    ASSERT_TRUE(session_->xdotool({"key", "x"}));
    ASSERT_TRUE(click(app.name.center()));
    ASSERT_TRUE(waitUntil([&] { return !backend_->accessibility().secureFocus(); }, 10s));
    ASSERT_TRUE(session_->xdotool({"key", "y"}));
    ASSERT_TRUE(waitForKey(16));  // y, typed after x, has arrived
    for (const InputEvent& e : events()) EXPECT_FALSE(e.type == EventType::keyDown && e.keyCode == 7) << "x leaked";

    // Another application's window becoming active ends the privacy even
    // without a focus event (the one before may have quit).
    ASSERT_TRUE(click(app.password.center()));
    ASSERT_TRUE(waitUntil([&] { return backend_->accessibility().secureFocus(); }, 10s));
    Display* wm = XOpenDisplay(session_->display().constData());
    ASSERT_TRUE(wm);
    const Window other = XCreateSimpleWindow(wm, DefaultRootWindow(wm), 900, 500, 40, 40, 0, 0, 0);
    const unsigned long ownPid = static_cast<unsigned long>(getpid());
    XChangeProperty(wm, other, XInternAtom(wm, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&ownPid), 1);
    XChangeProperty(wm, DefaultRootWindow(wm), XInternAtom(wm, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&other), 1);
    XSync(wm, False);
    EXPECT_TRUE(waitUntil([&] { return !backend_->accessibility().secureFocus(); }, 5s));

    // Back to the application, whose password field kept the focus: no focus
    // event comes, and keys are private again all the same.
    const Window appWindow = static_cast<Window>(app.windowId);
    XChangeProperty(wm, DefaultRootWindow(wm), XInternAtom(wm, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&appWindow), 1);
    XSync(wm, False);
    EXPECT_TRUE(waitUntil([&] { return backend_->accessibility().secureFocus(); }, 5s)) << "switching back not followed";
    XDeleteProperty(wm, DefaultRootWindow(wm), XInternAtom(wm, "_NET_ACTIVE_WINDOW", False));
    XCloseDisplay(wm);
}

TEST_F(LinuxDesktop, AGrabbedHotKeyFiresOncePerPress) {
    LinuxHotKeys& hotKeys = backend_->hotKeys();
    std::vector<std::uint32_t> presses;
    hotKeys.setOnPress([&](std::uint32_t id) {
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        presses.push_back(id);
    });
    const std::uint32_t all = HotKeyModifiers::control | HotKeyModifiers::option | HotKeyModifiers::command;
    ASSERT_EQ(hotKeys.registerHotKey(1, 40, all), HotKeyResult::registered);  // ⌃⌥⌘K
    ASSERT_EQ(hotKeys.registerHotKey(2, 17, all), HotKeyResult::registered);  // ⌃⌥⌘T, a marker
    auto count = [&](std::uint32_t id) { return std::count(presses.begin(), presses.end(), id); };
    auto pressMarker = [&] {
        const auto before = count(2);
        EXPECT_TRUE(session_->xdotool({"key", "ctrl+alt+super+t"}));
        return pumpUntil([&] { return count(2) == before + 1; }, 5s);
    };

    ASSERT_TRUE(session_->xdotool({"key", "ctrl+alt+super+k"}));
    ASSERT_TRUE(pumpUntil([&] { return count(1) == 1; }, 5s));

    // Caps Lock on does not matter.
    ASSERT_TRUE(session_->xdotool({"key", "Caps_Lock", "key", "ctrl+alt+super+k", "key", "Caps_Lock"}));
    ASSERT_TRUE(pumpUntil([&] { return count(1) == 2; }, 5s));

    // Held past the keyboard's repeat delay: still one press.
    ASSERT_TRUE(session_->xdotool({"keydown", "ctrl+alt+super+k", "sleep", "1.2", "keyup", "ctrl+alt+super+k"}));
    ASSERT_TRUE(pressMarker());
    EXPECT_EQ(count(1), 3);

    // Another combination of the same key is not the hot key.
    ASSERT_TRUE(session_->xdotool({"key", "ctrl+alt+k"}));
    hotKeys.unregisterHotKey(1);
    ASSERT_TRUE(session_->xdotool({"key", "ctrl+alt+super+k"}));
    ASSERT_TRUE(pressMarker());
    EXPECT_EQ(count(1), 3);
    hotKeys.unregisterHotKey(2);

    // A combination another program holds cannot be had.
    Display* other = XOpenDisplay(session_->display().constData());
    ASSERT_TRUE(other);
    // Virtual key 41 is the ";" key, evdev 39, X key code 47.
    XGrabKey(other, 39 + 8, ControlMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    EXPECT_EQ(hotKeys.registerHotKey(3, 41, HotKeyModifiers::control), HotKeyResult::heldElsewhere);

    // A keyboard with no Super key on a modifier cannot give ⌘.
    XModifierKeymap* saved = XGetModifierMapping(other);
    ASSERT_TRUE(saved);
    XModifierKeymap* noSuper = XGetModifierMapping(other);
    for (int i = 0; i < noSuper->max_keypermod; ++i) noSuper->modifiermap[Mod4MapIndex * noSuper->max_keypermod + i] = 0;
    ASSERT_EQ(XSetModifierMapping(other, noSuper), MappingSuccess);
    XSync(other, False);
    EXPECT_TRUE(pumpUntil([&] { return hotKeys.registerHotKey(3, 40, all) == HotKeyResult::noModifierKey; }, 5s));
    EXPECT_EQ(hotKeys.registerHotKey(3, 40, HotKeyModifiers::control | HotKeyModifiers::option),
              HotKeyResult::registered);
    hotKeys.unregisterHotKey(3);
    XSetModifierMapping(other, saved);
    XSync(other, False);
    XFreeModifiermap(noSuper);
    XFreeModifiermap(saved);
    XCloseDisplay(other);
    hotKeys.setOnPress(nullptr);
}

TEST_F(LinuxDesktop, WindowsApplicationsDisplaysAndLayout) {
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);

    const auto windows = backend_->windowServer().onScreenWindows();
    ASSERT_TRUE(windows);
    const auto appWindow = std::find_if(windows->begin(), windows->end(), [&](const WindowInfo& w) {
        return w.ownerPid == app.pid && w.bounds && w.bounds->contains(QPointF(app.save.center()));
    });
    ASSERT_NE(appWindow, windows->end());
    EXPECT_EQ(appWindow->alpha, 1.0);
    EXPECT_EQ(appWindow->layer, 0);

    const QList<DisplayInfo> displays = backend_->windowServer().displays();
    ASSERT_EQ(displays.size(), 1);
    EXPECT_EQ(displays.first().frame, QRectF(0, 0, 1280, 800));
    EXPECT_EQ(backend_->windowServer().displayAt(QPointF(640, 400)), displays.first().id);
    EXPECT_FALSE(backend_->windowServer().displayAt(QPointF(5000, 400)));

    const auto running = backend_->workspace().runningApplication(static_cast<qint32>(app.pid));
    ASSERT_TRUE(running);
    EXPECT_EQ(running->bundleId, QStringLiteral("tipwell-test-app"));
    EXPECT_EQ(running->activationPolicy, ActivationPolicy::regular);
    const QList<RunningApplication> all = backend_->workspace().runningApplications();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const RunningApplication& a) { return a.pid == app.pid; }));

    // A window manager names the active window; here the test plays one.
    std::vector<std::optional<qint32>> activations;
    const int observer = backend_->workspace().addActivationObserver([&](const std::optional<RunningApplication>& a) {
        activations.push_back(a ? std::optional<qint32>(a->pid) : std::nullopt);
    });
    Display* wm = XOpenDisplay(session_->display().constData());
    ASSERT_TRUE(wm);
    const Window active = static_cast<Window>(app.windowId);
    XChangeProperty(wm, DefaultRootWindow(wm), XInternAtom(wm, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&active), 1);
    XSync(wm, False);
    ASSERT_TRUE(pumpUntil([&] { return !activations.empty(); }, 5s));
    EXPECT_EQ(activations.back(), static_cast<qint32>(app.pid));
    const auto front = backend_->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, app.pid);
    backend_->workspace().removeActivationObserver(observer);

    // This program's own windows carry the level they registered, or none.
    Window mine = XCreateSimpleWindow(wm, DefaultRootWindow(wm), 900, 100, 50, 40, 0, 0, 0);
    Window unregistered = XCreateSimpleWindow(wm, DefaultRootWindow(wm), 1000, 100, 50, 40, 0, 0, 0);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    for (Window w : {mine, unregistered}) {
        XChangeProperty(wm, w, XInternAtom(wm, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(wm, w);
    }
    XSync(wm, False);
    backend_->windowServer().setOwnWindowLevel(mine, 201);
    std::optional<WindowInfo> ours, other;
    ASSERT_TRUE(waitUntil(
        [&] {
            ours.reset();
            other.reset();
            for (const WindowInfo& w : backend_->windowServer().onScreenWindows().value_or(QList<WindowInfo>())) {
                if (w.bounds && w.bounds->contains(QPointF(920, 120))) ours = w;
                if (w.bounds && w.bounds->contains(QPointF(1020, 120))) other = w;
            }
            return ours && other;
        },
        5s));
    EXPECT_EQ(ours->layer, 201);
    EXPECT_EQ(ours->ownerPid, static_cast<qint32>(getpid()));
    EXPECT_FALSE(other->layer);
    backend_->windowServer().forgetOwnWindow(mine);
    XDeleteProperty(wm, DefaultRootWindow(wm), XInternAtom(wm, "_NET_ACTIVE_WINDOW", False));
    XCloseDisplay(wm);

    const auto layout = backend_->keyboardLayout().currentLayout();
    ASSERT_TRUE(layout && layout->names);
    EXPECT_EQ(layout->names->layout, QStringLiteral("us"));
}

TEST_F(LinuxDesktop, AChangedKeyboardLayoutIsNoticedOnTheMainThread) {
    Display* d = XOpenDisplay(session_->display().constData());
    ASSERT_TRUE(d);
    LinuxKeyboardLayout& layout = backend_->keyboardLayout();
    int changes = 0;
    layout.setOnChange([&] {
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        ++changes;
    });
    const Atom names = XInternAtom(d, "_XKB_RULES_NAMES", False);
    auto setNames = [&](const QByteArray& value) {
        XChangeProperty(d, DefaultRootWindow(d), names, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.constData()), static_cast<int>(value.size()));
        XSync(d, False);
    };
    const std::optional<KeyboardLayoutSource> before = layout.currentLayout();
    if (!before || !before->names) {
        XCloseDisplay(d);
        layout.setOnChange(nullptr);
        FAIL() << "no layout to start from";
    }

    // What a desktop's keyboard settings write when the user picks French.
    const auto uptime = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    const std::uint64_t beforeSwitch = uptime();
    setNames(QByteArray("evdev\0pc105\0fr\0\0\0", 17));
    const std::uint64_t afterSwitch = uptime();
    EXPECT_TRUE(pumpUntil([&] { return changes >= 1; }, 5s));
    const std::optional<KeyboardLayoutSource> french = layout.currentLayout();
    ASSERT_TRUE(french && french->names && french->names->layout == QStringLiteral("fr"));
    // Stamped with the server's time of the switch (to its millisecond), not
    // with when the notice was read: keys typed before it are told apart.
    EXPECT_GE(french->since + 1'000'000, beforeSwitch);
    EXPECT_LE(french->since, afterSwitch);

    const KeyboardLayoutNames& old = *before->names;
    const int seen = changes;
    setNames((QStringList{old.rules, old.model, old.layout, old.variant, old.options}.join(QChar(0)) + QChar(0)).toUtf8());
    EXPECT_TRUE(pumpUntil([&] { return changes > seen; }, 5s));
    const std::optional<KeyboardLayoutSource> after = layout.currentLayout();
    XCloseDisplay(d);
    layout.setOnChange(nullptr);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->names, before->names);
}

}  // namespace
}  // namespace tipwell
