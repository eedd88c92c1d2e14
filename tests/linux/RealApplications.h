#pragma once
// The backend beside real applications, as a user meets them: GTK 3
// applications installed from Debian (mousepad, gtk3-widget-factory) and our
// Qt test application, under a window manager, with the desktop's
// accessibility on. Clicks go through the engine's press and release
// reading, as in the program; xdotool plays the user.

#include "DesktopSession.h"
#include "DesktopSessionSuite.h"
#include "RunningProgram.h"

#include "engine/AX.h"
#include "engine/Engine.h"
#include "engine/MenuReader.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/XInputEventSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

namespace tipwell {

using namespace std::chrono_literals;
using testing::DesktopOptions;
using testing::DesktopSession;
using testing::DesktopSessionSuite;
using testing::pumpUntil;
using testing::RunningProgram;
using testing::TestApp;
using testing::waitUntil;

// What the engine reported for one click.
struct Seen {
    ElementInfo info;
    MouseAction action;
    std::optional<Hint> hint;
};

// One desktop with a window manager, mousepad started before the backend,
// and the backend with an engine fed by its event tap.

class RealApplications : public DesktopSessionSuite<RealApplications> {
protected:
    static void SetUpTestSuite() {
        if (!startDesktop(DesktopOptions::forApplications())) return;
        // mousepad shows its toolbar, and restores no session: the suite's
        // mousepad lists its typed-in document in the shared settings, and
        // a mousepad a test starts would take that for a crash and open the
        // document again beside its own.
        if (!session_->showMousepadToolbar(true)) {
            setupFailure_ = QStringLiteral("cannot write mousepad's settings");
            return;
        }
        // An application that runs before Tipwell starts.
        QString why;
        const auto pid = session_->launchApplication(QStringLiteral("mousepad"), {}, &why);
        if (!pid) {
            setupFailure_ = why;
            return;
        }
        mousepad_ = *pid;
        suiteApplications_ = session_->applicationCount();
        if (!startBackend()) return;
        engine_ = new Engine(OutsideSources{});
        engine_->onResult = [](const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action,
                               QPointF) { seen_.push_back(Seen{info, action, hint}); };
        const std::uint64_t mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp) |
                                   eventMaskBit(EventType::rightMouseUp) | eventMaskBit(EventType::keyDown);
        if (!backend_->eventTapSource().create(mask, [](const InputEvent& e) {
                const double seconds = static_cast<double>(e.timestamp) / 1e9;
                switch (e.type) {
                case EventType::leftMouseDown: engine_->mouseDown(e.location); break;
                case EventType::leftMouseUp:
                    engine_->mouseUp(e.location, static_cast<int>(e.clickState), false, seconds);
                    break;
                case EventType::rightMouseUp:
                    engine_->mouseUp(e.location, static_cast<int>(e.clickState), true, seconds);
                    break;
                case EventType::keyDown: {
                    std::lock_guard guard(keysMutex_);
                    keys_.push_back(static_cast<int>(e.keyCode));
                    break;
                }
                default: break;
                }
            })) {
            setupFailure_ = QStringLiteral("the event tap could not be created");
            return;
        }
        tap_ = std::thread([] { backend_->eventTapSource().run(); });
    }

    static void TearDownTestSuite() {
        if (tap_.joinable()) {
            backend_->eventTapSource().stop();
            tap_.join();
        }
        // The engine's queues read through the backend: they go first.
        delete engine_;
        engine_ = nullptr;
        stopDesktop();
    }

    void SetUp() override {
        DesktopSessionSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        seen_.clear();
        // The keys an earlier test typed are not this one's.
        std::lock_guard guard(keysMutex_);
        keys_.clear();
    }

    void TearDown() override {
        // What a test started goes with it; mousepad stays for the next.
        if (session_) session_->stopTestApps(suiteApplications_);
        if (session_ && mousepad_ > 0) {
            if (const auto w = session_->windowOf(mousepad_))
                session_->xdotool({"windowactivate", "--sync", QString::number(w->id)});
        }
    }

    static QString describe(const Seen& s) {
        return QStringLiteral("%1 \"%2\"").arg(s.info.role, s.info.title.value_or(QString()));
    }

