// A tray that announces its colours (_NET_SYSTEM_TRAY_COLORS on its
// manager window, as the freedesktop system tray does) gets an icon whose
// body takes the announced foreground: set before the program starts, and
// changed while it runs, past the first seconds when the tray is still read
// often. trayer announces nothing; the test sets the property itself.

#include "DesktopSession.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::waitUntil;

// Announces `foreground` (and fixed error, warning and success colours) on
// the tray's manager window.
bool announce(Display* display, const QColor& foreground) {
    const Window manager = XGetSelectionOwner(display, XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False));
    if (manager == None) return false;
    const QColor others[] = {foreground, QColor(0xcc, 0, 0), QColor(0xcc, 0x88, 0), QColor(0, 0x88, 0)};
    long values[12];
    for (int i = 0; i < 4; ++i) {
        values[i * 3] = others[i].red() * 257;
        values[i * 3 + 1] = others[i].green() * 257;
        values[i * 3 + 2] = others[i].blue() * 257;
    }
    XChangeProperty(display, manager, XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(values), 12);
    XSync(display, False);
    return true;
}

// How many of the icon's pixels are drawn in `body`.
int bodyPixels(const QImage& shot, const QColor& body) {
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - body.red()) < 12 && std::abs(c.green() - body.green()) < 12 &&
                std::abs(c.blue() - body.blue()) < 12)
                ++count;
        }
    }
    return count;
}

TEST(TrayColorsDesktop, TheIconTakesTheForegroundTheTrayAnnouncesAndFollowsAChange) {
    testing::ensureApplication();
    QString why;
    bool noXServer = false;
    std::unique_ptr<DesktopSession> session = DesktopSession::start(&why, &noXServer);
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session) << why.toStdString();
    Display* display = XOpenDisplay(session->display().constData());
    ASSERT_TRUE(display);

    // Colours neither black nor white, which the icon would take by itself.
    const QColor first(0x7f, 0xd8, 0x6a);
    const QColor second(0xd8, 0x6a, 0xd0);
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::walkthroughDone();
    options.trayArguments = {QStringLiteral("--transparent"), QStringLiteral("true"), QStringLiteral("--alpha"),
                             QStringLiteral("0"), QStringLiteral("--tint"), QStringLiteral("0x202024")};
    bool announced = false;
    options.afterTray = [&] { announced = announce(display, first); };
    // The quick reads of the tray's pixels end after 2 s instead of 20.
    options.environment.insert(QStringLiteral("TIPWELL_TRAY_FAST_READS"), QStringLiteral("4"));
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, options, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();
    ASSERT_TRUE(announced);
    const std::optional<ShownWindow> icon = tipwell->trayIcon(10s);
    ASSERT_TRUE(icon) << "no tray icon; the program said: " << tipwell->output().toStdString();
    const auto started = std::chrono::steady_clock::now();

    QImage shot;
    const auto drawnIn = [&](const QColor& body) {
        return waitUntil(
            [&] {
                shot = testing::grabScreen(session->display(), icon->geometry);
                return bodyPixels(shot, body) >= 15;
            },
            3s, 100ms);
    };
    EXPECT_TRUE(drawnIn(first)) << "the announced colour at start is not the body's";
    test::saveArtifact(shot.scaled(shot.size() * 4), QStringLiteral("desktop-tray-announced-first"));

    // Past the quick reads the tray's pixels are read every 10 seconds only:
    // a change is heard from the X server at once.
    std::this_thread::sleep_until(started + 3s);
    ASSERT_TRUE(announce(display, second));
    EXPECT_TRUE(drawnIn(second)) << "the changed colour did not reach the icon";
    test::saveArtifact(shot.scaled(shot.size() * 4), QStringLiteral("desktop-tray-announced-second"));
    EXPECT_LT(bodyPixels(shot, first), 3);

    tipwell.reset();
    XCloseDisplay(display);
}

}  // namespace
}  // namespace tipwell
