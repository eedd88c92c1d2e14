#pragma once
// A desktop session with the program running in its tray, driven as a user
// does: the pointer clicks (never two within the double-click time), keys,
// and the panel opened and closed from the icon; what the program shows is
// read from the accessibility bus. The picture tests share it.

#include "AccessibleTree.h"
#include "DesktopBackground.h"
#include "DesktopSession.h"
#include "RunningProgram.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

struct _XDisplay;

namespace tipwell::testing {

class PanelOnDesktop {
protected:
    ~PanelOnDesktop() { end(); }

    // The desktop, with `background` as its colour (the X server's own
    // without one); skips where no X server can start.
    void startDesktop(const DesktopOptions& options, const std::optional<QColor>& background = std::nullopt);

    // The program, once its tray icon shows.
    void startProgram(const RunningProgram::Options& options) {
        QString why;
        tipwell_ = RunningProgram::start(*session_, options, &why);
        ASSERT_TRUE(tipwell_) << why.toStdString();
        using namespace std::chrono_literals;
        const std::optional<ShownWindow> icon = tipwell_->trayIcon(10s);
        ASSERT_TRUE(icon) << "no tray icon; the program said: " << tipwell_->output().toStdString();
        icon_ = icon->geometry;
    }

    void end();

    bool click(QPoint at) {
        const auto since = std::chrono::steady_clock::now() - lastClick_;
        if (since < apartClicks) std::this_thread::sleep_for(apartClicks - since);
        const bool done = session_->xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        lastClick_ = std::chrono::steady_clock::now();
        return done;
    }
    bool press(const QString& keys) { return session_->xdotool({QStringLiteral("key"), keys}); }

    std::string described() const { return describe(tree_->shown(tipwell_->pid())).toStdString(); }

    std::optional<AccessibleNode> widget(const QString& name,
                                         std::chrono::milliseconds deadline = std::chrono::seconds(5),
                                         const QString& role = {}) const {
        return tree_->waitForNamed(tipwell_->pid(), name, deadline, role);
    }

    ::testing::AssertionResult clickWidget(const QString& name, const QString& role = {}) {
        const std::optional<AccessibleNode> node = widget(name, std::chrono::seconds(5), role);
        if (!node) return ::testing::AssertionFailure() << "no “" << name.toStdString() << "”; shown:\n" << described();
        if (!click(node->extents.center())) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult openPanel() {
        if (!click(icon_.center())) return ::testing::AssertionFailure() << "xdotool failed";
        if (!widget(QStringLiteral("Quit"))) return ::testing::AssertionFailure() << "no panel footer:\n" << described();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult closePanel() {
        using namespace std::chrono_literals;
        if (!click(icon_.center())) return ::testing::AssertionFailure() << "xdotool failed";
        if (!waitUntil([&] { return !widget(QStringLiteral("Quit"), 0ms); }, 5s, 50ms)) {
            return ::testing::AssertionFailure() << "the panel stays open";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<DesktopSession> session_;
    _XDisplay* dpy_ = nullptr;  // Xlib's Display, kept out of this header: its macros clash with Qt's
    std::unique_ptr<AccessibleTree> tree_;
    std::unique_ptr<RunningProgram> tipwell_;
    QRect screen_;
    QRect icon_;
    // Two clicks closer together would make a double click.
    static constexpr std::chrono::milliseconds apartClicks{700};
    std::chrono::steady_clock::time_point lastClick_;
};

}  // namespace tipwell::testing
