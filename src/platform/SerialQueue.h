#pragma once
// Serial queues (one worker each, work runs in the order queued) and the
// main-thread scheduler. Both have virtual-time fakes for tests.

#include <QString>

#include <functional>
#include <memory>

namespace tipwell {

enum class QualityOfService { userInteractive, userInitiated, utility, background };

class SerialQueue {
public:
    virtual ~SerialQueue() = default;
    virtual QString label() const = 0;
    virtual void async(std::function<void()> work) = 0;
    // Runs the work no earlier than `seconds` from now (monotonic).
    virtual void asyncAfter(double seconds, std::function<void()> work) = 0;
    // Runs the work on the queue and waits for it. Calling it from the
    // queue's own work runs it in place instead of deadlocking.
    virtual void sync(const std::function<void()>& work) = 0;
    // True on the queue's own worker.
    virtual bool isCurrent() const = 0;
};

class MainThreadScheduler {
public:
    virtual ~MainThreadScheduler() = default;
    virtual void async(std::function<void()> work) = 0;
    virtual void asyncAfter(double seconds, std::function<void()> work) = 0;
    virtual bool isMainThread() const = 0;
};

class QueueFactory {
public:
    virtual ~QueueFactory() = default;
    virtual std::unique_ptr<SerialQueue> makeQueue(const QString& label, QualityOfService qos) = 0;
};

// A serial queue on a thread of its own, named after the label (the name the
// operating system gets is cut to its limit; the label stays whole).
std::unique_ptr<SerialQueue> makeThreadQueue(const QString& label, QualityOfService qos);

// Real queues.
class ThreadQueueFactory final : public QueueFactory {
public:
    std::unique_ptr<SerialQueue> makeQueue(const QString& label, QualityOfService qos) override {
        return makeThreadQueue(label, qos);
    }
};

// The Qt main thread (the thread of QCoreApplication::instance()).
class QtMainThreadScheduler final : public MainThreadScheduler {
public:
    void async(std::function<void()> work) override;
    void asyncAfter(double seconds, std::function<void()> work) override;
    bool isMainThread() const override;
};

// Gives a thread its name: the whole name where the system allows, else cut
// to the system's limit (15 bytes on Linux) at a character boundary.
void setCurrentThreadName(const QString& name);

}  // namespace tipwell