    // Clicks at a point as a hand does (the button held a little while) and
    // waits for the engine's report of it.
    static std::optional<Seen> click(QPointF at) {
        const std::size_t before = seen_.size();
        const auto requests = LinuxAccessibility::requestCount();
        if (!session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1",
                                "sleep", "0.12", "mouseup", "1"}))
            return std::nullopt;
        if (!pumpUntil([&] { return seen_.size() > before; }, 5s)) return std::nullopt;
        // A click reads a few dozen elements at most (the press's and the
        // release's readings, and a window's dialog buttons once), each with
        // a handful of requests: never the whole window (once some 1,200).
        // The count also holds what focus changes read meanwhile.
        EXPECT_LT(LinuxAccessibility::requestCount() - requests, 400u) << describe(seen_.back()).toStdString();
        return seen_.back();
    }

    static void pause(std::chrono::milliseconds how) { pumpUntil([] { return false; }, how); }

    // The centre of the first element of a process with this role and
    // (trimmed) title whose frame shows, breadth first; only in its dialogs
    // when `inDialog`.
    static std::optional<QPointF> find(qint64 pid, const QString& role, const QString& title,
                                       std::chrono::milliseconds deadline = 10s, bool inDialog = false) {
        const auto frame = findFrame(pid, role, title, deadline, inDialog);
        if (!frame) return std::nullopt;
        return frame->center();
    }

    // The centre of a dialog's element once the dialog is placed and laid
    // out: where two looks a moment apart find it.
    static std::optional<QPointF> findWhereItStays(qint64 pid, const QString& role, const QString& title,
                                                   std::chrono::milliseconds deadline = 20s) {
        auto at = find(pid, role, title, deadline, true);
        for (int look = 0; at && look < 10; ++look) {
            pause(250ms);
            const auto again = find(pid, role, title, 2s, true);
            if (!again || *again == *at) return again;
            at = again;
        }
        return std::nullopt;
    }

    // The same element's frame, as the application tells it.
    static std::optional<QRectF> findFrame(qint64 pid, const QString& role, const QString& title,
                                           std::chrono::milliseconds deadline = 10s, bool inDialog = false) {
        return findFrameWhere(
            pid, [&](const QString& r, const QString& t) { return r == role && t == title; }, deadline, inDialog);
    }

    // The centre of the first element whose role and (trimmed) title satisfy
    // `matches`.
    static std::optional<QPointF> findWhere(qint64 pid,
                                            const std::function<bool(const QString& role, const QString& title)>& matches,
                                            std::chrono::milliseconds deadline = 10s, bool inDialog = false) {
        const auto frame = findFrameWhere(pid, matches, deadline, inDialog);
        if (!frame) return std::nullopt;
        return frame->center();
    }

    // That element's frame.
    static std::optional<QRectF> findFrameWhere(
        qint64 pid, const std::function<bool(const QString& role, const QString& title)>& matches,
        std::chrono::milliseconds deadline = 10s, bool inDialog = false) {
        std::optional<QRectF> found;
        firstWhere(
            pid,
            [&](const AXElement& e, int depth) {
                if (inDialog && depth == 1 && AX::string(e, QStringLiteral("AXSubrole")) != QStringLiteral("AXDialog"))
                    return Visit::skip;
                if (!matches(AX::role(e), AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed()))
                    return Visit::descend;
                const auto f = AX::frame(e);
                if (!f || f->width() <= 0 || f->height() <= 0 || f->x() <= -10000) return Visit::descend;
                found = *f;
                return Visit::take;
            },
            deadline);
        return found;
    }

    enum class Visit { take, descend, skip };

    // Walks the process's tree breadth first (3000 elements, 25 levels)
    // until `visit` takes an element, again every 200 ms until `deadline`.
    static bool firstWhere(qint64 pid, const std::function<Visit(const AXElement&, int depth)>& visit,
                           std::chrono::milliseconds deadline) {
        return waitUntil(
            [&] {
                std::deque<std::pair<AXElement, int>> queue{{backend_->accessibility().application(qint32(pid)), 0}};
                for (int visited = 0; !queue.empty() && visited < 3000; ++visited) {
                    auto [e, depth] = queue.front();
                    queue.pop_front();
                    const Visit v = visit(e, depth);
                    if (v == Visit::take) return true;
                    if (v == Visit::descend && depth < 25) {
                        for (const AXElement& c : AX::children(e)) queue.emplace_back(c, depth + 1);
                    }
                }
                return false;
            },
            deadline, 200ms);
    }

    static std::vector<int> keys() {
        std::lock_guard guard(keysMutex_);
        return keys_;
    }

    static inline Engine* engine_ = nullptr;
    static inline qint64 mousepad_ = 0;
    static inline std::size_t suiteApplications_ = 0;
    static inline std::thread tap_;
    static inline std::vector<Seen> seen_;  // main thread
    static inline std::mutex keysMutex_;
    static inline std::vector<int> keys_;
};

}  // namespace tipwell
