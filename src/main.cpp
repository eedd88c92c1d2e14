#include "selftest/SelfTest.h"

#ifdef TIPWELL_HAVE_LINUX_BACKEND
#include "engine/AX.h"
#include "engine/EventTap.h"
#include "model/KeyLayout.h"
#include "model/Shortcut.h"
#include "model/Text.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxKeyboardLayout.h"
#include "platform/linux/LinuxWorkspace.h"

#include <memory>
#endif

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#ifdef TIPWELL_HAVE_LINUX_BACKEND
namespace {

using namespace tipwell;

void say(const QString& line) {
    std::fputs(("Tipwell: " + line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString plain(const std::optional<QString>& text) {
    return text ? u'"' + Text::escapeControls(*text) + u'"' : QStringLiteral("-");
}

// The shared keyboard layout reads the backend's layout while it lives.
class LayoutFromBackend {
public:
    explicit LayoutFromBackend(LinuxKeyboardLayout& provider) {
        KeyLayout::shared().setProvider(&provider);
        KeyLayout::shared().refresh();
        provider.setOnChange([] { KeyLayout::shared().refresh(); });
    }
    ~LayoutFromBackend() { KeyLayout::shared().setProvider(nullptr); }
    LayoutFromBackend(const LayoutFromBackend&) = delete;
    LayoutFromBackend& operator=(const LayoutFromBackend&) = delete;
};

// Until the application shell exists: listen with the Linux backend and say
// what it hears. Keys are reported only as shortcuts (with ⌃, ⌥ or ⌘), never
// as typing.
int listen() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("Tipwell needs an X11 session: DISPLAY is not set (Wayland-only sessions are not supported).\n",
                   stderr);
        return 2;
    }
    const std::unique_ptr<LinuxBackend> backend = LinuxBackend::start();
    if (!backend) {
        std::fprintf(stderr, "Tipwell needs an X11 session: cannot connect to the X server at DISPLAY=%s.\n",
                     qgetenv("DISPLAY").constData());
        return 2;
    }
    // Declared after the backend, so gone before it.
    const ScopedPlatform platform(backend->platform());
    const LayoutFromBackend layout(backend->keyboardLayout());

    if (!backend->accessibility().isProcessTrusted(true)) {
        say(QStringLiteral("the accessibility bus is not available; clicked elements cannot be read"));
    }
    if (auto current = backend->keyboardLayout().currentLayout(); current && current->names) {
        say(QStringLiteral("keyboard layout %1").arg(current->names->layout));
    }
    backend->workspace().addActivationObserver([](const std::optional<RunningApplication>& app) {
        say(QStringLiteral("active application %1").arg(app ? plain(app->bundleId) : QStringLiteral("none")));
    });

    EventTap tap;  // the backend's event source and the shared layout; stopped when it goes
    tap.onMouseUp = [](QPointF at, int clicks, bool right, double) {
        QString what = QStringLiteral("nothing readable");
        if (auto element = AX::element(at)) {
            const ElementInfo info = AX::read(AX::actionable(*element, at));
            what = QStringLiteral("%1 %2 in %3").arg(info.role, plain(info.title), plain(info.bundleId));
        }
        say(QStringLiteral("%1 click (count %2) at %3,%4: %5")
                .arg(right ? QStringLiteral("right") : QStringLiteral("left"))
                .arg(clicks)
                .arg(at.x())
                .arg(at.y())
                .arg(what));
    };
    tap.onShortcut = [](const Shortcut& shortcut) { say(QStringLiteral("shortcut %1").arg(shortcut.compact())); };
    if (!tap.start()) {
        std::fputs("Tipwell needs an X11 server with the XInput2 extension to hear clicks and keys.\n", stderr);
        return 2;
    }
    say(QStringLiteral("listening (the tray application is not part of this build yet)"));
    return QCoreApplication::exec();
}

}  // namespace
#endif

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tipwell"));

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--selftest"))) {
        return tipwell::SelfTest::run() ? 0 : 1;
    }

#ifdef TIPWELL_HAVE_LINUX_BACKEND
    return listen();
#else
    std::fputs("Tipwell: this build has no desktop backend; run `tipwell --selftest` to check the rules.\n", stderr);
    return 1;
#endif
}
