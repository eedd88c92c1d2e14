#include "DesktopSession.h"
#include "DesktopSessionHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace tipwell::testing {

using namespace std::chrono_literals;

namespace harness {

QString findProgram(const QString& name, const QStringList& extraFolders) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) found = QStandardPaths::findExecutable(name, extraFolders);
    return found;
}

std::optional<QRect> parseRect(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) return std::nullopt;
    bool ok[4];
    const QRect r(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3]));
    if (!(ok[0] && ok[1] && ok[2] && ok[3])) return std::nullopt;
    return r;
}

QString executableFolder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QByteArray firstLine(QProcess* process, std::chrono::milliseconds deadline) {
    QByteArray text;
    waitUntil(
        [&] {
            process->waitForReadyRead(50);
            text += process->readAllStandardOutput();
            return text.contains('\n') || process->state() == QProcess::NotRunning;
        },
        deadline, 0ms);
    return text.left(text.indexOf('\n')).trimmed();
}

bool writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

}  // namespace harness

using namespace harness;

bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline,
               std::chrono::milliseconds interval) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(interval);
    }
}

void ensureApplication() {
    static int argc = 1;
    static char name[] = "tipwell-desktop-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

bool pumpUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline) {
    return waitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return ready();
        },
        deadline, std::chrono::milliseconds(5));
}

QString scratchTemplate(const QString& name) {
    // A session with its applications' files takes about a megabyte; a
    // nearly full /dev/shm is not used.
    constexpr qint64 enough = 32LL * 1024 * 1024;
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const bool roomy = shm.isDir() && shm.isWritable() && QStorageInfo(shm.absoluteFilePath()).bytesAvailable() >= enough;
    const QString parent = roomy ? shm.absoluteFilePath() : QDir::tempPath();
    return parent + u'/' + name + QStringLiteral("-XXXXXX");
}

std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments,
                                     const QProcessEnvironment& environment, int channelMode,
                                     const QString& outputFile) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(static_cast<QProcess::ProcessChannelMode>(channelMode));
    if (!outputFile.isEmpty()) {
        process->setStandardOutputFile(outputFile, QIODevice::Append);
        process->setStandardErrorFile(outputFile, QIODevice::Append);
    }
    process->setChildProcessModifier([] {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process->start();
    return process;
}

QString threadStacks(qint64 pid) {
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                      QStringLiteral("-nx"), QStringLiteral("-ex"),
                                      QStringLiteral("thread apply all bt")});
    if (!gdb.waitForStarted(5000)) return QStringLiteral("(no gdb here)");
    if (!gdb.waitForFinished(30000)) {
        gdb.kill();
        gdb.waitForFinished(5000);
    }
    return QString::fromLocal8Bit(gdb.readAll());
}

const QStringList& standInPrograms() {
    // xdg-open and the desktops' accessibility settings programs.
    static const QStringList programs{
        QStringLiteral("xdg-open"),        QStringLiteral("gnome-control-center"),
        QStringLiteral("systemsettings"),  QStringLiteral("systemsettings5"),
        QStringLiteral("xfce4-accessibility-settings"), QStringLiteral("mate-at-properties"),
        QStringLiteral("cinnamon-settings"),
    };
    return programs;
}

