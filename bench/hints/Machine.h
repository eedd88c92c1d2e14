#pragma once
// The measuring's hands and circumstances: clicks through XTest, a load on
// every core, the machine and its load average.

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

struct _XDisplay;

namespace tipwell::bench {

using Clock = std::chrono::steady_clock;

void sleepFor(std::chrono::milliseconds how);

// Clicks through XTest on a connection of its own, so that the release's
// moment is known to the millisecond (xdotool is a process start away).
class Pointer {
public:
    explicit Pointer(const QByteArray& display);
    ~Pointer();
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;
    bool ok() const { return dpy_ != nullptr; }
    void move(QPoint at);
    // A hand's click: the button held a little while. The release's moment.
    Clock::time_point click(QPoint at);
    // Where a window's top-left corner is on the screen.
    QPoint origin(quint64 window);

private:
    _XDisplay* dpy_;
};

// One thread spinning per core, as long as it lives.
class Hog {
public:
    Hog();
    ~Hog();

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// "8 cores, <model>".
QString machine();
QString loadAverage();

}  // namespace tipwell::bench
