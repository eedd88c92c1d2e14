#include "app/DisplayLoss.h"

#include "model/Log.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tipwell {

namespace {

std::atomic<bool> serverGone{false};
std::atomic<DisplayLoss*> current{nullptr};
std::atomic<std::thread::id> mainThread{};
std::atomic<QtMessageHandler> previousHandler{nullptr};

// Open for the whole process: a thread of ours may still write to it while
// the instance goes.
int wakeFd() {
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

bool onMainThread() { return std::this_thread::get_id() == mainThread.load(); }

}  // namespace

DisplayLoss::DisplayLoss(std::function<void()> save, QObject* parent) : QObject(parent), save_(std::move(save)) {
    mainThread.store(std::this_thread::get_id());
    if (wakeFd() >= 0) {
        // A notice given before this existed is still in the counter.
        notifier_ = new QSocketNotifier(wakeFd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { end(); });
    } else {
        logLine(QStringLiteral("could not watch for the X server going away; only Qt's own warning ends the program"));
    }
    current.store(this);
    previousHandler.store(qInstallMessageHandler(&DisplayLoss::onQtMessage));
    // atexit cannot be undone: one hook per process, idle without an instance.
    static const bool hooked = std::atexit(&DisplayLoss::onExit) == 0;
    (void)hooked;
}

DisplayLoss::~DisplayLoss() {
    current.store(nullptr);
    qInstallMessageHandler(previousHandler.exchange(nullptr));
}

void DisplayLoss::noticed() {
    serverGone.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd(), &one, sizeof one);
}

void DisplayLoss::onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler previous = previousHandler.load()) previous(type, context, message);
    // Qt's xcb plugin says this on the main thread just before its exit(1).
    if (type != QtWarningMsg || !message.startsWith(QLatin1String("The X11 connection broke")) || !onMainThread()) {
        return;
    }
    serverGone.store(true);
    if (DisplayLoss* loss = current.load()) loss->end();
}

void DisplayLoss::onExit() {
    // Another exit() after the server went. The statics made after this hook
    // was registered are gone already, the program's own objects are not.
    if (!serverGone.load() || !onMainThread()) return;
    if (DisplayLoss* loss = current.load()) loss->end();
}

void DisplayLoss::end() {
    if (ending_) return;
    ending_ = true;
    logLine(QStringLiteral("the X server went away; the counters are saved and the program ends"));
    if (save_) save_();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace tipwell
