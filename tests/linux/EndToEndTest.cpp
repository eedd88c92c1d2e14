// The Linux backend against a real X server and a real accessibility bus:
// Xvfb, a private session bus and AT-SPI, our small Qt test application, and
// xdotool as the user.

#include "DesktopSession.h"

#include "engine/AX.h"
#include "engine/MenuReader.h"
#include "model/Log.h"
#include "platform/Platform.h"
#include "platform/linux/AtspiClient.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxHotKeys.h"
#include "platform/linux/LinuxKeyboardLayout.h"
#include "platform/linux/LinuxWindowServer.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/XInputEventSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include <mutex>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::pumpUntil;
using testing::ensureApplication;
using testing::TestApp;
using testing::waitUntil;

// One desktop and one backend for the whole suite: the accessibility
// library connects to one bus per process.
class LinuxDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureApplication();
        QString why;
        session_ = DesktopSession::start(&why, &noXServer_).release();
        if (!session_) {
            setupFailure_ = why;
            return;
        }
        setupFailure_ = startBackend();
    }

    static void TearDownTestSuite() {
        // Handles may outlive the backend (the engine keeps the focus it
        // saw); every thread of the backend ends with it all the same.
        std::optional<AXElement> kept;
        if (backend_) kept = backend_->accessibility().application(static_cast<qint32>(getpid()));
        stopBackend();
        const QStringList left = backendThreads();
        EXPECT_TRUE(left.isEmpty()) << "left running: " << left.join(u' ').toStdString();
        kept.reset();
        delete session_;
        session_ = nullptr;
    }

    // The names of this process's threads that the backend started.
    static QStringList backendThreads() {
        QStringList names;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly)) continue;
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (name.startsWith(QLatin1String("Tipwell."))) names.append(name);
        }
        return names;
    }

    // Starts the backend on the suite's desktop, installs it and runs its
    // event tap; the reason when it cannot.
    static QString startBackend() {
        backend_ = LinuxBackend::start(session_->display()).release();
        if (!backend_) {
            return QStringLiteral("the backend did not connect to ") + QString::fromLatin1(session_->display());
        }
        platform_ = new ScopedPlatform(backend_->platform());
        const std::uint64_t mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp) |
                                   eventMaskBit(EventType::rightMouseUp) | eventMaskBit(EventType::keyDown);
        if (!backend_->eventTapSource().create(mask, [](const InputEvent& e) {
                {
                    std::lock_guard guard(mutex_);
                    events_.push_back(e);
                }
                // The engine reads the element of a press on this thread.
                if (e.type == EventType::leftMouseDown) std::this_thread::sleep_for(pressReading_.load());
            })) {
            return QStringLiteral("the event tap could not be created");
        }
        tap_ = std::thread([] { backend_->eventTapSource().run(); });
        return {};
    }

    static void stopBackend() {
        if (tap_.joinable()) {
            backend_->eventTapSource().stop();
            tap_.join();
        }
        delete platform_;
        delete backend_;
        platform_ = nullptr;
        backend_ = nullptr;
    }

    void SetUp() override {
        if (!session_ && noXServer_) GTEST_SKIP() << "No X server could be started here: " << setupFailure_.toStdString();
        ASSERT_TRUE(setupFailure_.isEmpty()) << setupFailure_.toStdString();
        pressReading_ = 0ms;
        std::lock_guard guard(mutex_);
        events_.clear();
    }

    void TearDown() override {
        if (session_) session_->stopTestApps();
    }

    static std::vector<InputEvent> events() {
        std::lock_guard guard(mutex_);
        return events_;
    }

    // Waits for an event that `match` accepts and answers it.
    static std::optional<InputEvent> waitForEvent(const std::function<bool(const InputEvent&)>& match,
                                                  std::chrono::milliseconds deadline = 5s) {
        std::optional<InputEvent> found;
        waitUntil(
            [&] {
                for (const InputEvent& e : events()) {
                    if (match(e)) {
                        found = e;
                        return true;
                    }
                }
                return false;
            },
            deadline);
        return found;
    }

    static std::optional<InputEvent> waitForKey(int keyCode) {
        return waitForEvent([&](const InputEvent& e) { return e.type == EventType::keyDown && e.keyCode == keyCode; });
    }

    static TestApp launchApp(const QStringList& arguments = {}) {
        QString why;
        auto app = session_->launchTestApp(&why, arguments);
        if (!app) ADD_FAILURE() << why.toStdString();
        return app.value_or(TestApp{});
    }

    // The element at a point once it has the role (the application registers
    // on the bus shortly after its window shows).
    static std::optional<AXElement> waitForElement(QPointF at, const QString& role) {
        std::optional<AXElement> element;
        const bool found = waitUntil(
            [&] {
                element = AX::element(at);
                return element && AX::role(*element) == role;
            },
            10s, 50ms);
        return found ? element : std::nullopt;
    }

    static bool click(QPoint at, int count = 1) {
        return session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                                  QString::number(count), "--delay", "60", "1"});
    }

    static inline DesktopSession* session_ = nullptr;
    static inline LinuxBackend* backend_ = nullptr;
    static inline ScopedPlatform* platform_ = nullptr;
    static inline bool noXServer_ = false;
    static inline QString setupFailure_;
    static inline std::thread tap_;
    static inline std::mutex mutex_;
    static inline std::vector<InputEvent> events_;
    // How long the tap's thread is busy after each left press.
    static inline std::atomic<std::chrono::milliseconds> pressReading_{0ms};
};

