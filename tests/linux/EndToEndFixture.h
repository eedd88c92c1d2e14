#pragma once
// One desktop and one Linux backend for the end-to-end suite: Xvfb, a private
// session bus and AT-SPI, our small Qt test application, and xdotool as the
// user; the event tap's events kept for the tests to wait for.

#include "DesktopSession.h"
#include "DesktopSessionSuite.h"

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

namespace tipwell::desktop_suite {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::DesktopSessionSuite;
using testing::pumpUntil;
using testing::TestApp;
using testing::waitUntil;

// One desktop and one backend for the whole suite: the accessibility
// library connects to one bus per process.
class LinuxDesktop : public DesktopSessionSuite<LinuxDesktop> {
protected:
    static void SetUpTestSuite() {
        if (startDesktop()) setupFailure_ = startBackend();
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
        DesktopSessionSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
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

    static inline std::thread tap_;
    static inline std::mutex mutex_;
    static inline std::vector<InputEvent> events_;
    // How long the tap's thread is busy after each left press.
    static inline std::atomic<std::chrono::milliseconds> pressReading_{0ms};
};

}  // namespace tipwell::desktop_suite
