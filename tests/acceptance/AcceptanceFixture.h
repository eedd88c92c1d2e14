#pragma once
// The whole program as a user meets it, on a real X server: Xvfb with a
// private session bus and the accessibility bus, trayer as the tray, xcompmgr
// as the compositing manager, our test application driven by xdotool, and a
// throw-away home. One run goes through the stages a new user does, in order,
// and saves a picture of the screen at each one.
//
// Where to click in the program's own windows is read over the accessibility
// bus, as a screen reader would, and the click itself is a real one.

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace tipwell::acceptance {

using namespace std::chrono_literals;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::ensureApplication;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::TestApp;
using testing::waitUntil;

// Typed into the test application's name field: it must never reach a file.
inline const QString typedWord = QStringLiteral("quokkaplumage");
inline const QString modeKey = QStringLiteral("ctrl+alt+super+k");
inline const QString teachKey = QStringLiteral("ctrl+alt+super+t");
// The walkthrough's lesson key, ⌥← (Back in the browsers).
inline const QString lessonKey = QStringLiteral("alt+Left");
// "Save" of the test application (its toolbar button and its push button):
// the hint key of the menu item's keys.
inline const QString saveKey = QStringLiteral("button|tipwell-test-app|Save");

class Acceptance : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        auto [session, app, why, noXServer] = testing::startWithTestApp();
        if (noXServer) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(app) << why.toStdString();
        session_ = std::move(session);
        app_ = *app;
        tree_ = AccessibleTree::connect(&why);
        ASSERT_TRUE(tree_) << why.toStdString();
    }

    void TearDown() override {
        // The program first: it talks to the desktop until it ends.
        tipwell_.reset();
        tree_.reset();
        session_.reset();
    }

    // --- the user's hands

    bool moveTo(QPoint at) {
        return session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }
    // One click, never taken with the one before for a double click.
    bool click(QPoint at) {
        const auto since = std::chrono::steady_clock::now() - lastClick_;
        if (since < apartClicks) std::this_thread::sleep_for(apartClicks - since);
        const bool done =
            session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        lastClick_ = std::chrono::steady_clock::now();
        return done;
    }
    bool press(const QString& keys) { return session_->xdotool({"key", keys}); }

    // Clicks the middle of the program's widget with this name.
    ::testing::AssertionResult clickWidget(const QString& name, const QString& role = {}) {
        const std::optional<AccessibleNode> node = tree_->waitForNamed(tipwell_->pid(), name, 5s, role);
        if (!node) {
            return ::testing::AssertionFailure() << "no “" << name.toStdString() << "” shown; the program shows:\n"
                                                 << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
        }
        if (!click(node->extents.center())) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }

    std::optional<AccessibleNode> widget(const QString& name, std::chrono::milliseconds deadline = 5s) {
        return tree_->waitForNamed(tipwell_->pid(), name, deadline);
    }

    bool widgetGone(const QString& name, std::chrono::milliseconds deadline = 5s) {
        return waitUntil(
            [&] {
                for (const AccessibleNode& node : tree_->shown(tipwell_->pid())) {
                    if (node.name == name) return false;
                }
                return true;
            },
            deadline, 50ms);
    }

    // --- what the screen and the files show

    // Once the program's windows have kept their places a moment (panels
    // slide and fade in), what the whole screen shows.
    void picture(const QString& name) {
        tipwell_->settledWindows(300ms, 3s);
        test::saveArtifact(testing::grabScreen(session_->display()), QStringLiteral("acceptance-") + name);
    }

    QJsonObject settings() const { return tipwell_->readJson(QStringLiteral("settings.json")); }

    ::testing::AssertionResult waitForSetting(const QString& key, const QJsonValue& value,
                                              std::chrono::milliseconds deadline = 5s) const {
        if (waitUntil([&] { return settings().value(key) == value; }, deadline, 50ms)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "settings.json holds "
                                             << QJsonDocument(settings()).toJson(QJsonDocument::Compact).toStdString();
    }

    // The program's top-level window that holds the point, once there is one.
    std::optional<ShownWindow> windowAt(QPoint at, std::chrono::milliseconds deadline) const {
        std::optional<ShownWindow> found;
        waitUntil(
            [&] {
                for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                    if (w.geometry.contains(at)) found = w;
                }
                return found.has_value();
            },
            deadline, 30ms);
        if (found) found->image = testing::grabScreen(session_->display(), found->geometry);
        return found;
    }

    bool noWindowAt(QPoint at, std::chrono::milliseconds deadline) const {
        return waitUntil(
            [&] {
                for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                    if (w.geometry.contains(at)) return false;
                }
                return true;
            },
            deadline, 30ms);
    }

    // The panel: a top-level window of the program right under the tray icon.
    std::optional<ShownWindow> panel(std::chrono::milliseconds deadline) const {
        std::optional<ShownWindow> found;
        waitUntil(
            [&] {
                for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                    if (w.geometry.top() > icon_.bottom() && w.geometry.left() <= icon_.center().x() &&
                        w.geometry.right() >= icon_.center().x() && w.geometry.height() > 200) {
                        found = w;
                    }
                }
                return found.has_value();
            },
            deadline, 30ms);
        return found;
    }

    ::testing::AssertionResult openPanel() {
        if (!click(icon_.center())) return ::testing::AssertionFailure() << "xdotool failed";
        if (!panel(5s)) return ::testing::AssertionFailure() << "no panel under the tray icon";
        // Laid out and registered with the accessibility bus.
        if (!widget(QStringLiteral("Quit"))) return ::testing::AssertionFailure() << "the panel shows no footer";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult closePanel() {
        if (!click(icon_.center())) return ::testing::AssertionFailure() << "xdotool failed";
        if (!waitUntil([&] { return !panel(0ms); }, 5s, 30ms)) {
            return ::testing::AssertionFailure() << "the panel stays open";
        }
        return ::testing::AssertionSuccess();
    }

    // The walkthrough's welcome panel over the demo layer, which covers the
    // whole screen.
    ::testing::AssertionResult walkthroughOpens() {
        if (!widget(QStringLiteral("Meet Tipwell"), 10s)) {
            return ::testing::AssertionFailure() << "no welcome panel; the program shows:\n"
                                                 << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
        }
        if (!widget(QStringLiteral("Show me"))) return ::testing::AssertionFailure() << "no “Show me”";
        const QImage screen = testing::grabScreen(session_->display());
        bool layer = false;
        for (const ShownWindow& w : tipwell_->topLevelWindows(false)) layer = layer || w.geometry == screen.rect();
        if (!layer) return ::testing::AssertionFailure() << "no demo layer over the screen";
        return ::testing::AssertionSuccess();
    }

    QImage trayIconImage() const {
        const std::optional<ShownWindow> icon = tipwell_->trayIcon(3s);
        return icon ? icon->image : QImage();
    }

    // Waits until the tray icon shows something else than `before`.
    std::optional<QImage> iconChangedFrom(const QImage& before) const {
        QImage now;
        if (!waitUntil(
                [&] {
                    now = trayIconImage();
                    return !now.isNull() && now != before;
                },
                5s, 50ms)) {
            return std::nullopt;
        }
        return now;
    }

    // New lines of the click log after a click at `at`.
    std::optional<QStringList> clickAndRead(QPoint at) {
        const qsizetype before = tipwell_->logLines().size();
        if (!click(at) || !tipwell_->waitForLogLines(before, 5s)) return std::nullopt;
        return tipwell_->logLines().mid(before);
    }

public:
    void stageWalkthrough();
    void stageHintAndCredit();
    void stagePanel();
    void stageModeKey();
    void stageTeach();
    void stageShareCard();
    void stageQuit();
    void stageReopenWalkthrough();

protected:
    std::unique_ptr<DesktopSession> session_;
    TestApp app_;
    std::unique_ptr<AccessibleTree> tree_;
    std::unique_ptr<RunningProgram> tipwell_;
    QRect icon_;
    // Longer than any double-click interval.
    static constexpr std::chrono::milliseconds apartClicks{700};
    std::chrono::steady_clock::time_point lastClick_;
};

}  // namespace tipwell::acceptance