TEST_F(LinuxDesktop, TrustIsTheDesktopsAccessibilitySwitchedOn) {
    // With the desktop's accessibility off, asking switches it on, as an
    // assistive technology does.
    ASSERT_TRUE(session_->setAccessibilityEnabled(false));
    QStringList logged;
    std::mutex logMutex;
    const LogSink before = setLogSink([&](const QString& line) {
        std::lock_guard guard(logMutex);
        logged.append(line);
    });
    EXPECT_FALSE(backend_->accessibility().isProcessTrusted(false));
    EXPECT_TRUE(backend_->accessibility().isProcessTrusted(true));
    EXPECT_TRUE(backend_->accessibility().isProcessTrusted(true));  // on already: nothing to say
    EXPECT_TRUE(backend_->accessibility().isProcessTrusted(false));
    setLogSink(before);
    // Applications already running stay unreadable until restarted: said once.
    EXPECT_EQ(logged, QStringList{QStringLiteral(
                          "Tipwell: switched the desktop's accessibility on; applications that were already running "
                          "stay unreadable until they are restarted")});
}

TEST_F(LinuxDesktop, AClickOnTheSaveButtonIsHeardAndDescribed) {
    // Asking for trust switches the desktop's accessibility on, so that the
    // toolkit publishes the application's tree.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);

    const QPoint center = app.save.center();
    ASSERT_TRUE(click(center));
    auto down = waitForEvent([](const InputEvent& e) { return e.type == EventType::leftMouseDown; });
    auto up = waitForEvent([](const InputEvent& e) { return e.type == EventType::leftMouseUp; });
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->location, QPointF(center));
    EXPECT_EQ(up->location, QPointF(center));
    EXPECT_EQ(up->clickState, 1);
    EXPECT_EQ(up->sourcePid, 0);
    EXPECT_GE(up->timestamp, down->timestamp);

    // The element under the click, as the program's reader sees it.
    const std::optional<AXElement> element = waitForElement(QPointF(center), QStringLiteral("AXButton"));
    ASSERT_TRUE(element) << "no button under the click";
    const ElementInfo info = AX::read(AX::actionable(*element, QPointF(center)));
    EXPECT_EQ(info.role, QStringLiteral("AXButton"));
    EXPECT_EQ(info.title, QStringLiteral("Save"));
    EXPECT_EQ(info.pid, app.pid);
    EXPECT_EQ(info.bundleId, QStringLiteral("tipwell-test-app"));
    EXPECT_TRUE(info.ancestorRoles.contains(QStringLiteral("AXWindow")));

    const auto window = AX::window(*element);
    ASSERT_TRUE(window);
    EXPECT_EQ(AX::role(*window), QStringLiteral("AXWindow"));
    EXPECT_EQ(AX::string(*window, QStringLiteral("AXSubrole")), QStringLiteral("AXStandardWindow"));
    EXPECT_EQ(AX::string(*window, QStringLiteral("AXTitle")), QStringLiteral("Tipwell Test"));
    const auto frame = AX::frame(*element);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->contains(QPointF(center)));

    // The menu item "Save" carries Ctrl+S, which reads as ⌃S.
    const MenuRead menus = AX::menuShortcuts(static_cast<qint32>(app.pid));
    EXPECT_TRUE(menus.complete);
    ASSERT_TRUE(menus.shortcuts.contains(QStringLiteral("save")));
    EXPECT_EQ(menus.shortcuts.value(QStringLiteral("save")), (Shortcut{Modifiers::control(), QStringLiteral("S")}));
    // The menu bar's own titles are no commands.
    EXPECT_FALSE(menus.shortcuts.contains(QStringLiteral("file")));

    // The toolbar's buttons sit in a toolbar.
    const QPointF tool(app.toolbarButton.center());
    const auto toolButton = AX::element(tool);
    ASSERT_TRUE(toolButton);
    const ElementInfo toolInfo = AX::read(AX::actionable(*toolButton, tool));
    EXPECT_EQ(toolInfo.title, QStringLiteral("Open"));
    ASSERT_FALSE(toolInfo.ancestorRoles.isEmpty());
    EXPECT_EQ(toolInfo.ancestorRoles.first(), QStringLiteral("AXToolbar"));

    // A second quick click at the same place counts two, also when reading
    // the first press kept the tap's thread busy past the double-click time.
    std::this_thread::sleep_for(600ms);  // past the double-click time of the clicks before
    {
        std::lock_guard guard(mutex_);
        events_.clear();
    }
    pressReading_ = 600ms;
    ASSERT_TRUE(click(center, 2));
    ASSERT_TRUE(waitForEvent([](const InputEvent& e) { return e.type == EventType::leftMouseUp && e.clickState > 1; }));
    pressReading_ = 0ms;
    std::vector<std::int64_t> counts;
    for (const InputEvent& e : events()) {
        if (e.type == EventType::leftMouseUp) counts.push_back(e.clickState);
    }
    EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 2}));

    // A right click is heard on its release.
    ASSERT_TRUE(session_->xdotool({"click", "3"}));
    const auto right = waitForEvent([](const InputEvent& e) { return e.type == EventType::rightMouseUp; });
    ASSERT_TRUE(right);
    EXPECT_EQ(right->location, QPointF(center));
    EXPECT_EQ(right->clickState, 1);
}

