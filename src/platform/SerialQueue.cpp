#include "platform/SerialQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <pthread.h>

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
    if (!std::isfinite(seconds) || seconds <= 0) return Clock::duration::zero();
    // Far enough for any real delay, small enough never to overflow.
    const double capped = std::min(seconds, 365.0 * 24 * 3600);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(capped));
}

class ThreadQueue final : public SerialQueue {
public:
    ThreadQueue(QString label, QualityOfService qos) : label_(std::move(label)) {
        worker_ = std::thread([this] { loop(); });
    }

    ~ThreadQueue() override {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) {
            if (worker_.get_id() == std::this_thread::get_id()) worker_.detach();
            else worker_.join();
        }
    }

    QString label() const override { return label_; }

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

    bool isCurrent() const override { return std::this_thread::get_id() == workerId_; }

private:
    void schedule(Clock::time_point due, std::function<void()> work) {
        {
            std::lock_guard guard(mutex_);
            if (stopping_) return;
            pending_.emplace(std::make_pair(due, sequence_++), std::move(work));
        }
        wake_.notify_one();
    }

    void loop() {
        workerId_ = std::this_thread::get_id();
        setCurrentThreadName(label_);
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (pending_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = pending_.begin();
            if (first->first.first > Clock::now()) {
                wake_.wait_until(lock, first->first.first);
                continue;
            }
            std::function<void()> work = std::move(first->second);
            pending_.erase(first);
            lock.unlock();
            work();
            lock.lock();
        }
    }

    const QString label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Ordered by due time, then by the order of queueing.
    std::map<std::pair<Clock::time_point, quint64>, std::function<void()>> pending_;
    quint64 sequence_ = 0;
    bool stopping_ = false;
    std::atomic<std::thread::id> workerId_{};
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
