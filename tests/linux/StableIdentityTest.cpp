// Installed applications started again and again, in the ways a desktop
// starts them, are named by the same desktop-file id every time, from the
// first moment their windows are listed: what a user has taught or muted for
// an application is kept under that id.

#include "DesktopSession.h"
#include "DesktopSessionSuite.h"

#include "platform/linux/AppIdentity.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxWorkspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <iostream>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopOptions;
using testing::DesktopSession;
using testing::DesktopSessionSuite;
using testing::waitUntil;

struct Application {
    const char* program;
    const char* desktopId;
    bool required;  // installed by scripts/install-deps
};

void PrintTo(const Application& a, std::ostream* os) { *os << a.program; }

enum class Way { plain, launcherHint, inheritedHint, desktopFile };

const char* wayName(Way way) {
    switch (way) {
    case Way::plain: return "started plainly";
    case Way::launcherHint: return "with a launcher's hint";
    case Way::inheritedHint: return "with another application's inherited hint";
    case Way::desktopFile: return "through its desktop file";
    }
    return "";
}

// What may change the id the workspace lists for a new process, as the X
// server tells it: the window list, windows mapped and unmapped, and the
// properties of new windows that name their application or rank its
// windows. Anything else (titles, user times, geometry) is left out, so a
// quiet spell means a listing has nothing new to find.
class IdentityChanges {
public:
    explicit IdentityChanges(const QByteArray& display) : display_(XOpenDisplay(display.constData())) {
        if (!display_) return;
        // A window may go between being listed and being listened to: no
        // reason to end the test process. Other connections' errors go where
        // they went.
        ours_ = display_;
        previous_ = XSetErrorHandler(ignoreOurs);
        root_ = DefaultRootWindow(display_);
        for (const char* name : {"WM_CLASS", "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE", "_NET_WM_PID",
                                 "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "WM_TRANSIENT_FOR"})
            watched_.insert(XInternAtom(display_, name, False));
        clientList_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
        XSelectInput(display_, root_, PropertyChangeMask | SubstructureNotifyMask);
        // The windows already there are not the new process's.
        for (Window w : clients()) known_.insert(w);
        last_ = std::chrono::steady_clock::now();
    }
    ~IdentityChanges() {
        if (!display_) return;
        XCloseDisplay(display_);
        ours_ = nullptr;
        const XErrorHandler current = XSetErrorHandler(previous_);
        if (current != ignoreOurs) XSetErrorHandler(current);
    }
    IdentityChanges(const IdentityChanges&) = delete;
    IdentityChanges& operator=(const IdentityChanges&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Reads what the server sent: the time of the last change that counts.
    std::chrono::steady_clock::time_point lastChange() {
        bool changed = false;
        while (XPending(display_) > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            switch (e.type) {
            case PropertyNotify:
                if (e.xproperty.window == root_ ? e.xproperty.atom == clientList_ : watched_.contains(e.xproperty.atom))
                    changed = true;
                break;
            case MapNotify:
            case UnmapNotify:
            case DestroyNotify:
            case ReparentNotify: changed = true; break;
            default: break;
            }
        }
        // Listened to from when it is listed: what it had before, a listing
        // after this one reads.
        for (Window w : clients()) {
            if (known_.contains(w)) continue;
            known_.insert(w);
            XSelectInput(display_, w, PropertyChangeMask);
            changed = true;
        }
        if (changed) last_ = std::chrono::steady_clock::now();
        return last_;
    }

private:
    static int ignoreOurs(Display* d, XErrorEvent* e) { return d == ours_ ? 0 : previous_ ? previous_(d, e) : 0; }

    QList<Window> clients() {
        QList<Window> result;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, root_, clientList_, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32) {
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) result.append(ids[i]);
        }
        if (data) XFree(data);
        return result;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Atom clientList_ = 0;
    QSet<Atom> watched_;
    QSet<Window> known_;
    std::chrono::steady_clock::time_point last_;
    static inline Display* ours_ = nullptr;
    static inline XErrorHandler previous_ = nullptr;
};

class IdentityDesktop : public DesktopSessionSuite<IdentityDesktop> {
protected:
    static void SetUpTestSuite() {
        DesktopOptions options;
        options.windowManager = true;
        if (!startDesktop(options)) return;
        // The backend also looks for desktop files in a folder of the test's.
        dataHome_ = new QTemporaryDir;
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_->path()));
        backend_ = LinuxBackend::start(session_->display()).release();
        if (saved.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", saved);
        if (!backend_) setupFailure_ = QStringLiteral("the backend did not connect");
    }

    static void TearDownTestSuite() {
        QDBusConnection::disconnectFromBus(busName);
        stopDesktop();
        delete dataHome_;
        dataHome_ = nullptr;
    }

    static bool ended(qint32 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return true;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    }

    static QString desktopFile(const char* id) {
        return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QString::fromLatin1(id) + ".desktop");
    }

