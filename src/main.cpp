#include "app/AfterFirstPaint.h"
#include "app/AppState.h"
#include "app/CommandLine.h"
#include "app/Core.h"
#include "app/DisplayLoss.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "app/Updater.h"
#include "hint/HintPanel.h"
#include "panel/MenuBarWindow.h"
#include "panel/PanelPageFactories.h"
#include "panel/ShareCard.h"
#include "selftest/SelfTest.h"
#include "store/Store.h"
#include "ui/TipwellIcon.h"
#include "walkthrough/OnboardingController.h"

#ifdef TIPWELL_HAVE_LINUX_BACKEND
#include "platform/Platform.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxWindowServer.h"
#include "platform/linux/X11Connection.h"
#endif

#include <QApplication>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr std::chrono::seconds teardownDeadline{3};
// A tray that draws the icon itself (a StatusNotifier host) paints nothing
// of ours.
constexpr std::chrono::milliseconds firstPaintWaitsAtMost{300};

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList list;
    for (int i = 1; i < argc; ++i) list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace tipwell;
    Core::prepareHeap();

    // Help and the version need no display; an unknown option is told once
    // Qt has taken its own options out.
    const CommandLine::Parsed early = CommandLine::parse(argumentsOf(argc, argv));
    if (early.action == CommandLine::Action::help) {
        std::fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (early.action == CommandLine::Action::version) {
        std::printf("%s\n", CommandLine::versionLine().toLocal8Bit().constData());
        return 0;
    }
    const bool selfTest = early.selfTest;
    // The self-test shows nothing and needs no display.
    if (selfTest && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!selfTest && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("Tipwell needs an X11 session: DISPLAY is not set (Wayland-only sessions are not supported).\n",
                   stderr);
        return 2;
    }

    // Qt reads the desktop's accessibility switch once, when it starts: a
    // switch turned on later (the walkthrough's permission step does so)
    // would leave the program's own windows unread by screen readers until
    // the next start.
    if (!selfTest && !qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }

    // One copy per store: a second one would count the same clicks, show a
    // second bubble and save its own counters over the first one's. The
    // claim syncs its lock files to disk, so it runs while Qt starts; only
    // with options that read, so that a mistyped start never reaches the
    // running copy. The self-test never touches the user's store.
    std::optional<QString> storeBase;
    std::function<SingleInstance::Claim()> claimed;
    if (!selfTest && early.action != CommandLine::Action::error) {
        // This thread is Qt's main thread, whatever the claim's touches first.
        QThread::currentThread();
        storeBase = Store().base();
        claimed = SingleInstance::claimAhead(*storeBase);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tipwell"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (const CommandLine::Parsed parsed = CommandLine::parse(QApplication::arguments().mid(1));
        parsed.action == CommandLine::Action::error) {
        // The claim ahead is waited for (and let go) as `claimed` goes.
        std::fprintf(stderr, "tipwell: %s\n\n%s", parsed.problem.toLocal8Bit().constData(),
                     CommandLine::usage().toLocal8Bit().constData());
        return 2;
    }

    std::unique_ptr<SingleInstance> instance;
    Core::Parts parts;
    if (!selfTest) {
        if (!claimed) {
            storeBase = Store().base();
            claimed = [folder = *storeBase] { return SingleInstance::claim(folder); };
        }
        parts.storeBase = storeBase;
        SingleInstance::Claim claim = claimed();
        switch (claim.outcome) {
        case SingleInstance::Outcome::shown:
            std::puts("Tipwell is already running; its panel was shown.");
            return 0;
        case SingleInstance::Outcome::noAnswer:
            std::fputs("Tipwell is already running but did not answer; this start changed nothing.\n", stderr);
            return 1;
        case SingleInstance::Outcome::first:
            instance = std::move(claim.guard);
            break;
        }
    }

#ifdef TIPWELL_HAVE_LINUX_BACKEND
    // The tray icon first, drawn in the saved mode, as a bare tray application
    // shows its own: the backend, the coordinator and its start come after.
    // The state it shows is the coordinator's, and outlives it.
    AppState shownState;
    std::optional<TrayIcon> tray;
    bool haveTray = false;
    // SIGTERM, SIGINT and SIGHUP: save, then quit like the panel's Quit. Caught
    // from before the icon shows: one that comes before the coordinator is
    // made is answered once the main loop runs. A later start's request for
    // the panel is kept the same way.
    std::function<void()> quitWork;
    bool quitAsked = false;
    bool panelAsked = false;
    // A click on the icon before the panel exists (the icon shows first,
    // and the start's waits let it through) opens the panel once it does.
    bool iconClicked = false;
    std::optional<QuitSignals> quitSignals;
    if (!selfTest) {
        quitSignals.emplace([&quitWork, &quitAsked](int) {
            quitAsked = true;
            if (quitWork) quitWork();
        });
        instance->onShowPanel = [&panelAsked] { panelAsked = true; };
        parts.settings = Core::readLook(Store(storeBase), shownState);
        parts.state = &shownState;
        tray.emplace(shownState);
        tray->onActivate = [&iconClicked](const QRect&) { iconClicked = true; };
        tray->show();
        // Painted before anything else is made: the tray maps the icon
        // without us, but only our loop paints it, and the backend and the
        // coordinator took 5-15 ms between the two.
        haveTray = QSystemTrayIcon::isSystemTrayAvailable();
        if (haveTray) AfterFirstPaint::waitFor(firstPaintWaitsAtMost);
    }

    // Declared before the coordinator, so gone after it: the coordinator stops
    // the event tap before the backend goes.
    std::unique_ptr<LinuxBackend> backend;
    std::optional<ScopedPlatform> platform;
    if (!selfTest) {
        // A loss noticed before the watch below exists waits for it.
        X11Connection::setServerGoneHandler(&DisplayLoss::noticed);
        backend = LinuxBackend::start();
        if (!backend) {
            std::fprintf(stderr, "Tipwell needs an X11 session: cannot connect to the X server at DISPLAY=%s.\n",
                         qgetenv("DISPLAY").constData());
            return 2;
        }
        platform.emplace(backend->platform());
        // A later start in another session tells by this whether this copy's
        // display still exists.
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (const std::optional<long long> server = X11Connection::serverPid(x11->display())) {
                instance->recordDisplayServer(*server);
            }
        }
        LinuxWindowServer& windows = backend->windowServer();
        HintPanel::setLevelRegistry([&windows](quint64 id, qint64 level) { windows.setOwnWindowLevel(id, level); },
                                    [&windows](quint64 id) { windows.forgetOwnWindow(id); });
    }
