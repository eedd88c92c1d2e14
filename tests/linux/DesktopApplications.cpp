// Starting applications on the test desktop: ours, GTK and Java ones made
// accessible, and applications on a session bus of their own.

#include "DesktopSession.h"
#include "DesktopSessionHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace tipwell::testing {

using namespace std::chrono_literals;
using namespace harness;

namespace {

// Why a started process has not answered: how it ended and what it said, or,
// while it still runs, where each of its threads waits.
QString whatBecameOf(QProcess* process) {
    const QString said = QString::fromLocal8Bit(process->readAllStandardError()).right(2000);
    if (process->state() == QProcess::NotRunning) {
        return (process->exitStatus() == QProcess::CrashExit
                    ? QStringLiteral("it crashed")
                    : QStringLiteral("it exited with %1").arg(process->exitCode())) +
               QStringLiteral("; it said: ") + said;
    }
    return QStringLiteral("it still runs; it said: ") + said + QStringLiteral("\nits threads:\n") +
           threadStacks(process->processId());
}

}  // namespace

QString DesktopSession::stateFor(qint64 pid) {
    QStringList programs;
    for (const auto& p : processes_) {
        if (std::find(apps_.begin(), apps_.end(), p.get()) != apps_.end()) continue;
        programs.append(QFileInfo(p->program()).fileName() +
                        (p->state() == QProcess::NotRunning ? QStringLiteral(" (ended)") : QString()));
    }
    const std::optional<QByteArray> windows =
        pid > 0 ? xdotoolOutput({QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)})
                : std::nullopt;
    return QStringLiteral("\nthe desktop: ") + programs.join(QStringLiteral(", ")) + QStringLiteral("\nits windows: ") +
           (windows ? QString::fromLatin1(windows->simplified()) : QStringLiteral("none"));
}

QProcessEnvironment DesktopSession::applicationEnvironment() const {
    QProcessEnvironment e = environment_;
    const QString root = runtimeDir_.path();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // GTK 3 loads its accessibility bridge as a module.
    e.insert(QStringLiteral("GTK_MODULES"), QStringLiteral("gail:atk-bridge"));
    e.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    e.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    e.insert(QStringLiteral("GTK_THEME"), QStringLiteral("Adwaita"));
    // Settings from a file of this desktop, nothing of the user's.
    e.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    e.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    e.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    e.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    e.remove(QStringLiteral("LANGUAGE"));
    return e;
}

std::optional<DesktopSession::ShownWindow> DesktopSession::windowOf(qint64 pid, const QString& name) {
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                          QString::number(pid)};
    if (!name.isEmpty()) arguments << QStringLiteral("--name") << QRegularExpression::escape(name);
    const std::optional<QByteArray> ids = xdotoolOutput(arguments);
    if (!ids) return std::nullopt;
    const QList<QByteArray> lines = ids->trimmed().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        bool ok = false;
        const quint64 id = it->trimmed().toULongLong(&ok);
        if (!ok) continue;
        const std::optional<QByteArray> shell =
            xdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
        if (!shell) continue;
        QHash<QByteArray, int> values;
        for (const QByteArray& line : shell->split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        const QRect geometry(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
        if (geometry.width() > 1 && geometry.height() > 1) return ShownWindow{id, geometry};
    }
    return std::nullopt;
}

std::optional<qint64> DesktopSession::launchApplication(const QString& program, const QStringList& arguments,
                                                        QString* whyNot) {
    return launchWith(applicationEnvironment(), program, arguments, whyNot);
}

std::optional<QString> DesktopSession::accessibilityBus() {
    QProcess p;
    p.setProcessEnvironment(environment_);
    p.start(
        findProgram(QStringLiteral("dbus-send")),
        {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"), QStringLiteral("--dest=org.a11y.Bus"),
         QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    const QString address = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (!address.startsWith(QLatin1String("unix:"))) return std::nullopt;
    return address;
}

std::optional<QString> DesktopSession::aloneBus(QString* whyNot) {
    if (!aloneBus_.isEmpty()) return aloneBus_;
    // Like the session's bus, with a folder of services of its own that
    // stays empty.
    const QString root = runtimeDir_.path();
    QDir(root).mkpath(QStringLiteral("alone/services"));
    QFile session(root + QStringLiteral("/session-bus.conf"));
    if (!session.open(QIODevice::ReadOnly)) {
        *whyNot = QStringLiteral("no session bus configuration");
        return std::nullopt;
    }
    QByteArray config = session.readAll();
    config.replace("<listen>unix:dir=" + root.toHtmlEscaped().toUtf8() + "</listen>",
                   "<listen>unix:dir=" + (root + QStringLiteral("/alone")).toHtmlEscaped().toUtf8() + "</listen>");
    config.replace(
        "<servicedir>" + (root + QStringLiteral("/services")).toHtmlEscaped().toUtf8() + "</servicedir>",
        "<servicedir>" + (root + QStringLiteral("/alone/services")).toHtmlEscaped().toUtf8() + "</servicedir>");
    if (!writeFile(root + QStringLiteral("/alone/bus.conf"), config)) {
        *whyNot = QStringLiteral("the bus configuration could not be written");
        return std::nullopt;
    }
    QProcess* bus = spawn(findProgram(QStringLiteral("dbus-daemon")),
                          {QStringLiteral("--config-file=") + root + QStringLiteral("/alone/bus.conf"),
                           QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QByteArray address = firstLine(bus, 10s);
    if (address.isEmpty()) {
        *whyNot = QStringLiteral("a bus of its own did not start");
        return std::nullopt;
    }
    aloneBus_ = QString::fromLatin1(address);
    return aloneBus_;
}

std::optional<qint64> DesktopSession::launchApplicationAlone(const QString& program, const QStringList& arguments,
                                                             QString* whyNot, const QProcessEnvironment& extra) {
    const std::optional<QString> bus = aloneBus(whyNot);
    if (!bus) return std::nullopt;
    const std::optional<QString> accessibility = accessibilityBus();
    if (!accessibility) {
        *whyNot = QStringLiteral("the accessibility bus's address could not be read");
        return std::nullopt;
    }
    QProcessEnvironment e = applicationEnvironment();
    e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), *bus);
    e.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), *accessibility);
    // Files through GIO's local code only: no virtual file system daemons.
    e.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
    e.insert(extra);
    return launchWith(e, program, arguments, whyNot);
}

