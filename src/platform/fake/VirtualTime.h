#pragma once
// Virtual time for tests: one clock and one schedule shared by every fake
// queue and the fake main thread. Work runs on the test's thread when time is
// advanced, in order of due time and then of queueing.

#include "platform/Clock.h"
#include "platform/SerialQueue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tipwell::fake {

class VirtualTime {
public:
    // Uptime starts here so that event timestamps are never 0.
    static constexpr double start = 1000.0;

    double now() const;
    void schedule(const QString& label, double due, std::function<void()> work, const void* owner = nullptr);
    // Drops the pending work of one owner (a queue that is destroyed).
    void cancel(const void* owner);

    // Runs every item due now, including items that become due now while
    // running; returns how many ran.
    int runUntilIdle();
    // Moves time forward by `seconds`, running items at their due times.
    void advance(double seconds);
    // Runs only the due items of one label (a serial queue's sync).
    void runDueOf(const QString& label);

    // The label of the queue whose work is running ("" outside work).
    QString currentLabel() const;
    int pending() const;
    int pendingOf(const QString& label) const;
    // Runs work in place as if it were the named queue's.
    void runAs(const QString& label, const std::function<void()>& work);
    // Waiting without work (a request that timed out).
    void elapse(double seconds);

private:
    struct Item {
        QString label;
        std::function<void()> work;
        const void* owner = nullptr;
    };
    struct Due {
        double due = 0;
        Item item;
    };
    // The first item due by `limit` (of one label), taken off the schedule.
    // Work is run and destroyed only outside the lock: it may schedule,
    // cancel or own queues.
    std::optional<Due> takeNext(double limit, const QString* onlyLabel);
    void runItem(Due& next);

    mutable std::mutex mutex_;
    double now_ = start;
    quint64 sequence_ = 0;
    std::map<std::pair<double, quint64>, Item> items_;
    std::vector<QString> running_;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(VirtualTime& time) : time_(time) {}
    QDateTime now() override;
    double uptime() override { return time_.now(); }
    // The wall time at uptime VirtualTime::start.
    QDateTime wallStart = QDateTime(QDate(2026, 3, 2), QTime(9, 0));

private:
    VirtualTime& time_;
};

class FakeSerialQueue final : public SerialQueue {
public:
    FakeSerialQueue(VirtualTime& time, QString label, QualityOfService qos)
        : time_(time), label_(std::move(label)), qos_(qos) {}
    ~FakeSerialQueue() override { time_.cancel(this); }
    QString label() const override { return label_; }
    QualityOfService qos() const { return qos_; }
    void async(std::function<void()> work) override;
    void asyncAfter(double seconds, std::function<void()> work) override;
    // Runs the queue's work already due, then this work, in place.
    void sync(const std::function<void()>& work) override;
    bool isCurrent() const override;

private:
    VirtualTime& time_;
    QString label_;
    QualityOfService qos_;
};

class FakeMainThread final : public MainThreadScheduler {
public:
    static inline const QString label = QStringLiteral("main");
    explicit FakeMainThread(VirtualTime& time) : time_(time) {}
    void async(std::function<void()> work) override;
    void asyncAfter(double seconds, std::function<void()> work) override;
    // The test's own thread counts as the main thread outside queue work.
    bool isMainThread() const override;

private:
    VirtualTime& time_;
};

class FakeQueueFactory final : public QueueFactory {
public:
    explicit FakeQueueFactory(VirtualTime& time) : time_(time) {}
    std::unique_ptr<SerialQueue> makeQueue(const QString& label, QualityOfService qos) override;
    // Labels and qualities of service of the queues made, in order.
    QStringList labels;
    std::vector<QualityOfService> qualities;

private:
    VirtualTime& time_;
};

}  // namespace tipwell::fake
