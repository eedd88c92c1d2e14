#pragma once
// When the X server goes away (a logout, a crashed display) the program saves
// its counters once and ends with status 0, on the main thread.
//
// Several threads see the closed connection at about the same moment: ours,
// inside Xlib, hand the news over with noticed() (their connections stay
// open but dead, and they stop), while Qt's xcb plugin ends the process with
// exit(1) from the main thread's event loop right after warning "The X11
// connection broke". So the end comes from whichever main-thread step runs
// first: the handed-over notice, that warning, or, should some other exit()
// still come on the main thread after a notice, a hook run from exit() (no
// thread of ours calls exit() any more). Then the process ends at
// once with _exit(0): the windows, grabs and tray icon went with the server,
// and the ordinary teardown would run Qt's and our X clean-up on dead
// connections while other threads still work.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tipwell {

class DisplayLoss : public QObject {
public:
    // `save` runs once, on the main thread, before the process ends. One
    // instance per process, made on the main thread with the application.
    explicit DisplayLoss(std::function<void()> save, QObject* parent = nullptr);
    ~DisplayLoss() override;
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // The X server is gone. Any thread, also from inside an Xlib handler:
    // it only writes to a descriptor.
    static void noticed();

private:
    static void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void onExit();
    void end();

    std::function<void()> save_;
    QSocketNotifier* notifier_ = nullptr;
    bool ending_ = false;
};

}  // namespace tipwell
