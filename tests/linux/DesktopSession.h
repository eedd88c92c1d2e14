#pragma once
// A throw-away X11 desktop for the end-to-end tests: Xvfb on a free display,
// a private D-Bus session bus and the accessibility bus, optionally a window
// manager, plus helpers to run xdotool and start applications (ours, and GTK
// ones made accessible). Everything it starts is torn down when it is
// destroyed, also when a test fails half-way; every wait has a deadline.
// Nothing installed on the machine is started behind a test's back: the
// session bus starts services only from the session's own folder, and the
// programs a desktop program hands things to (xdg-open, the file manager,
// the settings programs) are recording stand-ins, first on PATH.

#include <QByteArray>
#include <QHash>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace tipwell::testing {

// Polls `ready` until it answers true or the deadline passes.
bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20));

// The test process's one application object, made on first use: the backend
// posts its answers to the main thread.
void ensureApplication();

// Processes main-thread work until `ready` answers true or the deadline passes.
bool pumpUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline);

// The template of a throw-away folder in memory (/dev/shm) where there is
// one with room, as a desktop's runtime folder is, else in the temporary
// folder. The
// applications under test write their settings with fsync on every change;
// on a disk busy with other writes (a build that just ended) that froze them
// for seconds, and a click then went unanswered.
QString scratchTemplate(const QString& name);

// Starts a child in a process group of its own (so that its children go with
// it) that dies with the test process. With `outputFile`, what it prints goes
// there instead of into pipes.
std::unique_ptr<QProcess> startChild(const QString& program, const QStringList& arguments,
                                     const QProcessEnvironment& environment, int channelMode,
                                     const QString& outputFile = {});

// Where each thread of a running process waits, as gdb tells it; for the
// story of a test that waited in vain.
QString threadStacks(qint64 pid);

struct TestApp {
    qint64 pid = 0;
    quint64 windowId = 0;
    QRect save, name, password, toolbarButton;  // global geometry of the widgets
    QHash<QString, QRect> widgets;              // every widget the application reported, by name
};

struct DesktopOptions {
    // Runs openbox: windows get focus, activation and frames as on a desktop.
    bool windowManager = false;
    // The desktop's accessibility is on before any application starts.
    bool accessibilityOn = false;
    int width = 1280;
    int height = 800;
    // The session bus starts the stand-in file manager
    // (org.freedesktop.FileManager1) when it is asked for; without it, no
    // file manager answers, as on a desktop that has none.
    bool fileManager = true;
    // How long the file manager takes to start, as a cold one on a busy
    // machine does.
    std::chrono::milliseconds fileManagerStartsAfter{0};

    // A desktop for real applications: a window manager, the accessibility
    // on before any of them starts, and room for their windows.
    static DesktopOptions forApplications() {
        DesktopOptions options;
        options.windowManager = true;
        options.accessibilityOn = true;
        options.width = 1600;
        options.height = 1000;
        return options;
    }
};

// The programs whose stand-ins the session puts first on PATH: what a
// desktop program may hand a file, a folder or a settings page to.
const QStringList& standInPrograms();

class DesktopSession {
public:
    // Starts the desktop and points this process at it ($DISPLAY and the
    // session bus). Nothing, with the reason, when it cannot be started;
    // `noXServer` tells whether it was the X server that could not start.
    static std::unique_ptr<DesktopSession> start(QString* whyNot, bool* noXServer, const DesktopOptions& options = {});
    ~DesktopSession();

    QByteArray display() const { return display_; }
    // The X server's process id, for a benchmark that reads its CPU time.
    qint64 xServerPid() const;
    const QProcessEnvironment& environment() const { return environment_; }

    // Sends `signal` to the X server alone (SIGTERM as a logout does, SIGKILL
    // as a crash would) and waits until it has ended; the buses and the
    // programs started on the desktop are left to notice. False when the
    // server was not running or did not end in time.
    bool killXServer(int signal);

    // Switches the desktop's accessibility flag (what an assistive
    // technology or the desktop's settings do); false on failure.
    bool setAccessibilityEnabled(bool enabled);

    // Kills the accessibility bus with its launcher (and what the bus
    // started), as a crash or a desktop that restarts them does: every
    // program loses its connection to it. Waits until they are gone.
    void stopAccessibilityBus();
    // Starts the launcher again and waits until it hands out a new bus; the
    // desktop's accessibility flag is set as it was, as a desktop's launcher
    // reads it from the desktop's settings. False, with the reason, when the
    // bus does not come up.
    bool startAccessibilityBus(QString* whyNot);

    // Runs xdotool with the arguments and waits for it; false on failure.
    bool xdotool(const QStringList& arguments);

