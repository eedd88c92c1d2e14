#include "app/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>

#include <utility>

namespace tipwell {

AfterFirstPaint::AfterFirstPaint(std::function<void()> work, std::chrono::milliseconds latest, QObject* parent)
    : QObject(parent), work_(std::move(work)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { now(); });
    deadline_.start(latest);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        watching_ = true;
    }
}

AfterFirstPaint::~AfterFirstPaint() { stopWatching(); }

void AfterFirstPaint::waitFor(std::chrono::milliseconds latest) {
    QEventLoop loop;
    AfterFirstPaint painted([&loop] { loop.quit(); }, latest);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void AfterFirstPaint::now() {
    if (!work_) return;
    stopWatching();
    deadline_.stop();
    // Emptied first: whatever the work calls back into finds it done.
    const std::function<void()> work = std::exchange(work_, nullptr);
    work();
}

void AfterFirstPaint::stopWatching() {
    if (!watching_) return;
    watching_ = false;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        stopWatching();
        // After this paint has reached the window, and the server has it:
        // the work holds up the loop, and with it any flush of ours.
        QTimer::singleShot(0, this, [this] {
            if (done()) return;
            QGuiApplication::sync();
            now();
        });
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tipwell