#endif

    Core core(std::move(parts));
    if (selfTest) return SelfTest::run() ? 0 : 1;
    core.setShareCardRenderer(&ShareCard::render);
    core.setOnboardingFactory([&core](AppState& state, std::function<void()> onFinish) {
        return makeOnboarding(state, core, std::move(onFinish));
    });

#ifdef TIPWELL_HAVE_LINUX_BACKEND
    // Without any tray on the desktop the panel is an ordinary window, shown
    // at start; closing it hides it and hints keep running.
    MenuBarWindow panel(core, PanelPageFactories::standard(),
                        haveTray ? MenuBarWindow::Mode::trayPanel : MenuBarWindow::Mode::window);
    core.setPanelShown([&panel] { return panel.isShown(); });
    // The store, the counters, the rules and the permission check come after
    // the icon's first paint: the bare toolkit shows it that soon. They run
    // before the loop; what the user does meanwhile waits for them.
    AfterFirstPaint start(
        [&core] {
            // Drawn once the tray icon is: no window of ours shows before.
            QApplication::setWindowIcon(TipwellIcon::icon());
            core.start(QApplication::arguments());
        },
        firstPaintWaitsAtMost);
    tray->onActivate = start.after<const QRect&>([&panel](const QRect& trayGeometry) { panel.toggle(trayGeometry); });
    tray->onOpenPanel = start.after<const QRect&>([&panel](const QRect& trayGeometry) { panel.open(trayGeometry); });
    tray->onSetEnabled = start.after<bool>([&core](bool on) { core.setEnabled(on); });
    tray->onQuit = [&core] { core.quit(); };
    // A later start asks for the panel: opened as from the tray, never
    // toggled shut.
    instance->onShowPanel = start.after<>([&panel, &tray] { panel.open(tray->systemTrayIcon().geometry()); });
    if (panelAsked) QMetaObject::invokeMethod(&app, instance->onShowPanel, Qt::QueuedConnection);
    if (iconClicked) {
        QMetaObject::invokeMethod(
            &app, [&tray] { tray->onOpenPanel(tray->systemTrayIcon().geometry()); }, Qt::QueuedConnection);
    }
    quitWork = [&core] { core.quit(); };
    if (quitAsked) QMetaObject::invokeMethod(&app, quitWork, Qt::QueuedConnection);
    // The X server gone (a logout, a crashed display): the same save, then
    // the end at once; nothing can be shown or asked without it.
    DisplayLoss displayLoss([&core] { core.saveNow(); });
    Updater::shared();
    // The icon has been painted by now, or never will be.
    start.now();
    // The panel is the first thing shown, with what the start reads.
    if (!haveTray) panel.open();
    // The coordinator saves when the loop ends (it follows aboutToQuit).
    const int status = QApplication::exec();
    // Saved by now. What is left lets go of the display, the threads and the
    // lock; an X server that goes away meanwhile (a logout) can leave that
    // waiting for ever, holding the lock that the next login needs.
    std::thread([status] {
        std::this_thread::sleep_for(teardownDeadline);
        static const char line[] = "Tipwell: letting go of the display took too long; the program ends now\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, sizeof line - 1);
        ::_exit(status);
    }).detach();
    instance->onShowPanel = {};
    quitWork = {};
    core.setPanelShown({});
    HintPanel::setLevelRegistry({}, {});
    return status;
#else
    std::fputs("Tipwell: this build has no desktop backend; run `tipwell --selftest` to check the rules.\n", stderr);
    return 1;
#endif
}