namespace {

// A shell word in single quotes.
QByteArray quoted(const QString& text) {
    QByteArray bytes = text.toLocal8Bit();
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

}  // namespace

bool DesktopSession::prepareStandIns(const DesktopOptions& options, QString* whyNot) {
    const QString root = runtimeDir_.path();
    QDir(root).mkpath(QStringLiteral("bin"));
    QDir(root).mkpath(QStringLiteral("services"));
    // A session bus like the desktop's, but one that starts services only
    // from this session's folder: the machine's file manager or browser
    // never answers a test.
    const QByteArray config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <keep_umask/>\n"
        "  <listen>unix:dir=" + root.toHtmlEscaped().toUtf8() + "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <servicedir>" + (root + QStringLiteral("/services")).toHtmlEscaped().toUtf8() + "</servicedir>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    bool written = writeFile(root + QStringLiteral("/session-bus.conf"), config) && writeFile(askedFile(), {});
    for (const QString& program : standInPrograms()) {
        const QByteArray script = "#!/bin/sh\n# A stand-in of the desktop tests: it notes what it was asked.\n"
                                  "printf '%s\\n' " + quoted(program + QStringLiteral(" ")) + "\"$*\" >> " +
                                  quoted(askedFile()) + "\n";
        written = written && writeFile(root + QStringLiteral("/bin/") + program, script, executable);
    }
    if (options.fileManager) {
        const QString fileManager = executableFolder() + QStringLiteral("/tipwell-test-filemanager");
        if (!QFileInfo(fileManager).isExecutable()) {
            *whyNot = QStringLiteral("the stand-in file manager was not built: ") + fileManager;
            return false;
        }
        const QByteArray service = "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=\"" +
                                   fileManager.toLocal8Bit() + "\" --start-after " +
                                   QByteArray::number(static_cast<qint64>(options.fileManagerStartsAfter.count())) +
                                   " \"" + askedFile().toLocal8Bit() + "\"\n";
        written = written &&
                  writeFile(root + QStringLiteral("/services/org.freedesktop.FileManager1.service"), service);
    }
    if (!written) *whyNot = QStringLiteral("the session's bus configuration and stand-ins could not be written");
    return written;
}

QStringList DesktopSession::asked() const {
    QFile file(askedFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QProcess* DesktopSession::spawn(const QString& program, const QStringList& arguments, const QString& outputFile) {
    processes_.push_back(startChild(program, arguments, environment_, QProcess::SeparateChannels, outputFile));
    return processes_.back().get();
}

// Whether a window manager has announced itself on the display's root window.
static bool windowManagerRunning(const QByteArray& display) {
    Display* d = XOpenDisplay(display.constData());
    if (!d) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    XCloseDisplay(d);
    return found;
}

bool DesktopSession::showMousepadToolbar(bool noSessionRestore) const {
    QDir().mkpath(configFolder() + QStringLiteral("/glib-2.0/settings"));
    QFile keyfile(configFolder() + QStringLiteral("/glib-2.0/settings/keyfile"));
    QByteArray settings = "[org/xfce/mousepad/preferences/window]\ntoolbar-visible=true\n";
    if (noSessionRestore) settings += "\n[org/xfce/mousepad/preferences/file]\nsession-restore='never'\n";
    return keyfile.open(QIODevice::WriteOnly) && keyfile.write(settings) == settings.size();
}

std::unique_ptr<DesktopSession> DesktopSession::start(QString* whyNot, bool* noXServer, const DesktopOptions& options) {
    std::unique_ptr<DesktopSession> s(new DesktopSession());
    *noXServer = false;
    const QString xvfb = findProgram(QStringLiteral("Xvfb"));
    const QString dbus = findProgram(QStringLiteral("dbus-daemon"));
    const QString launcher = findProgram(QStringLiteral("at-spi-bus-launcher"),
                                         {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
    if (xvfb.isEmpty()) {
        *noXServer = true;
        *whyNot = QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)");
        return nullptr;
    }
    if (dbus.isEmpty() || launcher.isEmpty() || findProgram(QStringLiteral("xdotool")).isEmpty()) {
        *whyNot = QStringLiteral("dbus-daemon, at-spi-bus-launcher or xdotool is missing");
        return nullptr;
    }
    if (!s->runtimeDir_.isValid()) {
        *whyNot = QStringLiteral("no temporary folder");
        return nullptr;
    }

    if (!s->prepareStandIns(options, whyNot)) return nullptr;
    s->environment_ = QProcessEnvironment::systemEnvironment();
    s->environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), s->runtimeDir_.path());
    const QString standIns = s->runtimeDir_.path() + QStringLiteral("/bin");
    const QString path = s->environment_.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    s->environment_.insert(QStringLiteral("PATH"), standIns + u':' + path);
    s->environment_.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    s->environment_.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The accessibility switch is a setting of the bus launcher's: kept in
    // its memory, it neither needs the desktop's settings service nor
    // touches the user's settings.
    s->environment_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));

    // Xvfb picks a free display itself and writes its number once it is ready.
    const QString screen = QStringLiteral("%1x%2x24").arg(options.width).arg(options.height);
    QProcess* x = s->spawn(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                  QStringLiteral("-noreset")});
    const QByteArray number = firstLine(x, 10s);
    if (number.isEmpty()) {
        *noXServer = true;
        *whyNot = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(x->readAllStandardError()).trimmed();
        return nullptr;
    }
    s->display_ = ":" + number;
    s->xServer_ = x;
    s->environment_.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(s->display_));

    QProcess* bus = s->spawn(dbus, {QStringLiteral("--config-file=") + s->runtimeDir_.path() +
                                        QStringLiteral("/session-bus.conf"),
                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QByteArray address = firstLine(bus, 10s);
    if (address.isEmpty()) {
        *whyNot = QStringLiteral("the private session bus did not start");
        return nullptr;
    }
    s->environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));

    s->launcherProgram_ = launcher;
    if (!s->launchAccessibilityBus(whyNot)) return nullptr;

    if (options.accessibilityOn && !s->setAccessibilityEnabled(true)) {
        *whyNot = QStringLiteral("the desktop's accessibility could not be switched on");
        return nullptr;
    }
    for (const char* folder : {"config", "data", "cache", "home"})
        QDir(s->runtimeDir_.path()).mkpath(QString::fromLatin1(folder));

    if (options.windowManager) {
        const QString openbox = findProgram(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            *whyNot = QStringLiteral("openbox is not installed (scripts/install-deps installs it)");
            return nullptr;
        }
        const QProcessEnvironment saved = s->environment_;
        s->environment_ = s->applicationEnvironment();
        s->spawn(openbox, {QStringLiteral("--sm-disable")});
        s->environment_ = saved;
        if (!waitUntil([&] { return windowManagerRunning(s->display_); }, 10s, 50ms)) {
            *whyNot = QStringLiteral("the window manager did not start");
            return nullptr;
        }
    }

    // This process talks to the same desktop (Xlib and the bus clients read these).
    qputenv("DISPLAY", s->display_);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", s->runtimeDir_.path().toLocal8Bit());
    qunsetenv("AT_SPI_BUS_ADDRESS");
    // What this process hands to other programs goes to the stand-ins too.
    s->savedPath_ = qgetenv("PATH");
    qputenv("PATH", s->environment_.value(QStringLiteral("PATH")).toLocal8Bit());
    return s;
}

