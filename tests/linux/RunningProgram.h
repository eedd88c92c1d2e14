#pragma once
// The real program on a test desktop: `tipwell` started with a throw-away
// home (its data, config and Downloads folders inside it) and a settings.json
// of the test's choosing, beside a tray (trayer) and, when asked, a
// compositing manager (xcompmgr). Helpers read its files, find and grab its
// windows and the tray icon from the X server, and stop it like the desktop
// does. Everything it starts ends when it is destroyed.

#include "DesktopSession.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonObject>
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

// A mapped window as the X server shows it: its place on the screen and,
// when grabbed, what the screen shows there (a see-through margin shows what
// lies below).
struct ShownWindow {
    quint64 id = 0;
    QRect geometry;
    // Inside another program's window (a tray icon), not a top-level window.
    bool embedded = false;
    QImage image;
};

// What the screen shows in `area` (the whole screen when empty).
QImage grabScreen(const QByteArray& display, const QRect& area = {});

// The viewable windows of a process, top-level ones and those embedded in
// other programs' windows alike, in stacking order (lowest first).
std::vector<ShownWindow> windowsOf(const QByteArray& display, qint64 pid, bool grab = true);

class RunningProgram {
public:
    struct Options {
        // settings.json as the program finds it at start; none: a fresh home.
        std::optional<QJsonObject> settings;
        // Further files of the store folder at start, by their path inside
        // it ("Packs/site.json").
        QHash<QString, QByteArray> files;
        QStringList arguments;
        bool tray = true;
        bool compositor = false;
        // Another build's tipwell (a benchmark compares two); none: this build's.
        QString program;
        // Added to the program's environment.
        QHash<QString, QString> environment;
        // More arguments for trayer (its colours).
        QStringList trayArguments;
        // Run once the tray is up, before the program starts.
        std::function<void()> afterTray;

        // The settings of a user who finished the walkthrough, with `more`
        // added (or in place of the same keys).
        static QJsonObject walkthroughDone(const QJsonObject& more = {}) {
            return merged({{QStringLiteral("onboarded"), true}}, more);
        }
        // The same with each click's verdict in the log.
        static QJsonObject withLog(const QJsonObject& more = {}) {
            return walkthroughDone(merged({{QStringLiteral("debugLog"), true}}, more));
        }
        // The settings most desktop tests start with: the walkthrough done,
        // every hint shown (Strict) and each click's verdict in the log.
        static QJsonObject strictWithLog(const QJsonObject& more = {}) {
            return withLog(merged({{QStringLiteral("mode"), QStringLiteral("strict")}}, more));
        }
        static QJsonObject merged(QJsonObject settings, const QJsonObject& more) {
            for (auto it = more.begin(); it != more.end(); ++it) settings.insert(it.key(), it.value());
            return settings;
        }
    };

    // Starts the tray, the compositing manager and the program on `session`'s
    // desktop; nothing, with the reason, when one of them cannot start.
    static std::unique_ptr<RunningProgram> start(DesktopSession& session, const Options& options, QString* whyNot);
    ~RunningProgram();

    // Starts the program again in the same home, beside the same tray, once
    // it has ended; false, with the reason, when it cannot.
    bool relaunch(const QStringList& arguments, QString* whyNot);

    // Starts the program again in the same home on `session`'s desktop (a new
    // login after the first one's session ended), beside a tray; the copy
    // before, should it still run, is left as it is and this one's helpers
    // speak of the new one. False, with the reason, when it cannot start.
    bool startOn(DesktopSession& session, const QStringList& arguments, QString* whyNot);

    // Another start of the program in the same home while this one may still
    // run, waited for: how it ended and what it printed; nothing when it
    // could not start or did not end within the deadline (then it is killed).
    struct Ended {
        int exitCode = -1;
        bool crashed = false;
        QString output;
    };
    std::optional<Ended> runAnother(const QStringList& arguments, std::chrono::milliseconds deadline);

    qint64 pid() const;
    QString home() const { return home_.path(); }
    // <home>/data/Tipwell, the program's store folder.
    QString store() const;
    QString downloads() const;
    QString debugLog() const { return store() + QStringLiteral("/State/debug.log"); }

    // A file of the store folder, relative to it ("" when unreadable).
    QByteArray read(const QString& relative) const;
    QJsonObject readJson(const QString& relative) const;
    // The lines of the debug log.
    QStringList logLines() const;
    // Waits until the debug log holds more than `after` lines.
    bool waitForLogLines(qsizetype after, std::chrono::milliseconds deadline) const;
    // Clicks at `at` until the program logs a decision about it: its event
    // tap starts a moment after the process, and the first click waits for
    // it. Answers the new lines.
    std::optional<QStringList> clickUntilHeard(QPoint at, std::chrono::milliseconds deadline);
    // Whether the program's event tap has started listening.
    bool tapListening() const;
    // Waits until the event tap listens (no click is lost to a start still
    // under way) or the program has ended; whether it listens.
    bool waitForTap(std::chrono::milliseconds deadline) const;

    std::vector<ShownWindow> windows(bool grab = true) const;
    std::vector<ShownWindow> topLevelWindows(bool grab = true) const;
    // Once none of the program's windows has moved or changed size for
    // `still` (panels slide, fade and fit themselves to their content), or at
    // the deadline: its top-level windows, not grabbed.
    std::vector<ShownWindow> settledWindows(std::chrono::milliseconds still, std::chrono::milliseconds deadline) const;
    // The tray icon once it is embedded in the tray and drawn.
    std::optional<ShownWindow> trayIcon(std::chrono::milliseconds deadline) const;

    // What the program printed so far.
    QString output();
    // Every thread's stack of the running program, through gdb when it is
    // there: what a test shows when the program stops answering.
    QString stacks() const;
    // SIGTERM, as the desktop's logout sends; true when it ended with 0.
    bool terminate(std::chrono::milliseconds deadline);
    // Waits for the program to end by itself; true when it ended with 0.
    bool waitForExit(std::chrono::milliseconds deadline);
    // How it ended: "exit status N", or "crashed" when a signal ended it.
    QString ending() const;
    bool running() const;

private:
    explicit RunningProgram(DesktopSession& session) : session_(&session) {}
    QProcess* spawn(const QString& program, const QStringList& arguments);
    // trayer with `extra` arguments after the usual ones (its colours).
    bool startTray(const QStringList& extra, QString* whyNot);

    DesktopSession* session_;
    QTemporaryDir home_{scratchTemplate(QStringLiteral("tipwell-home"))};
    std::vector<std::unique_ptr<QProcess>> processes_;  // in start order
    QProcess* program_ = nullptr;
    QString programPath_;
    QHash<QString, QString> extraEnvironment_;
    QString output_;
};

}  // namespace tipwell::testing