TEST_F(LinuxDesktop, ElementsAreNamedAsAssistiveTechnologiesNameThem) {
    // The name, else the label that labels the element, else its description;
    // a description that became the title is not help as well.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    struct Case {
        const char* widget;
        const char* title;
        const char* help;
    };
    const std::vector<Case> cases = {
        {"save", "Save", "Save the file"},
        {"labelled", "Reload", ""},
        {"described", "Print the page", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        ASSERT_TRUE(app.widgets.contains(QString::fromLatin1(c.widget)));
        const QPointF at(app.widgets.value(QString::fromLatin1(c.widget)).center());
        const std::optional<AXElement> element = waitForElement(at, QStringLiteral("AXButton"));
        ASSERT_TRUE(element);
        const ElementInfo info = AX::read(*element);
        EXPECT_EQ(info.title.value_or(QString()), QString::fromUtf8(c.title));
        EXPECT_EQ(info.help.value_or(QString()), QString::fromUtf8(c.help));
    }
}

TEST_F(LinuxDesktop, ReadsFromManyThreadsAtOnceAgree) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    const QPointF center(app.save.center());
    ASSERT_TRUE(waitForElement(center, QStringLiteral("AXButton")));

    // The event tap, the engine and the main thread all read at once.
    std::atomic<int> good{0}, total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 15; ++i) {
                ++total;
                auto e = AX::element(center);
                if (!e) continue;
                const ElementInfo info = AX::read(*e);
                if (info.role == QLatin1String("AXButton") && info.title == QStringLiteral("Save") &&
                    info.pid == app.pid)
                    ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), total.load());
}

