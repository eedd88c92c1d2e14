// The tray panel on a real X server at the screen sizes of common laptops:
// with a pack list longer than the screen it opens within the work area the
// window manager gives (_NET_WORKAREA), reaches that area's far edge, and its
// list scrolls inside it. The pictures go to build/artifacts/.

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace tipwell::testing {
namespace {

using namespace std::chrono_literals;

// The work area of the first desktop, or the whole screen when the window
// manager publishes none.
QRect workArea(Display* dpy, const QRect& screen) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(dpy, "_NET_WORKAREA", False);
    QRect area = screen;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        area = QRect(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
    }
    if (data) XFree(data);
    return area;
}

// A pack of its own for each of `count` applications: a list taller than any
// laptop's screen.
QHash<QString, QByteArray> manyPacks(int count) {
    QHash<QString, QByteArray> files;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("org.example.App%1").arg(i, 2, 10, QLatin1Char('0'));
        const QJsonObject pack{
            {QStringLiteral("name"), QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("apps"), QJsonArray{id}},
            {QStringLiteral("rules"), QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Save")},
                                                             {QStringLiteral("keys"), QStringLiteral("⌃ S")},
                                                             {QStringLiteral("text"), QStringLiteral("Save")}}}}};
        files.insert(QStringLiteral("Packs/app-%1.json").arg(i), QJsonDocument(pack).toJson());
    }
    return files;
}

TEST(PanelFitDesktop, ALongPackListStaysWithinTheWorkAreaAndUsesItsHeight) {
    ensureApplication();
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        DesktopOptions options;
        options.windowManager = true;
        options.accessibilityOn = true;
        options.width = size.width();
        options.height = size.height();
        QString why;
        bool noXServer = false;
        auto session = DesktopSession::start(&why, &noXServer, options);
        if (!session && noXServer) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(session) << why.toStdString();
        auto tree = AccessibleTree::connect(&why);
        ASSERT_TRUE(tree) << why.toStdString();
        RunningProgram::Options program;
        program.settings = RunningProgram::Options::strictWithLog();
        program.files = manyPacks(40);
        auto tipwell = RunningProgram::start(*session, program, &why);
        ASSERT_TRUE(tipwell) << why.toStdString();
        const std::optional<ShownWindow> icon = tipwell->trayIcon(10s);
        ASSERT_TRUE(icon) << tipwell->output().toStdString();

        ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(icon->geometry.center().x()),
                                      QString::number(icon->geometry.center().y()), QStringLiteral("click"),
                                      QStringLiteral("1")}));
        const std::optional<AccessibleNode> packs = tree->waitForNamed(tipwell->pid(), QStringLiteral("Shortcut packs"), 5s);
        ASSERT_TRUE(packs) << describe(tree->shown(tipwell->pid())).toStdString() << tipwell->output().toStdString();
        ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(packs->extents.center().x()),
                                      QString::number(packs->extents.center().y()), QStringLiteral("click"),
                                      QStringLiteral("1")}));
        ASSERT_TRUE(tree->waitForNamed(tipwell->pid(), QStringLiteral("Import pack…"), 5s));

        // The panel where it came to rest: the tallest of the program's
        // windows beside the icon.
        std::optional<QRect> panel;
        for (const ShownWindow& w : tipwell->settledWindows(600ms, 8s)) {
            if (w.geometry.height() > 200 && w.geometry.left() <= icon->geometry.center().x() &&
                w.geometry.right() >= icon->geometry.center().x()) {
                panel = w.geometry;
            }
        }
        ASSERT_TRUE(panel);
        Display* dpy = XOpenDisplay(session->display().constData());
        ASSERT_TRUE(dpy);
        const QRect area = workArea(dpy, QRect(QPoint(0, 0), size));
        XCloseDisplay(dpy);
        EXPECT_TRUE(area.contains(*panel)) << panel->top() << ".." << panel->bottom() << " in " << area.top() << ".."
                                            << area.bottom();
        EXPECT_FALSE(panel->intersects(icon->geometry));
        // It takes the room on the icon's side: no strip left unused while
        // the rows scroll.
        const bool below = icon->geometry.center().y() < area.center().y();
        EXPECT_LE(below ? area.bottom() - panel->bottom() : panel->top() - area.top(), 4);
        // The last row is not whole: the list scrolls within the panel, and
        // the links under it are on screen.
        const std::optional<AccessibleNode> link = tree->waitForNamed(tipwell->pid(), QStringLiteral("Import pack…"), 2s);
        ASSERT_TRUE(link);
        EXPECT_TRUE(panel->contains(link->extents)) << describe(tree->shown(tipwell->pid())).toStdString();
        test::saveArtifact(grabScreen(session->display(), panel->adjusted(-20, -20, 20, 20)),
                     QStringLiteral("desktop-panel-packs-%1x%2").arg(size.width()).arg(size.height()));
    }
}

}  // namespace
}  // namespace tipwell::testing
