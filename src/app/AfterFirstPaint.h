#pragma once
// Start-up work held back until the first of the program's windows (the
// tray icon) has been painted, so that the icon shows as soon as the
// toolkit can show it. It runs at the latest after a deadline (a
// StatusNotifier host draws the icon itself, and nothing of ours paints),
// or at once when something needs it first: a command from the tray's menu
// waits for it.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <type_traits>

namespace tipwell {

class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(std::function<void()> work, std::chrono::milliseconds latest, QObject* parent = nullptr);
    ~AfterFirstPaint() override;

    // Runs the loop until the first paint of a window of ours has reached the
    // X server, or the deadline. Clicks and keys are left for the main loop;
    // sockets are not (the GLib loop answers them whatever it is asked), so
    // what they wake must cope before its handlers are in place.
    static void waitFor(std::chrono::milliseconds latest);

    // Runs the work unless it has run.
    void now();
    bool done() const { return !work_; }

    // `action` behind the work: runs the work first if it has not run.
    template <typename... Args>
    std::function<void(Args...)> after(std::type_identity_t<std::function<void(Args...)>> action) {
        return [this, action = std::move(action)](Args... args) {
            now();
            if (action) action(args...);
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWatching();

    std::function<void()> work_;
    QTimer deadline_;
    bool watching_ = false;
};

}  // namespace tipwell