TEST_F(LinuxDesktop, APopupOnTopIsNeverReadAsTheWindowBeneathIt) {
    // The popup over "Save" publishes no tree (as a menu before its tree
    // comes): a point on it is nothing, not the button under it. Beside it,
    // the window reads as ever.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp({QStringLiteral("--cover")});
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(app.widgets.contains(QStringLiteral("cover")));
    const QRect cover = app.widgets.value(QStringLiteral("cover"));
    ASSERT_TRUE(waitForElement(QPointF(app.name.center()), QStringLiteral("AXTextField")));

    for (const QPoint at : {cover.center(), app.save.topLeft(), app.save.bottomRight()}) {
        SCOPED_TRACE(at.x());
        const std::optional<AXElement> found = AX::element(QPointF(at));
        if (found) {
            EXPECT_NE(AX::role(*found).toStdString(), "AXButton")
                << AX::string(*found, QStringLiteral("AXTitle")).value_or(QString()).toStdString();
        }
    }
}

TEST_F(LinuxDesktop, AnApplicationThatDoesNotAnswerCostsNoMoreThanTheTimeout) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    const std::optional<AXElement> button = waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton"));
    ASSERT_TRUE(button);

    Accessibility& access = backend_->accessibility();
    ASSERT_EQ(access.setMessagingTimeout(*button, 0.2), AXError::success);
    ::kill(static_cast<pid_t>(app.pid), SIGSTOP);
    AXValue value;
    const auto started = std::chrono::steady_clock::now();
    const AXError error = access.copyAttributeValue(*button, QStringLiteral("AXTitle"), value);
    const auto took = std::chrono::steady_clock::now() - started;
    ::kill(static_cast<pid_t>(app.pid), SIGCONT);
    EXPECT_EQ(error, AXError::cannotComplete);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_LT(took, 1500ms);

    // Once it answers again, so do the reads.
    ASSERT_TRUE(waitUntil(
        [&] {
            AXValue title;
            return access.copyAttributeValue(*button, QStringLiteral("AXTitle"), title) == AXError::success &&
                   title.string() && *title.string() == QStringLiteral("Save");
        },
        5s, 50ms));
}

TEST_F(LinuxDesktop, AHitTestThatLacksAnAnswerOnTheWayDownFindsNothing) {
    // Within one read, the window's answer for the point on Save goes
    // unanswered while the application is stopped; asked again in that read
    // (the answers kept), the descent stops at the window, which is not what
    // lies at the point.
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp();
    ASSERT_GT(app.pid, 0);
    ASSERT_TRUE(waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton")));
    ASSERT_TRUE(waitForElement(QPointF(app.name.center()), QStringLiteral("AXTextField")));

    Accessibility& access = backend_->accessibility();
    const AXElement everywhere = access.systemWide();
    ASSERT_EQ(access.setMessagingTimeout(everywhere, 0.2), AXError::success);
    const auto hit = [&](QPoint at, AXElement& out) {
        return access.copyElementAtPosition(everywhere, float(at.x()), float(at.y()), out);
    };
    AXError stopped = AXError::success, again = AXError::success;
    AXElement found;
    {
        const Accessibility::ReadScope read(30.0);
        // The window and its place, known in this read.
        ASSERT_EQ(hit(app.name.center(), found), AXError::success);
        ASSERT_EQ(AX::role(found), QStringLiteral("AXTextField"));
        ::kill(static_cast<pid_t>(app.pid), SIGSTOP);
        stopped = hit(app.save.center(), found);
        ::kill(static_cast<pid_t>(app.pid), SIGCONT);
        again = hit(app.save.center(), found);
    }
    access.setMessagingTimeout(everywhere, 0);
    EXPECT_EQ(stopped, AXError::cannotComplete);
    EXPECT_EQ(again, AXError::cannotComplete) << AX::role(found).toStdString();

    // A read of its own asks anew and goes all the way down.
    const Accessibility::ReadScope fresh(30.0);
    ASSERT_EQ(hit(app.save.center(), found), AXError::success);
    EXPECT_EQ(AX::role(found), QStringLiteral("AXButton"));
}

TEST_F(LinuxDesktop, ASlowApplicationDoesNotHoldUpTheNextQuestion) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    // Thirty buttons that each take 100 ms to tell their state: every
    // request is answered in time, the walk over them is not.
    const TestApp app = launchApp({QStringLiteral("--slow")});
    ASSERT_GT(app.pid, 0);
    const std::optional<AXElement> button = waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton"));
    ASSERT_TRUE(button);
    const std::optional<AXElement> window = AX::window(*button);
    ASSERT_TRUE(window);

    Accessibility& access = backend_->accessibility();
    AXValue value;
    auto started = std::chrono::steady_clock::now();
    access.copyAttributeValue(*window, QStringLiteral("AXDefaultButton"), value);  // looks at every button
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);

    // The next question, to the bus alone, is answered at once, not after the
    // walk over the slow buttons ran to its end.
    started = std::chrono::steady_clock::now();
    EXPECT_TRUE(access.isProcessTrusted(false));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
}

