#include "Machine.h"

#include <QFile>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace tipwell::bench {

using namespace std::chrono_literals;

void sleepFor(std::chrono::milliseconds how) { std::this_thread::sleep_for(how); }

Pointer::Pointer(const QByteArray& display) : dpy_(XOpenDisplay(display.constData())) {}

Pointer::~Pointer() {
    if (dpy_) XCloseDisplay(dpy_);
}

void Pointer::move(QPoint at) {
    XTestFakeMotionEvent(dpy_, -1, at.x(), at.y(), CurrentTime);
    XSync(dpy_, False);
}

QPoint Pointer::origin(quint64 window) {
    if (!dpy_) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, Window(window), DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
    return {x, y};
}

Clock::time_point Pointer::click(QPoint at) {
    move(at);
    sleepFor(60ms);
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XSync(dpy_, False);
    sleepFor(80ms);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
    return Clock::now();
}

Hog::Hog() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        threads_.emplace_back([this] {
            volatile std::uint64_t x = 0;
            while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
        });
    }
}

Hog::~Hog() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
}

QString machine() {
    QString model;
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    if (cpu.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cpu.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                model = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
        }
    }
    return QStringLiteral("%1 cores, %2").arg(std::thread::hardware_concurrency()).arg(model);
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromUtf8(file.readAll()).section(u' ', 0, 2);
}

}  // namespace tipwell::bench