    // Launches the test application with the arguments and waits until its
    // window is up.
    std::optional<TestApp> launchTestApp(QString* whyNot, const QStringList& arguments = {});
    // Launches an installed application (GTK ones with their accessibility
    // bridge loaded) and waits until a window of it shows; its process id.
    std::optional<qint64> launchApplication(const QString& program, const QStringList& arguments, QString* whyNot);
    // The same on a session bus of its own, its widgets still on the
    // desktop's accessibility bus: the names it claims there (a file
    // manager's org.freedesktop.FileManager1) never answer the session's
    // programs, and it starts no service of the machine's. `extra` adds to
    // the environment it is launched with.
    std::optional<qint64> launchApplicationAlone(const QString& program, const QStringList& arguments,
                                                 QString* whyNot, const QProcessEnvironment& extra = {});
    // LibreOffice's own program beside its `soffice` script, whose launcher
    // starts it as another process a launch would wait for in vain; empty
    // when it is not installed.
    static QString officeProgram();
    // The -env argument naming a LibreOffice profile in the config folder,
    // made beforehand with no window: a new profile's first start ends at
    // once, asking to be started again.
    QString prepareOfficeProfile(const QString& office);
    // Ends every application launched so far but the first `keep`.
    void stopTestApps(std::size_t keep = 0);
    std::size_t applicationCount() const { return apps_.size(); }

    // Which of the desktop's own programs (X server, buses, window manager)
    // still run, and the windows the process shows; for the story of a
    // failed start.
    QString stateFor(qint64 pid);

    // The window of a process that shows, front-most first: its id and
    // geometry (frame excluded).
    struct ShownWindow {
        quint64 id = 0;
        QRect geometry;
    };
    std::optional<ShownWindow> windowOf(qint64 pid, const QString& name = {});
    // What the stand-ins were asked so far, a line each, in order:
    // "xdg-open <argument>…", "gnome-control-center <argument>…",
    // "FileManager1.ShowItems <uri>…".
    QStringList asked() const;
    // The environment applications are launched with, for a test that
    // starts them its own way.
    QProcessEnvironment launchEnvironment() const { return applicationEnvironment(); }
    // Where launched applications keep their settings ($XDG_CONFIG_HOME).
    QString configFolder() const { return runtimeDir_.path() + QStringLiteral("/config"); }
    // mousepad shows its toolbar in the applications this session starts;
    // with `noSessionRestore` it also reopens no document of an earlier
    // mousepad (one that ended with the suite's would look crashed to it).
    // False when the settings cannot be written.
    bool showMousepadToolbar(bool noSessionRestore = false) const;

private:
    DesktopSession() = default;
    QProcess* spawn(const QString& program, const QStringList& arguments, const QString& outputFile = {});
    QProcessEnvironment applicationEnvironment() const;
    std::optional<qint64> launchWith(const QProcessEnvironment& environment, const QString& program,
                                     const QStringList& arguments, QString* whyNot);
    // The address of the bus applications launched alone share; started on first use.
    std::optional<QString> aloneBus(QString* whyNot);
    std::optional<QString> accessibilityBus();
    // Runs xdotool and gives its output.
    std::optional<QByteArray> xdotoolOutput(const QStringList& arguments);
    static void stop(QProcess* process);
    // Writes the bus configuration, the service files and the stand-ins.
    bool prepareStandIns(const DesktopOptions& options, QString* whyNot);
    QString askedFile() const { return runtimeDir_.path() + QStringLiteral("/asked.log"); }
    // Starts the accessibility bus launcher and waits until it hands out the
    // bus's address.
    bool launchAccessibilityBus(QString* whyNot);

    QTemporaryDir runtimeDir_{scratchTemplate(QStringLiteral("tipwell-desktop"))};
    QByteArray display_;
    QProcess* xServer_ = nullptr;
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;  // in start order
    std::vector<QProcess*> apps_;
    std::size_t launcher_ = 0;  // its index in processes_
    QString launcherProgram_;
    bool accessibilityEnabled_ = false;  // as last set
    std::optional<QByteArray> savedPath_;  // this process's PATH before the session
    QString aloneBus_;
};

// A desktop with the accessibility switch on and the project's test
// application running: where the tests of the whole program start. On a
// failure `app` is empty and `why` says what failed; `noXServer` tells
// that there was no X server to start.
struct DesktopWithTestApp {
    std::unique_ptr<DesktopSession> session;
    std::optional<TestApp> app;
    QString why;
    bool noXServer = false;
};
DesktopWithTestApp startWithTestApp(const DesktopOptions& options = {});

}  // namespace tipwell::testing
