// The whole program on a real X server and accessibility bus: Tipwell runs
// with a throw-away home, the user clicks the test application's "Save"
// button, the bubble window shows the menu's shortcut by the pointer,
// pressing that shortcut credits it, and SIGTERM saves it. A bubble that
// follows the pointer moves with it and goes when it leaves the window.

#include "DesktopSession.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <thread>

// Xlib's macros (None, Bool, Status…) after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::waitUntil;

TEST(BubbleDesktop, AClickShowsTheMenusShortcutByThePointerAndPressingItIsCreditedAndSaved) {
    auto [session, app, why, noXServer] = testing::startWithTestApp();
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(app) << why.toStdString();

    // A user who finished the walkthrough, in Strict mode, with the click log
    // and a bubble that stays where it was shown. A tray in the top right
    // corner: without one the panel would open as a window at start and lie
    // over the application.
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog(
        {{QStringLiteral("bubbleSeconds"), 6}, {QStringLiteral("bubbleFollowsCursor"), false}});
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, options, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();

    // Clicks are heard once the program has started its tap.
    const QString log = tipwell->debugLog();
    const QPoint at = app->save.center();
    const std::optional<QStringList> heard = tipwell->clickUntilHeard(at, 20s);
    ASSERT_TRUE(heard) << "no decision logged; the program said: " << tipwell->output().toStdString();
    const QString line = heard->last();
    EXPECT_TRUE(line.contains(QStringLiteral(" click AXButton “Save” @tipwell-test-app -> [⌃S] Save (shown, strict)")))
        << line.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The bubble: a window of the program next to the pointer.
    std::vector<ShownWindow> shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            shown = tipwell->topLevelWindows();
            return !shown.empty();
        },
        3s, 50ms));
    ASSERT_EQ(shown.size(), 1u);
    // The bubble fades in: on a busy machine the first grab can be mid-fade.
    waitUntil(
        [&] {
            const std::vector<ShownWindow> now = tipwell->topLevelWindows();
            if (now.size() == 1u) shown = now;
            const QImage& image = shown.front().image;
            return image.pixelColor(image.width() / 2, 34) == QColor(Qt::white);
        },
        2s, 50ms);
    const QRect bubble = shown.front().geometry;
    EXPECT_TRUE(bubble.contains(at)) << bubble.x() << "," << bubble.y() << " " << bubble.width() << "x"
                                     << bubble.height();
    EXPECT_LT(bubble.width(), 400);
    EXPECT_LT(bubble.height(), 140);
    // The card (not its margin) starts 16 right of and 16 below the pointer.
    EXPECT_EQ(bubble.topLeft() + QPoint(32, 32), at + QPoint(16, 16));
    test::saveArtifact(shown.front().image, QStringLiteral("bubble-on-x11"));
    // A white card; the margin shows what lies below, never black.
    const QImage& picture = shown.front().image;
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 34), QColor(Qt::white));
    EXPECT_NE(picture.pixelColor(2, 2), QColor(Qt::black)) << "the test application shows through";

    // Clicks pass through the bubble to the application below, and the
    // program reads that application's element, not its own window.
    const QRect card(bubble.topLeft() + QPoint(32, 32), bubble.size() - QSize(64, 64));
    const QRect under = card.intersected(app->name);
    if (!under.isEmpty()) {
        const qsizetype before = tipwell->logLines().size();
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(under.center().x()),
                                      QString::number(under.center().y()), "click", "1"}));
        ASSERT_TRUE(tipwell->waitForLogLines(before, 3s));
        // The click reached the field, not the bubble. (Whether it is told as
        // a move of the focus depends on the field's focus event coming in
        // time, which a busy machine may delay.)
        const QString line = tipwell->logLines().last();
        EXPECT_TRUE(line.contains(QStringLiteral(" focusText AXTextField ")) ||
                    line.contains(QStringLiteral(" click AXTextField ")))
            << tipwell->logLines().join(u'\n').toStdString();
    } else {
        ADD_FAILURE() << "the bubble covers none of the text field; move the click";
    }

    // Once the shown hint is saved, press its shortcut; SIGTERM comes before
    // the press's own delayed save could run.
    const QString stats = tipwell->store() + QStringLiteral("/State/stats.json");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(stats); }, 5s, 50ms));
    ASSERT_TRUE(session->xdotool({"key", "ctrl+s"}));
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(tipwell->readJson(QStringLiteral("State/stats.json")).value(QStringLiteral("used")).toObject().isEmpty())
        << "not saved yet";
    EXPECT_TRUE(tipwell->terminate(10s)) << tipwell->output().toStdString();

    const QJsonObject saved = tipwell->readJson(QStringLiteral("State/stats.json"));
    const QJsonObject used = saved.value(QStringLiteral("used")).toObject();
    EXPECT_EQ(used.value(QStringLiteral("button|tipwell-test-app|Save")).toInt(), 1)
        << QJsonDocument(saved).toJson().toStdString();
}

// Following hears the pointer's motion on the display (no look every frame):
// a device's move inside the clicked window takes the bubble along; a warp
// (a program's move, which makes no motion to hear) out of it still ends the
// bubble.
TEST(BubbleDesktop, AFollowingBubbleMovesWithThePointerAndGoesWhenItLeavesTheWindow) {
    auto [session, app, why, noXServer] = testing::startWithTestApp();
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(app) << why.toStdString();
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog(
        {{QStringLiteral("bubbleSeconds"), 20}, {QStringLiteral("bubbleFollowsCursor"), true}});
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, options, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();
    const auto window = session->windowOf(app->pid);
    ASSERT_TRUE(window);

    const QPoint at = app->save.center();
    ASSERT_TRUE(tipwell->clickUntilHeard(at, 20s)) << tipwell->output().toStdString();
    const auto bubbleAt = [&]() -> std::optional<QRect> {
        const std::vector<ShownWindow> shown = tipwell->topLevelWindows(false);
        if (shown.size() != 1u) return std::nullopt;
        return shown.front().geometry;
    };
    std::optional<QRect> first;
    ASSERT_TRUE(waitUntil([&] { return (first = bubbleAt()).has_value(); }, 3s, 50ms));

    // Halfway to the window's centre: still inside it, and a move worth seeing.
    const QPoint inside = (at + window->geometry.center()) / 2;
    ASSERT_GT((inside - at).manhattanLength(), 10) << "move the target";
    Display* display = XOpenDisplay(session->display().constData());
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, inside.x(), inside.y(), CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    std::optional<QRect> moved;
    EXPECT_TRUE(waitUntil(
        [&] {
            moved = bubbleAt();
            return moved && moved->topLeft() - first->topLeft() == inside - at;
        },
        3s, 20ms))
        << "from " << first->x() << "," << first->y() << " to "
        << (moved ? QString::number(moved->x()) + u',' + QString::number(moved->y()) : QStringLiteral("gone")).toStdString();

    const QRect frame = window->geometry;
    const QPoint outside = frame.right() + 80 < 1200 ? QPoint(frame.right() + 80, frame.center().y())
                                                     : QPoint(std::max(0, frame.left() - 80), frame.center().y());
    ASSERT_FALSE(frame.adjusted(-30, -30, 30, 30).contains(outside)) << "no room beside the window";
    // xdotool moves the pointer with a warp.
    ASSERT_TRUE(session->xdotool({"mousemove", QString::number(outside.x()), QString::number(outside.y())}));
    EXPECT_TRUE(waitUntil([&] { return tipwell->topLevelWindows(false).empty(); }, 3s, 50ms))
        << "the bubble stayed after the pointer left the window";
}

}  // namespace
}  // namespace tipwell
