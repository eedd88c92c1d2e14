#include "platform/linux/X11EventThread.h"

#include "platform/SerialQueue.h"

#include <X11/XKBlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace tipwell {

X11EventThread::X11EventThread(QByteArray displayName) : connection_(X11Connection::open(displayName)) {
    if (!connection_) return;
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Display* dpy = connection_->display();
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(dpy, &opcode, &xkbEventBase_, &error, &major, &minor)) {
        // Held keys then send presses without the releases in between, so
        // that a held hot key can be told from a new press.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(dpy, True, &supported);
        XkbSelectEvents(dpy, XkbUseCoreKbd, XkbNewKeyboardNotifyMask, XkbNewKeyboardNotifyMask);
        XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    } else {
        xkbEventBase_ = -1;
    }
    XSelectInput(dpy, connection_->root(), PropertyChangeMask | SubstructureNotifyMask);
    XFlush(dpy);
    thread_ = std::thread([this] { loop(); });
}

X11EventThread::~X11EventThread() {
    if (thread_.joinable()) {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (wakeFd_ >= 0) close(wakeFd_);
}

int X11EventThread::addListener(Listener listener) {
    std::lock_guard guard(mutex_);
    const int id = nextListener_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void X11EventThread::removeListener(int id) {
    auto remove = [&] {
        std::lock_guard guard(mutex_);
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    };
    // On the thread itself, between two events, so that a listener that is
    // being called finishes before its owner goes.
    if (!sync([&](X11Connection&) { remove(); })) remove();
}

bool X11EventThread::sync(const std::function<void(X11Connection&)>& work) {
    if (!connection_) return false;
    if (std::this_thread::get_id() == thread_.get_id()) {
        work(*connection_);
        return true;
    }
    bool ran = false;
    std::unique_lock lock(mutex_);
    if (finished_ || stopping_) return false;
    bool done = false;
    queue_.push_back([&] {
        work(*connection_);
        ran = true;
        std::lock_guard g(mutex_);
        done = true;
        done_.notify_all();
    });
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
    done_.wait(lock, [&] { return done || finished_; });
    return ran;
}

void X11EventThread::runQueued() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard guard(mutex_);
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

void X11EventThread::loop() {
    setCurrentThreadName(QStringLiteral("Tipwell.X11"));
    Display* dpy = connection_->display();
    for (;;) {
        {
            std::lock_guard guard(mutex_);
            if (stopping_) break;
        }
        runQueued();
        while (!connection_->isLost() && XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
            std::vector<std::pair<int, Listener>> listeners;
            {
                std::lock_guard guard(mutex_);
                listeners = listeners_;
            }
            for (auto& [id, l] : listeners) {
                // Removed by an earlier listener of this event?
                bool present = false;
                {
                    std::lock_guard guard(mutex_);
                    for (const auto& entry : listeners_) present = present || entry.first == id;
                }
                if (present) l(*connection_, event);
            }
        }
        if (connection_->isLost()) break;
        pollfd fds[2] = {{connection_->fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t value = 0;
            [[maybe_unused]] ssize_t n = read(wakeFd_, &value, sizeof value);
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) XPending(dpy);
    }
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard guard(mutex_);
        finished_ = true;
        dropped.swap(queue_);
        done_.notify_all();
    }
}

}  // namespace tipwell
