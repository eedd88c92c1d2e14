// The whole program on a real X server and accessibility bus: Tipwell runs
// with a throw-away home, the user clicks the test application's "Save"
// button, the bubble window shows the menu's shortcut by the pointer,
// pressing that shortcut credits it, and SIGTERM saves it.

#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>

#include <optional>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::waitUntil;

// Saves a picture for a person to look at (as the widget suites do).
void saveArtifact(const QImage& image, const QString& name) {
    QString folder = qEnvironmentVariable("TIPWELL_ARTIFACTS");
    if (folder.isEmpty()) folder = QDir::temp().filePath(QStringLiteral("tipwell-artifacts"));
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

QString programFolder() { return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath(); }

struct ShownWindow {
    QRect geometry;
    QImage image;
};

// The mapped windows of a process, each with what the screen shows where it
// is (so a masked-off margin shows what lies below).
std::vector<ShownWindow> windowsOf(const QByteArray& display, qint64 pid) {
    std::vector<ShownWindow> found;
    Display* dpy = XOpenDisplay(display.constData());
    if (!dpy) return found;
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pidAtom != None && XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) != Success) {
                continue;
            }
            const bool ours = data && items == 1 && format == 32 &&
                              static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data) XFree(data);
            XWindowAttributes attributes;
            if (!ours || !XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable) {
                continue;
            }
            ShownWindow shown;
            shown.geometry = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
            if (XImage* picture = XGetImage(dpy, DefaultRootWindow(dpy), attributes.x, attributes.y, attributes.width,
                                            attributes.height, AllPlanes, ZPixmap)) {
                QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
                for (int y = 0; y < attributes.height; ++y)
                    for (int x = 0; x < attributes.width; ++x)
                        image.setPixel(x, y, static_cast<QRgb>(XGetPixel(picture, x, y)) | 0xFF000000u);
                XDestroyImage(picture);
                shown.image = image;
            }
            found.push_back(shown);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(dpy);
    return found;
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(BubbleDesktop, AClickShowsTheMenusShortcutByThePointerAndPressingItIsCreditedAndSaved) {
    QString why;
    bool noXServer = false;
    std::unique_ptr<DesktopSession> session(DesktopSession::start(&why, &noXServer));
    if (!session && noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(session) << why.toStdString();
    ASSERT_TRUE(session->setAccessibilityEnabled(true));
    const std::optional<testing::TestApp> app = session->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();

    // A user who finished the walkthrough, in Strict mode, with the click log
    // and a bubble that stays where it was shown.
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    const QString store = data + QStringLiteral("/Tipwell");
    ASSERT_TRUE(QDir().mkpath(store));
    {
        QFile settings(store + QStringLiteral("/settings.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("onboarded"), true},
                                                 {QStringLiteral("mode"), QStringLiteral("strict")},
                                                 {QStringLiteral("debugLog"), true},
                                                 {QStringLiteral("bubbleSeconds"), 6},
                                                 {QStringLiteral("bubbleFollowsCursor"), false}})
                           .toJson());
    }
    QProcessEnvironment environment = session->environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A tray in the top right corner: without one the panel would open as a
    // window at start and lie over the application.
    QProcess tray;
    tray.setProcessEnvironment(environment);
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                          QStringLiteral("right"), QStringLiteral("--widthtype"),
                                          QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    ASSERT_TRUE(tray.waitForStarted(5000)) << "trayer is not installed";
    const auto stopTray = qScopeGuard([&tray] {
        tray.kill();
        tray.waitForFinished(3000);
    });
    QThread::msleep(500);

    QProcess tipwell;
    tipwell.setProcessEnvironment(environment);
    tipwell.setProcessChannelMode(QProcess::MergedChannels);
    tipwell.start(programFolder() + QStringLiteral("/tipwell"), {});
    ASSERT_TRUE(tipwell.waitForStarted(5000));

    // Clicks are heard once the program has started its tap: click until
    // the log shows the first decision.
    const QString log = store + QStringLiteral("/State/debug.log");
    const QPoint at = app->save.center();
    bool decided = false;
    for (int attempt = 0; attempt < 15 && !decided; ++attempt) {
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
        decided = waitUntil([&] { return readAll(log).contains(QStringLiteral("Save")); }, 1500ms, 50ms);
    }
    ASSERT_TRUE(decided) << "no decision logged; the program said: " << tipwell.readAll().toStdString();
    const QString line = readAll(log).split(u'\n', Qt::SkipEmptyParts).last();
    EXPECT_TRUE(line.contains(QStringLiteral(" click AXButton “Save” @tipwell-test-app -> [⌃S] Save (shown, strict)")))
        << line.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The bubble: a window of the program next to the pointer.
    std::vector<ShownWindow> shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            shown = windowsOf(session->display(), tipwell.processId());
            return !shown.empty();
        },
        3s, 50ms));
    ASSERT_EQ(shown.size(), 1u);
    const QRect bubble = shown.front().geometry;
    EXPECT_TRUE(bubble.contains(at)) << bubble.x() << "," << bubble.y() << " " << bubble.width() << "x"
                                     << bubble.height();
    EXPECT_LT(bubble.width(), 400);
    EXPECT_LT(bubble.height(), 140);
    // The card (not its margin) starts 16 right of and 16 below the pointer.
    EXPECT_EQ(bubble.topLeft() + QPoint(32, 32), at + QPoint(16, 16));
    saveArtifact(shown.front().image, QStringLiteral("bubble-on-x11"));
    // A white card; the margin shows what lies below, never black.
    const QImage& picture = shown.front().image;
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 34), QColor(Qt::white));
    EXPECT_NE(picture.pixelColor(2, 2), QColor(Qt::black)) << "the test application shows through";

    // Clicks pass through the bubble to the application below, and the
    // program reads that application's element, not its own window.
    const QRect card(bubble.topLeft() + QPoint(32, 32), bubble.size() - QSize(64, 64));
    const QRect under = card.intersected(app->name);
    if (!under.isEmpty()) {
        const int before = readAll(log).count(u'\n');
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(under.center().x()),
                                      QString::number(under.center().y()), "click", "1"}));
        ASSERT_TRUE(waitUntil([&] { return readAll(log).count(u'\n') > before; }, 3s, 50ms));
        // The click reached the field: it took the focus.
        EXPECT_TRUE(readAll(log).split(u'\n', Qt::SkipEmptyParts).last().contains(QStringLiteral(" focusText AXTextField ")))
            << readAll(log).toStdString();
    } else {
        ADD_FAILURE() << "the bubble covers none of the text field; move the click";
    }

    // Once the shown hint is saved, press its shortcut; SIGTERM comes before
    // the press's own delayed save could run.
    const QString stats = store + QStringLiteral("/State/stats.json");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(stats); }, 5s, 50ms));
    ASSERT_TRUE(session->xdotool({"key", "ctrl+s"}));
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(stats).toUtf8()).object().value(QStringLiteral("used")).toObject().isEmpty())
        << "not saved yet";
    ::kill(static_cast<pid_t>(tipwell.processId()), SIGTERM);
    ASSERT_TRUE(tipwell.waitForFinished(10000));
    EXPECT_EQ(tipwell.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tipwell.exitCode(), 0);

    const QJsonObject saved = QJsonDocument::fromJson(readAll(stats).toUtf8()).object();
    const QJsonObject used = saved.value(QStringLiteral("used")).toObject();
    EXPECT_EQ(used.value(QStringLiteral("button|tipwell-test-app|Save")).toInt(), 1)
        << QJsonDocument(saved).toJson().toStdString();
}

}  // namespace
}  // namespace tipwell
