#pragma once
// A thread with an X connection of its own that hears events sent to the
// root window (grabbed hot keys, property changes, keyboard notices) and runs
// work that must use that connection (grabs). Listeners are called on this
// thread; they move their results to the main thread themselves.

#include "platform/linux/X11Connection.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef union _XEvent XEvent;

namespace tipwell {

class X11EventThread {
public:
    explicit X11EventThread(QByteArray displayName = {});
    ~X11EventThread();
    X11EventThread(const X11EventThread&) = delete;
    X11EventThread& operator=(const X11EventThread&) = delete;

    bool isConnected() const { return connection_ != nullptr; }
    int xkbEventBase() const { return xkbEventBase_; }

    // Runs `work` on the thread and waits for it; false when the thread is not
    // running (no connection, or it was lost).
    bool sync(const std::function<void(X11Connection&)>& work);

    using Listener = std::function<void(X11Connection&, XEvent&)>;
    // Returns an id for removeListener.
    int addListener(Listener listener);
    // Once it returns, the listener is not called any more.
    void removeListener(int id);

private:
    void loop();
    void runQueued();

    std::unique_ptr<X11Connection> connection_;
    int wakeFd_ = -1;
    int xkbEventBase_ = -1;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace tipwell
