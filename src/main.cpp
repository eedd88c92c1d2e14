#include "selftest/SelfTest.h"

#ifdef TIPWELL_HAVE_LINUX_BACKEND
#include "engine/AX.h"
#include "model/KeyLayout.h"
#include "model/Shortcut.h"
#include "model/Text.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/LinuxKeyboardLayout.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/XInputEventSource.h"

#include <QThread>

#include <memory>
#include <thread>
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

Modifiers modifiersOf(std::uint64_t flags) {
    Modifiers m;
    if (flags & EventFlags::control) m.insert(Modifiers::control());
    if (flags & EventFlags::option) m.insert(Modifiers::option());
    if (flags & EventFlags::shift) m.insert(Modifiers::shift());
    if (flags & EventFlags::command) m.insert(Modifiers::command());
    return m;
}

// Until the application shell exists: listen with the Linux backend and say
// what it hears. Keys are reported only as shortcuts (with ⌃, ⌥ or ⌘), never
// as typing.
int listen() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("Tipwell needs an X11 session: DISPLAY is not set (Wayland-only sessions are not supported).\n",
                   stderr);
        return 2;
    }
    std::unique_ptr<LinuxBackend> backend = LinuxBackend::start();
    if (!backend) {
        std::fprintf(stderr, "Tipwell needs an X11 session: cannot connect to the X server at DISPLAY=%s.\n",
                     qgetenv("DISPLAY").constData());
        return 2;
    }
    Platform::install(backend->platform());
    KeyLayout::shared().setProvider(&backend->keyboardLayout());
    KeyLayout::shared().refresh();
    backend->keyboardLayout().setOnChange([] { KeyLayout::shared().refresh(); });

    if (!backend->accessibility().isProcessTrusted(true)) {
        say(QStringLiteral("the accessibility bus is not available; clicked elements cannot be read"));
    }
    if (auto layout = backend->keyboardLayout().currentLayout(); layout && layout->names) {
        say(QStringLiteral("keyboard layout %1").arg(layout->names->layout));
    }
    backend->workspace().addActivationObserver([](const std::optional<RunningApplication>& app) {
        say(QStringLiteral("active application %1").arg(app ? plain(app->bundleId) : QStringLiteral("none")));
    });

    XInputEventSource& source = backend->eventTapSource();
    const std::uint64_t mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp) |
                               eventMaskBit(EventType::rightMouseUp) | eventMaskBit(EventType::keyDown);
    const bool created = source.create(mask, [](const InputEvent& e) {
        switch (e.type) {
        case EventType::leftMouseUp:
        case EventType::rightMouseUp: {
            QString what = QStringLiteral("nothing readable");
            if (auto element = AX::element(e.location)) {
                const ElementInfo info = AX::read(AX::actionable(*element, e.location));
                what = QStringLiteral("%1 %2 in %3").arg(info.role, plain(info.title), plain(info.bundleId));
            }
            say(QStringLiteral("%1 click (count %2) at %3,%4: %5")
                    .arg(e.type == EventType::rightMouseUp ? QStringLiteral("right") : QStringLiteral("left"))
                    .arg(e.clickState)
                    .arg(e.location.x())
                    .arg(e.location.y())
                    .arg(what));
            break;
        }
        case EventType::keyDown: {
            const Modifiers m = modifiersOf(e.flags);
            if (e.autorepeat || !m.hasCommandLike()) break;
            std::optional<QString> key = KeyNames::byKeyCode().value(static_cast<int>(e.keyCode));
            if (key->isEmpty()) key = KeyLayout::shared().character(e.keyCode);
            if (!key) break;
            say(QStringLiteral("shortcut %1").arg(Shortcut{m, *key}.normalized().compact()));
            break;
        }
        default:
            break;
        }
    });
    if (!created) {
        std::fputs("Tipwell needs an X11 server with the XInput2 extension to hear clicks and keys.\n", stderr);
        return 2;
    }
    std::thread tap([&source] {
        setCurrentThreadName(QStringLiteral("Tipwell.EventTap"));
        source.run();
    });
    say(QStringLiteral("listening (the tray application is not part of this build yet)"));
    const int status = QCoreApplication::exec();
    source.stop();
    tap.join();
    return status;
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
