#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through the event loop: the
// signal handler only writes a byte to a pipe, and the main thread reads it
// and runs the quit work (which saves first). One instance per process.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tipwell {

class QuitSignals : public QObject {
public:
    explicit QuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    // Restores the default handlers.
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up.
    bool isInstalled() const { return installed_; }

private:
    void received();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace tipwell
