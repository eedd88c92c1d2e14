// How good the running program's hints are on real applications. On the
// desktop harness it starts applications from Debian and the real `tipwell`
// beside them (Strict mode, so every hint is logged as shown), clicks
// elements whose shortcut the application itself publishes over AT-SPI and
// compares the program's debug log with it: menu items with a key binding,
// toolbar buttons named like such a menu item, a dialog's default button
// (↩) and its Cancel or Close button (Esc). Prints right, wrong and missing
// per application and in total, the time from the click's release to its
// log line, and one line per click that was not right.
//
//   hint_quality [--loaded] [--apps=mousepad,geany] [--items=N] [--layout=de] [--list]
//
// --loaded keeps every core busy meanwhile; --layout puts the session's X
// keyboard on another layout (setxkbmap) before anything starts; --list
// prints what would be clicked and clicks nothing. Applications that are not installed are
// skipped with a note; none is installed here.

#include "HintQuality.h"

#include "AccessibleTree.h"
#include "Applications.h"
#include "DesktopSession.h"
#include "KeyBinding.h"
#include "LoopbackPage.h"
#include "Machine.h"
#include "Outcomes.h"
#include "RunningProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace tipwell::bench {
namespace {

using namespace std::chrono_literals;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::RunningProgram;

int run(int argc, char** argv) {
    bool loaded = false, listOnly = false;
    int items = 25;
    QStringList only;
    QString layout;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--loaded") loaded = true;
        else if (a == u"--list") listOnly = true;
        else if (a.startsWith(QLatin1String("--items="))) items = a.mid(8).toInt();
        else if (a.startsWith(QLatin1String("--apps="))) only = a.mid(7).split(u',', Qt::SkipEmptyParts);
        else if (a.startsWith(QLatin1String("--layout="))) layout = a.mid(9);
        else {
            std::fprintf(stderr,
                         "usage: hint_quality [--loaded] [--apps=mousepad,geany] [--items=N] [--layout=de] [--list]\n");
            return 2;
        }
    }
    testing::ensureApplication();
    QString why;
    bool noXServer = false;
    const auto session = DesktopSession::start(&why, &noXServer, testing::DesktopOptions::forApplications());
    if (!session) {
        std::fprintf(stderr, "the desktop did not start: %s\n", qPrintable(why));
        return 1;
    }
    if (!layout.isEmpty()) {
        QProcess setxkbmap;
        setxkbmap.setProcessEnvironment(session->environment());
        setxkbmap.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout});
        if (!setxkbmap.waitForFinished(10000) || setxkbmap.exitCode() != 0) {
            std::fprintf(stderr, "setxkbmap -layout %s failed\n", qPrintable(layout));
            return 1;
        }
    }
    session->showMousepadToolbar();

    RunningProgram::Options programOptions;
    programOptions.settings = testing::RunningProgram::Options::strictWithLog({{QStringLiteral("bubbleSeconds"), 0.5}});
    // The browsers open a page on this machine that a site pack covers.
    const testing::LoopbackPage page{QByteArray(kLoopbackPage)};
    programOptions.files.insert(QStringLiteral("Packs/loopback-site.json"), QByteArray(kLoopbackSitePack));
    const auto program = RunningProgram::start(*session, programOptions, &why);
    if (!program) {
        std::fprintf(stderr, "tipwell did not start: %s\n", qPrintable(why));
        return 1;
    }
    const auto tree = AccessibleTree::connect(&why);
    if (!tree) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    Pointer pointer(session->display());
    if (!pointer.ok()) {
        std::fprintf(stderr, "cannot reach the X server\n");
        return 1;
    }
    // The program's event tap starts a moment after the process: until a
    // click on an application of the session is logged, nothing is measured.
    {
        QString startWhy;
        const auto pid = session->launchApplication(QStringLiteral("gtk3-widget-factory"), {}, &startWhy);
        const auto window = pid ? session->windowOf(*pid) : std::nullopt;
        if (!window || !program->clickUntilHeard(window->geometry.center(), 30s)) {
            std::fprintf(stderr, "the program logged no click: %s\n", qPrintable(startWhy + program->output()));
            return 1;
        }
        session->stopTestApps();
    }

    out() << "machine: " << machine() << "; keyboard layout: " << (layout.isEmpty() ? QStringLiteral("us") : layout)
          << "; load average before: " << loadAverage()
          << (loaded ? "; a CPU hog per core" : "; idle") << Qt::endl;
    std::optional<Hog> hog;
    if (loaded) hog.emplace();
    HintQuality quality(*session, *program, *tree, pointer, items, page.url());
    QStringList order;
    for (const MeasuredApp& app : applications()) {
        if (!only.isEmpty() && !only.contains(app.program) && !only.contains(app.name)) continue;
        order.append(app.name);
        quality.run(app, listOnly);
    }
    const QString loadAfter = loadAverage();
    hog.reset();
    if (!program->running()) quality.notes.append(QStringLiteral("the program ended during the run"));
    if (!listOnly) report(quality.outcomes, order);
    out() << "load average at the end: " << loadAfter << Qt::endl;
    for (const QString& note : quality.notes) out() << "note: " << note << Qt::endl;
    return 0;
}

}  // namespace
}  // namespace tipwell::bench

int main(int argc, char** argv) { return tipwell::bench::run(argc, argv); }
