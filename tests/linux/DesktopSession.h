#pragma once
// A throw-away X11 desktop for the end-to-end tests: Xvfb on a free display,
// a private D-Bus session bus and the accessibility bus, plus helpers to run
// xdotool and start the test application. Everything it starts is torn down
// when it is destroyed, also when a test fails half-way.

#include <QByteArray>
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

struct TestApp {
    qint64 pid = 0;
    quint64 windowId = 0;
    QRect save, name, password, toolbarButton;  // global geometry of the widgets
};

class DesktopSession {
public:
    // Starts the desktop and points this process at it ($DISPLAY and the
    // session bus). Nothing, with the reason, when it cannot be started;
    // `noXServer` tells whether it was the X server that could not start.
    static std::unique_ptr<DesktopSession> start(QString* whyNot, bool* noXServer);
    ~DesktopSession();

    QByteArray display() const { return display_; }
    const QProcessEnvironment& environment() const { return environment_; }

    // Switches the desktop's accessibility flag (what an assistive
    // technology or the desktop's settings do); false on failure.
    bool setAccessibilityEnabled(bool enabled);

    // Runs xdotool with the arguments and waits for it; false on failure.
    bool xdotool(const QStringList& arguments);

    // Launches the test application with the arguments and waits until its
    // window is up.
    std::optional<TestApp> launchTestApp(QString* whyNot, const QStringList& arguments = {});
    // Ends every test application launched so far.
    void stopTestApps();

private:
    DesktopSession() = default;
    QProcess* spawn(const QString& program, const QStringList& arguments);
    static void stop(QProcess* process);

    QTemporaryDir runtimeDir_;
    QByteArray display_;
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;  // in start order
    std::vector<QProcess*> apps_;
};

}  // namespace tipwell::testing
