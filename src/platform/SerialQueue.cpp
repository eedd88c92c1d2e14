#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace tipwell {

void setCurrentThreadName(const QString& name) {
    // Linux allows 15 bytes plus the terminator; cut at a character boundary.
    QByteArray bytes = name.toUtf8();
    if (bytes.size() > 15) {
        qsizetype cut = 15;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        bytes.truncate(cut);
    }
    pthread_setname_np(pthread_self(), bytes.constData());
}

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration secondsToDuration(double seconds) {
    // An infinite delay is the longest one, not none.
    if (std::isnan(seconds) || seconds <= 0) return Clock::duration::zero();
    // Far enough for any real delay, small enough never to overflow.
    const double capped = std::min(seconds, 365.0 * 24 * 3600);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(capped));
}

class ThreadQueue final : public SerialQueue {
public:
    // The thread starts with the first work: a queue that is never used (the
    // permission poll once trusted, the typing test without bare letters)
    // costs neither a stack nor a malloc arena for the whole run.
    ThreadQueue(QString label, QualityOfService) : state_(std::make_shared<State>()) {
        state_->label = std::move(label);
    }

    ~ThreadQueue() override {
        std::map<Key, std::function<void()>> dropped;
        {
            std::lock_guard guard(state_->mutex);
            state_->stopping = true;
            dropped.swap(state_->pending);
        }
        state_->wake.notify_all();
        // Read after `stopping` is set under the lock: no thread starts now.
        if (!worker_.joinable()) return;
        if (worker_.get_id() == std::this_thread::get_id()) worker_.detach();
        else worker_.join();
        // `dropped` goes here, outside the lock: its work may own anything.
    }

    QString label() const override { return state_->label; }

    void async(std::function<void()> work) override { schedule(Clock::now(), std::move(work)); }

    void asyncAfter(double seconds, std::function<void()> work) override {
        schedule(Clock::now() + secondsToDuration(seconds), std::move(work));
    }

    void sync(const std::function<void()>& work) override {
        if (isCurrent()) {
            work();
            return;
        }
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        bool done = false;
        async([&] {
            work();
            std::lock_guard guard(doneMutex);
            done = true;
            doneSignal.notify_one();
        });
        std::unique_lock lock(doneMutex);
        doneSignal.wait(lock, [&] { return done; });
    }

    bool isCurrent() const override { return std::this_thread::get_id() == state_->workerId.load(); }

private:
    // Ordered by due time, then by the order of queueing.
    using Key = std::pair<Clock::time_point, quint64>;

    struct State {
        QString label;
        std::mutex mutex;
        std::condition_variable wake;
        std::map<Key, std::function<void()>> pending;
        quint64 sequence = 0;
        bool stopping = false;
        std::atomic<std::thread::id> workerId{};
    };

    void schedule(Clock::time_point due, std::function<void()> work) {
        // The worker is woken before the lock is released: once it is, the
        // work may run and drop this queue's last owner, so nothing of the
        // queue may be touched after it.
        std::lock_guard guard(state_->mutex);
        if (state_->stopping) return;
        state_->pending.emplace(Key(due, state_->sequence++), std::move(work));
        if (!worker_.joinable()) {
            // The worker holds the state too: a queue dropped by its own work
            // still has it while that work returns.
            worker_ = std::thread([state = state_] { loop(state); });
            return;
        }
        state_->wake.notify_one();
    }

    static void loop(const std::shared_ptr<State>& s) {
        s->workerId = std::this_thread::get_id();
        setCurrentThreadName(s->label);
        std::unique_lock lock(s->mutex);
        while (!s->stopping) {
            if (s->pending.empty()) {
                s->wake.wait(lock);
                continue;
            }
            auto first = s->pending.begin();
            if (first->first.first > Clock::now()) {
                s->wake.wait_until(lock, first->first.first);
                continue;
            }
            std::function<void()> work = std::move(first->second);
            s->pending.erase(first);
            lock.unlock();
            work();
            // Its captures go before the lock is taken again: their
            // destructors may queue more work.
            work = nullptr;
            lock.lock();
        }
    }

    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<SerialQueue> makeThreadQueue(const QString& label, QualityOfService qos) {
    return std::make_unique<ThreadQueue>(label, qos);
}

void QtMainThreadScheduler::async(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

void QtMainThreadScheduler::asyncAfter(double seconds, std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
    // The timer is made on the main thread, which has the event loop.
    QMetaObject::invokeMethod(
        app,
        [app, ms, work = std::move(work)] {
            QTimer::singleShot(std::chrono::milliseconds(static_cast<qint64>(std::ceil(ms))), app, work);
        },
        Qt::QueuedConnection);
}

bool QtMainThreadScheduler::isMainThread() const {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace tipwell