    // Every id the workspace listed for a new process of one start, from
    // the first listing until its window has shown for a while; the process
    // is ended afterwards.
    static constexpr const char* busName = "stable-identity";

    // The session's bus, asked what its applications own there.
    static QDBusConnectionInterface* bus() {
        QDBusConnection c = QDBusConnection::connectToBus(
            session_->environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), busName);
        return c.interface();
    }

    // The well-known names a process owns on the session bus: an
    // application that claims one hands its next start over to whoever
    // owns it.
    static QStringList busNamesOf(qint32 pid) {
        QStringList names;
        QDBusConnectionInterface* b = bus();
        if (!b) return names;
        const QDBusReply<QStringList> all = b->registeredServiceNames();
        if (!all.isValid()) return names;
        for (const QString& name : all.value()) {
            if (name.startsWith(u':')) continue;
            const QDBusReply<uint> owner = b->servicePid(name);
            if (owner.isValid() && qint32(owner.value()) == pid) names << name;
        }
        return names;
    }

    // How long the windows of a start stay unchanged before its listings end.
    static constexpr auto settled = 300ms;

    static QStringList idsOfOneStart(const Application& a, Way way, QString* why) {
        QSet<qint32> before;
        for (const RunningApplication& app : backend_->workspace().runningApplications()) before.insert(app.pid);

        QProcessEnvironment environment = session_->launchEnvironment();
        QString program = QStandardPaths::findExecutable(QString::fromLatin1(a.program));
        QStringList arguments;
        const QString own = desktopFile(a.desktopId);
        // A desktop file of another application, as a terminal started from
        // a launcher passes on to what is started in it.
        const QString other = desktopFile(QByteArray(a.desktopId) == "org.xfce.mousepad" ? "gtk3-widget-factory"
                                                                                         : "org.xfce.mousepad");
        switch (way) {
        case Way::plain: break;
        case Way::launcherHint: environment.insert("GIO_LAUNCHED_DESKTOP_FILE", own); break;
        case Way::inheritedHint:
            environment.insert("GIO_LAUNCHED_DESKTOP_FILE", other);
            environment.insert("GIO_LAUNCHED_DESKTOP_FILE_PID", "1");
            break;
        case Way::desktopFile:
            arguments = {QStringLiteral("launch"), own};
            program = QStandardPaths::findExecutable(QStringLiteral("gio"));
            break;
        }
        IdentityChanges changes(session_->display());
        if (!changes.connected()) {
            *why = QStringLiteral("no connection to the X server");
            return {};
        }
        auto launcher = testing::startChild(program, arguments, environment, QProcess::ForwardedErrorChannel);
        if (!launcher->waitForStarted(5000)) {
            *why = program + " did not start";
            return {};
        }

        QStringList ids;
        std::optional<qint32> pid;
        std::optional<std::chrono::steady_clock::time_point> shown;
        waitUntil(
            [&] {
                for (const RunningApplication& app : backend_->workspace().runningApplications()) {
                    if (before.contains(app.pid) || (pid && app.pid != *pid)) continue;
                    pid = app.pid;
                    const QString id = app.bundleId.value_or(QStringLiteral("(none)"));
                    if (!ids.contains(id)) ids << id;
                }
                if (pid && !shown && session_->windowOf(*pid)) shown = std::chrono::steady_clock::now();
                // Listings go on after the window showed until nothing that
                // names the application has changed for a while: a late
                // property may change what the first one said.
                return shown && std::chrono::steady_clock::now() - std::max(*shown, changes.lastChange()) > settled;
            },
            30s, 5ms);
        if (!pid) *why = QStringLiteral("no window of a new process showed");
        else if (!shown) *why = QStringLiteral("the window of the new process never showed");
        if (pid) {
            const QStringList names = busNamesOf(*pid);
            ::kill(*pid, SIGTERM);
            // The launcher reaps what it started itself; a zombie is gone.
            if (!waitUntil([&] { return launcher->waitForFinished(0) || ended(*pid); }, 10s)) ::kill(*pid, SIGKILL);
            waitUntil([&] { return launcher->waitForFinished(0) || ended(*pid); }, 5s);
            // The bus lets a name go a moment after its owner ended; the next
            // start would otherwise hand itself over to the one that went.
            if (!waitUntil(
                    [&] {
                        QDBusConnectionInterface* b = bus();
                        return !b || std::none_of(names.begin(), names.end(),
                                                  [&](const QString& n) { return b->isServiceRegistered(n).value(); });
                    },
                    10s) &&
                why->isEmpty())
                *why = QStringLiteral("the ended process still owns %1 on the bus").arg(names.join(u' '));
        }
        launcher->kill();
        launcher->waitForFinished(5000);
        return ids;
    }

    // The id the workspace lists for a process now, if it lists it.
    static std::optional<QString> listedId(qint64 pid) {
        for (const RunningApplication& app : backend_->workspace().runningApplications()) {
            if (app.pid == pid) return app.bundleId.value_or(QString());
        }
        return std::nullopt;
    }

    static inline QTemporaryDir* dataHome_ = nullptr;
};