TEST_F(LinuxDesktop, AReadScopeEndsEveryRequestByItsDeadline) {
    ASSERT_TRUE(backend_->accessibility().isProcessTrusted(true));
    const TestApp app = launchApp({QStringLiteral("--slow")});
    ASSERT_GT(app.pid, 0);
    const std::optional<AXElement> button = waitForElement(QPointF(app.save.center()), QStringLiteral("AXButton"));
    ASSERT_TRUE(button);
    // Boxes that take 100 ms each to tell their state: each request is
    // answered within its (longer) timeout, ten of them one after the other
    // are not within the read's deadline.
    Accessibility& access = backend_->accessibility();
    std::vector<AXElement> slowBoxes;
    for (const AXElement& e : AX::children(*AX::element(*button, QStringLiteral("AXParent")))) {
        if (AX::string(e, QStringLiteral("AXTitle")) != QStringLiteral("Slow")) continue;
        ASSERT_EQ(access.setMessagingTimeout(e, 0.5), AXError::success);
        slowBoxes.push_back(e);
    }
    ASSERT_GE(slowBoxes.size(), 10u);
    AXValue value;
    const auto started = std::chrono::steady_clock::now();
    std::vector<AXError> errors;
    {
        const Accessibility::ReadScope read(0.3);
        for (int i = 0; i < 10; ++i)
            errors.push_back(access.copyAttributeValue(slowBoxes[i], QStringLiteral("AXFocused"), value));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 700ms);
    EXPECT_EQ(errors.front(), AXError::success);
    EXPECT_EQ(errors.back(), AXError::cannotComplete);

    // Within one read an element's name and role are asked once and answer
    // the same again; the next read asks the application anew.
    const auto read = [&](QString* title) {
        const std::uint64_t before = AtspiClient::requestsSent();
        AXValue got;
        EXPECT_EQ(access.copyMultipleAttributeValues(*button, {QStringLiteral("AXRole"), QStringLiteral("AXTitle")})
                      .back()
                      .first,
                  AXError::success);
        EXPECT_EQ(access.copyAttributeValue(*button, QStringLiteral("AXTitle"), got), AXError::success);
        *title = got.string() ? *got.string() : QString();
        return AtspiClient::requestsSent() - before;
    };
    QString first, again, next;
    {
        const Accessibility::ReadScope one(5.0);
        EXPECT_GT(read(&first), 0u);
        EXPECT_EQ(read(&again), 0u);
    }
    const Accessibility::ReadScope two(5.0);
    EXPECT_GT(read(&next), 0u);
    EXPECT_EQ(first, QStringLiteral("Save"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(next, first);
}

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
    setNames(QByteArray("evdev\0pc105\0fr\0\0\0", 17));
    EXPECT_TRUE(pumpUntil([&] { return changes >= 1; }, 5s));
    const std::optional<KeyboardLayoutSource> french = layout.currentLayout();
    EXPECT_TRUE(french && french->names && french->names->layout == QStringLiteral("fr"));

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
