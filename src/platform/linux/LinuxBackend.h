#pragma once
// The Linux desktop backend assembled: one X11 event-tap source, window
// server, workspace, hot keys and keyboard layout over the X server, and the
// accessibility interface over AT-SPI. `main` starts it and installs
// platform() before any other thread starts.

#include "platform/Platform.h"

#include <QByteArray>

#include <memory>

namespace tipwell {

class AtspiWorker;
class LinuxAccessibility;
class LinuxHotKeys;
class LinuxKeyboardLayout;
class LinuxWindowServer;
class LinuxWorkspace;
class X11EventThread;
class X11Windows;
class XInputEventSource;

class LinuxBackend {
public:
    // Connects to the X server named `displayName` (empty: $DISPLAY);
    // nothing when there is none. Presses of hot keys and notices are
    // delivered through `mainThread` (default: the Qt main thread).
    static std::unique_ptr<LinuxBackend> start(const QByteArray& displayName = {},
                                               MainThreadScheduler* mainThread = nullptr);
    ~LinuxBackend();

    // The services this backend supplies; the others stay null so that
    // Platform::install takes the defaults.
    Platform platform();

    LinuxAccessibility& accessibility() { return *accessibility_; }
    LinuxWindowServer& windowServer() { return *windowServer_; }
    LinuxWorkspace& workspace() { return *workspace_; }
    XInputEventSource& eventTapSource() { return *eventTapSource_; }
    LinuxHotKeys& hotKeys() { return *hotKeys_; }
    LinuxKeyboardLayout& keyboardLayout() { return *keyboardLayout_; }

private:
    LinuxBackend() = default;

    std::unique_ptr<MainThreadScheduler> ownMainThread_;
    std::unique_ptr<X11Windows> windows_;
    std::unique_ptr<X11EventThread> events_;
    int windowListener_ = 0;
    std::shared_ptr<AtspiWorker> worker_;
    std::unique_ptr<LinuxAccessibility> accessibility_;
    std::unique_ptr<LinuxWindowServer> windowServer_;
    std::unique_ptr<LinuxWorkspace> workspace_;
    std::unique_ptr<XInputEventSource> eventTapSource_;
    std::unique_ptr<LinuxHotKeys> hotKeys_;
    std::unique_ptr<LinuxKeyboardLayout> keyboardLayout_;
};

}  // namespace tipwell