std::optional<qint64> DesktopSession::launchWith(const QProcessEnvironment& environment, const QString& program,
                                                 const QStringList& arguments, QString* whyNot) {
    const QString path = findProgram(program);
    if (path.isEmpty()) {
        *whyNot = program + QStringLiteral(" is not installed (scripts/install-deps installs it)");
        return std::nullopt;
    }
    const QProcessEnvironment saved = environment_;
    environment_ = environment;
    // What an application prints goes to a file: a pipe nobody reads while
    // a test waits fills up, and the application then hangs in its next
    // write (LibreOffice warns on stderr for most accessibility requests and
    // froze after some 800 of them).
    const QString output = runtimeDir_.path() + QStringLiteral("/%1-%2.log").arg(QFileInfo(path).fileName()).arg(apps_.size());
    QProcess* app = spawn(path, arguments, output);
    environment_ = saved;
    apps_.push_back(app);
    if (!app->waitForStarted(5000)) {
        *whyNot = program + QStringLiteral(" did not start");
        return std::nullopt;
    }
    const qint64 pid = app->processId();
    // A browser's first start on a busy machine takes its time.
    if (!waitUntil([&] { return windowOf(pid).has_value() || app->state() == QProcess::NotRunning; }, 60s, 100ms) ||
        app->state() == QProcess::NotRunning) {
        QFile said(output);
        *whyNot = program + QStringLiteral(" showed no window: ") +
                  QString::fromLocal8Bit(said.open(QIODevice::ReadOnly) ? said.read(2000) : QByteArray());
        return std::nullopt;
    }
    return pid;
}

std::optional<TestApp> DesktopSession::launchTestApp(QString* whyNot, const QStringList& arguments) {
    const QString program = executableFolder() + QStringLiteral("/tipwell-test-app");
    if (!QFileInfo::exists(program)) {
        *whyNot = QStringLiteral("the test application was not built: ") + program;
        return std::nullopt;
    }
    QProcessEnvironment saved = environment_;
    environment_ = applicationEnvironment();
    QProcess* app = spawn(program, arguments);
    apps_.push_back(app);
    environment_ = saved;
    // A Qt application waits for the accessibility registry as it starts; on
    // a busy machine with two cores that has taken more than 15 s.
    const QByteArray line = firstLine(app, 60s);
    static const QRegularExpression ready(QStringLiteral("^READY (\\d+)((?: \\w+=\\S+)+)$"));
    const auto match = ready.match(QString::fromUtf8(line));
    if (!match.hasMatch()) {
        *whyNot =
            QStringLiteral("the test application did not come up: ") + whatBecameOf(app) + stateFor(app->processId());
        return std::nullopt;
    }
    TestApp result;
    result.pid = app->processId();
    result.windowId = match.captured(1).toULongLong();
    for (const QString& pair : match.captured(2).split(u' ', Qt::SkipEmptyParts)) {
        const QString key = pair.section(u'=', 0, 0);
        if (const auto rect = parseRect(pair.section(u'=', 1))) result.widgets.insert(key, *rect);
    }
    const auto get = [&](const char* key) -> std::optional<QRect> {
        auto it = result.widgets.constFind(QString::fromLatin1(key));
        if (it == result.widgets.constEnd()) return std::nullopt;
        return *it;
    };
    const auto save = get("save");
    const auto name = get("name");
    const auto password = get("password");
    const auto toolbar = get("toolbar");
    if (!save || !name || !password || !toolbar) {
        *whyNot = QStringLiteral("unreadable geometry from the test application");
        return std::nullopt;
    }
    result.save = *save;
    result.name = *name;
    result.password = *password;
    result.toolbarButton = *toolbar;
    return result;
}

DesktopWithTestApp startWithTestApp(const DesktopOptions& options) {
    DesktopWithTestApp out;
    out.session = DesktopSession::start(&out.why, &out.noXServer, options);
    if (!out.session) return out;
    if (!out.session->setAccessibilityEnabled(true)) {
        out.why = QStringLiteral("the accessibility switch could not be turned on");
        return out;
    }
    out.app = out.session->launchTestApp(&out.why);
    return out;
}

QString DesktopSession::officeProgram() {
    const QString script = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (script.isEmpty()) return {};
    const QString office =
        QFileInfo(QFileInfo(script).canonicalFilePath()).dir().filePath(QStringLiteral("soffice.bin"));
    return QFileInfo(office).isExecutable() ? office : QString();
}

QString DesktopSession::prepareOfficeProfile(const QString& office) {
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + configFolder() +
                            QStringLiteral("/libreoffice");
    QProcessEnvironment headless = launchEnvironment();
    headless.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("svp"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess prepare;
        prepare.setProcessEnvironment(headless);
        prepare.start(office, {profile, QStringLiteral("--headless"), QStringLiteral("--terminate_after_init"),
                               QStringLiteral("--norestore")});
        if (!prepare.waitForFinished(120000)) {
            prepare.kill();
            prepare.waitForFinished();
        }
        if (prepare.exitStatus() == QProcess::NormalExit && prepare.exitCode() == 0) break;
    }
    return profile;
}

}  // namespace tipwell::testing