qint64 DesktopSession::xServerPid() const { return xServer_ ? xServer_->processId() : 0; }

bool DesktopSession::launchAccessibilityBus(QString* whyNot) {
    spawn(launcherProgram_, {QStringLiteral("--launch-immediately")});
    launcher_ = processes_.size() - 1;
    const QString dbusSend = findProgram(QStringLiteral("dbus-send"));
    const bool busUp = waitUntil(
        [&] {
            QProcess probe;
            probe.setProcessEnvironment(environment_);
            probe.start(dbusSend, {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                   QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                   QStringLiteral("org.a11y.Bus.GetAddress")});
            return probe.waitForFinished(2000) && probe.exitCode() == 0 &&
                   probe.readAllStandardOutput().contains("unix:");
        },
        10s, 50ms);
    if (!busUp) *whyNot = QStringLiteral("the accessibility bus did not start");
    return busUp;
}

void DesktopSession::stopAccessibilityBus() {
    if (launcher_ >= processes_.size()) return;
    QProcess* p = processes_[launcher_].get();
    const qint64 pid = p->processId();
    if (p->state() == QProcess::NotRunning || pid <= 0) return;
    // The launcher's group holds the bus it started and what that bus
    // started (the registry): all of them, at once.
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    p->waitForFinished(5000);
    waitUntil([&] { return ::kill(-static_cast<pid_t>(pid), 0) != 0; }, 5s);
}

bool DesktopSession::startAccessibilityBus(QString* whyNot) {
    if (launcher_ >= processes_.size()) {
        *whyNot = QStringLiteral("no accessibility bus was started");
        return false;
    }
    stopAccessibilityBus();
    // In the old one's place: the session still ends it before the buses.
    std::unique_ptr<QProcess> old = std::move(processes_[launcher_]);
    processes_.erase(processes_.begin() + static_cast<std::ptrdiff_t>(launcher_));
    const std::size_t at = launcher_;
    if (!launchAccessibilityBus(whyNot)) return false;
    std::unique_ptr<QProcess> started = std::move(processes_.back());
    processes_.pop_back();
    processes_.insert(processes_.begin() + static_cast<std::ptrdiff_t>(at), std::move(started));
    launcher_ = at;
    if (accessibilityEnabled_ && !setAccessibilityEnabled(true)) {
        *whyNot = QStringLiteral("the desktop's accessibility could not be switched on again");
        return false;
    }
    return true;
}

void DesktopSession::stop(QProcess* p) {
    // The whole process group, so that helpers the process started go too.
    if (p->state() == QProcess::NotRunning) return;
    const qint64 pid = p->processId();
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGTERM);
    if (!p->waitForFinished(1000)) {
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        p->waitForFinished(1000);
    }
}

void DesktopSession::stopTestApps(std::size_t keep) {
    while (apps_.size() > keep) {
        stop(apps_.back());
        apps_.pop_back();
    }
}

DesktopSession::~DesktopSession() {
    // Last started, first stopped.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) stop(it->get());
    processes_.clear();
    if (savedPath_) qputenv("PATH", *savedPath_);
}

bool DesktopSession::killXServer(int signal) {
    if (!xServer_ || xServer_->state() == QProcess::NotRunning) return false;
    const qint64 pid = xServer_->processId();
    ::kill(static_cast<pid_t>(pid), signal);
    if (!xServer_->waitForFinished(5000)) return false;
    // A killed server leaves its lock and socket behind; a later server would
    // take them over, but nothing of a test stays in /tmp.
    const QString number = QString::fromLatin1(display_.mid(1));
    const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
    QFile lockFile(lock);
    if (lockFile.open(QIODevice::ReadOnly) && lockFile.readAll().trimmed().toLongLong() == pid) {
        lockFile.close();
        QFile::remove(lock);
        QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(number));
    }
    return true;
}

bool DesktopSession::setAccessibilityEnabled(bool enabled) {
    QProcess p;
    p.setProcessEnvironment(environment_);
    p.start(findProgram(QStringLiteral("dbus-send")),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
             QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
             QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
             enabled ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false")});
    const bool done = p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (done) accessibilityEnabled_ = enabled;
    return done;
}

bool DesktopSession::xdotool(const QStringList& arguments) { return xdotoolOutput(arguments).has_value(); }

std::optional<QByteArray> DesktopSession::xdotoolOutput(const QStringList& arguments) {
    QProcess p;
    p.setProcessEnvironment(environment_);
    p.start(findProgram(QStringLiteral("xdotool")), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput();
}

}  // namespace tipwell::testing
