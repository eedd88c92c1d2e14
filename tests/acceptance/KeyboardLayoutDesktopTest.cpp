// The keys a bubble names are the keys to press on the X keyboard's layout,
// and follow a switch of the layout while the program runs: xfce4-terminal's
// View ▸ Zoom In publishes Ctrl and +, which a US keyboard types with Shift
// and =, a German one with its own + key and a Swiss one with Shift and 1.

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopOptions;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::waitUntil;

// Puts the session's X keyboard on a layout, as a desktop's layout switcher does.
bool setLayout(DesktopSession& session, const QString& layout) {
    QProcess p;
    p.setProcessEnvironment(session.environment());
    p.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(KeyboardLayoutDesktop, TheBubbleNamesTheKeysOfTheLayoutInUse) {
    testing::ensureApplication();
    for (const char* program : {"xfce4-terminal", "setxkbmap"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            GTEST_SKIP() << program << " is not installed (scripts/install-deps installs it)";
        }
    }
    QString why;
    bool noXServer = false;
    DesktopOptions options;
    options.windowManager = true;
    options.accessibilityOn = true;
    std::unique_ptr<DesktopSession> session = DesktopSession::start(&why, &noXServer, options);
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session) << why.toStdString();
    ASSERT_TRUE(setLayout(*session, QStringLiteral("de")));

    const auto terminal = session->launchApplicationAlone(
        QStringLiteral("xfce4-terminal"), {QStringLiteral("--disable-server"), QStringLiteral("--show-menubar")}, &why);
    ASSERT_TRUE(terminal) << why.toStdString();
    const auto window = session->windowOf(*terminal);
    ASSERT_TRUE(window);

    RunningProgram::Options settings;
    settings.settings = RunningProgram::Options::strictWithLog(
        {{QStringLiteral("bubbleSeconds"), 2}, {QStringLiteral("bubbleFollowsCursor"), false}});
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, settings, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();
    std::unique_ptr<AccessibleTree> tree = AccessibleTree::connect(&why);
    ASSERT_TRUE(tree) << why.toStdString();
    ASSERT_TRUE(tipwell->clickUntilHeard(window->geometry.center(), 30s)) << tipwell->output().toStdString();

    const auto click = [&](QPoint at) {
        // Held a moment, as a hand does; apart from the click before.
        std::this_thread::sleep_for(700ms);
        return session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1",
                                 "sleep", "0.1", "mouseup", "1"});
    };
    // The bubble's text, as a screen reader reads it: its keys and its words.
    const auto bubbleNow = [&](const QString& words) -> QString {
        QString found;
        for (const AccessibleNode& node : tree->shown(tipwell->pid())) {
            if (node.name.endsWith(u' ' + words)) found = node.name;
        }
        return found;
    };
    const auto bubbleFor = [&](const QString& words) -> QString {
        QString found;
        waitUntil(
            [&] {
                found = bubbleNow(words);
                return !found.isEmpty();
            },
            5s, 50ms);
        return found;
    };

    struct Case {
        QString layout;
        QString bubble;
    };
    // Started on German; the others are switches while the program runs.
    const Case cases[] = {
        {QStringLiteral("de"), QStringLiteral("Ctrl++ Zoom In")},
        {QStringLiteral("us"), QStringLiteral("Ctrl+Shift+= Zoom In")},
        {QStringLiteral("ch"), QStringLiteral("Ctrl+Shift+1 Zoom In")},
        {QStringLiteral("fr"), QStringLiteral("Ctrl+Shift+= Zoom In")},
        {QStringLiteral("se"), QStringLiteral("Ctrl++ Zoom In")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.toStdString());
        ASSERT_TRUE(setLayout(*session, c.layout));
        // Zooming in grows the terminal's window, which the window manager
        // may still be placing: View is clicked where two looks agree.
        std::optional<AccessibleNode> view;
        for (int look = 0; look < 20; ++look) {
            const std::optional<AccessibleNode> again =
                tree->waitForNamed(*terminal, QStringLiteral("View"), 10s, QStringLiteral("menu"));
            const bool stayed = view && again && again->extents == view->extents;
            view = again;
            if (!view || stayed) break;
            std::this_thread::sleep_for(250ms);
        }
        ASSERT_TRUE(view) << testing::describe(tree->shown(*terminal)).toStdString();
        // The earlier bubble gone, also from the screen: a fading one over
        // the menu would take the click.
        ASSERT_TRUE(waitUntil(
            [&] {
                if (!bubbleNow(QStringLiteral("Zoom In")).isEmpty()) return false;
                for (const testing::ShownWindow& w : tipwell->topLevelWindows(false)) {
                    if (w.geometry.contains(view->extents.center())) return false;
                }
                return true;
            },
            10s, 100ms));
        ASSERT_TRUE(click(view->extents.center()));
        const std::optional<AccessibleNode> zoomIn =
            tree->waitForNamed(*terminal, QStringLiteral("Zoom In"), 5s, QStringLiteral("menu item"));
        ASSERT_TRUE(zoomIn) << testing::describe(tree->shown(*terminal)).toStdString();
        ASSERT_TRUE(click(zoomIn->extents.center()));
        EXPECT_EQ(bubbleFor(QStringLiteral("Zoom In")), c.bubble)
            << tipwell->logLines().join(u'\n').toStdString();
        const std::vector<testing::ShownWindow> shown = tipwell->topLevelWindows();
        if (!shown.empty()) {
            test::saveArtifact(shown.back().image, QStringLiteral("bubble-zoom-in-") + c.layout);
        }
        if (c.layout == QStringLiteral("de")) {
            // The keys it names are the keys that count: Ctrl and the + key.
            ASSERT_TRUE(session->xdotool({"key", "ctrl+plus"}));
        }
    }

    EXPECT_TRUE(tipwell->terminate(10s)) << tipwell->output().toStdString();
    const QJsonObject stats = tipwell->readJson(QStringLiteral("State/stats.json"));
    const QJsonObject used = stats.value(QStringLiteral("used")).toObject();
    EXPECT_FALSE(used.isEmpty()) << QJsonDocument(stats).toJson().toStdString();
}

}  // namespace
}  // namespace tipwell