class StableIdentity : public IdentityDesktop, public ::testing::WithParamInterface<Application> {};

// A window may get its application's property after it is first listed;
// the name found meanwhile by fallback gives way to the desktop file's id,
// which then holds for the life of the process.
TEST_F(IdentityDesktop, AFallbackNameGivesWayToTheIdAWindowTellsLater) {
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    ASSERT_FALSE(xprop.isEmpty()) << "xprop is not installed (scripts/install-deps installs it)";
    QString why;
    const auto app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    std::optional<QString> id;
    ASSERT_TRUE(waitUntil([&] { return (id = listedId(app->pid)).has_value(); }, 10s));
    EXPECT_EQ(*id, QStringLiteral("tipwell-test-app"));

    ASSERT_TRUE(QDir().mkpath(dataHome_->filePath("applications")));
    QFile file(dataHome_->filePath("applications/org.example.LateApp.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Late\nExec=/opt/late/late-app\n");
    file.close();
    const auto setProperty = [&](const char* value) {
        QProcess p;
        p.setProcessEnvironment(session_->environment());
        p.start(xprop, {"-id", QString::number(app->windowId), "-f", "_GTK_APPLICATION_ID", "8u", "-set",
                        "_GTK_APPLICATION_ID", QString::fromLatin1(value)});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(setProperty("org.example.LateApp"));
    EXPECT_TRUE(waitUntil([&] { return (id = listedId(app->pid)) == QStringLiteral("org.example.LateApp"); }, 15s,
                          50ms))
        << id.value_or("(not listed)").toStdString();

    // Found by its desktop file, the name stays.
    ASSERT_TRUE(setProperty("org.example.Other"));
    QStringList later;
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < until) {
        const QString now = listedId(app->pid).value_or(QStringLiteral("(not listed)"));
        if (!later.contains(now)) later << now;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(later, QStringList{QStringLiteral("org.example.LateApp")});
    session_->stopTestApps();
}

TEST_P(StableIdentity, EveryStartIsNamedByTheDesktopFileFromItsFirstListing) {
    const Application& a = GetParam();
    if (QStandardPaths::findExecutable(QString::fromLatin1(a.program)).isEmpty() || desktopFile(a.desktopId).isEmpty()) {
        ASSERT_FALSE(a.required) << a.program << " is not installed (scripts/install-deps installs it)";
        GTEST_SKIP() << a.program << " is not installed";
    }
    std::vector<Way> ways = {Way::plain, Way::launcherHint, Way::inheritedHint};
    if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) ways.push_back(Way::desktopFile);
    else std::cout << "[ NOTE ] gio is not installed: no start through the desktop file\n";
    for (Way way : ways) {
        // Started plainly or with a hint left for another process, the
        // window alone names the application, and when its properties
        // arrive against the first listing varies from start to start; the
        // launcher's own hint is in the process's environment from its first
        // instruction, so what such a start finds does not hang on that.
        const int starts = way == Way::plain || way == Way::inheritedHint ? 4 : 2;
        for (int run = 1; run <= starts; ++run) {
            SCOPED_TRACE(std::string(wayName(way)) + ", start " + std::to_string(run));
            QString why;
            const QStringList ids = idsOfOneStart(a, way, &why);
            ASSERT_TRUE(why.isEmpty()) << why.toStdString();
            EXPECT_EQ(ids, QStringList{QString::fromLatin1(a.desktopId)});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InstalledApplications, StableIdentity,
                         ::testing::Values(Application{"mousepad", "org.xfce.mousepad", true},
                                           Application{"gtk3-widget-factory", "gtk3-widget-factory", true},
                                           Application{"geany", "geany", false},
                                           Application{"thunar", "thunar", false},
                                           Application{"evince", "org.gnome.Evince", false}),
                         [](const ::testing::TestParamInfo<Application>& info) {
                             QString name = QString::fromLatin1(info.param.program);
                             name.remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

}  // namespace
}  // namespace tipwell
