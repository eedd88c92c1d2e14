#include "platform/fake/VirtualTime.h"

#include <cmath>

namespace tipwell::fake {

double VirtualTime::now() const {
    std::lock_guard guard(mutex_);
    return now_;
}

void VirtualTime::schedule(const QString& label, double due, std::function<void()> work, const void* owner) {
    std::lock_guard guard(mutex_);
    if (!std::isfinite(due) || due < now_) due = now_;
    items_.emplace(std::make_pair(due, sequence_++), Item{label, std::move(work), owner});
}

void VirtualTime::cancel(const void* owner) {
    std::vector<Item> dropped;
    {
        std::lock_guard guard(mutex_);
        for (auto it = items_.begin(); it != items_.end();) {
            if (it->second.owner == owner) {
                dropped.push_back(std::move(it->second));
                it = items_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Dropped work may own other queues, which cancel theirs in turn.
}

std::optional<VirtualTime::Due> VirtualTime::takeNext(double limit, const QString* onlyLabel) {
    std::lock_guard guard(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first.first > limit) return std::nullopt;
        if (onlyLabel && it->second.label != *onlyLabel) continue;
        Due next{it->first.first, std::move(it->second)};
        items_.erase(it);
        return next;
    }
    return std::nullopt;
}

void VirtualTime::runItem(Due& next) {
    {
        std::lock_guard guard(mutex_);
        if (next.due > now_) now_ = next.due;
        running_.push_back(next.item.label);
    }
    next.item.work();
    std::lock_guard guard(mutex_);
    running_.pop_back();
}

int VirtualTime::runUntilIdle() {
    int count = 0;
    while (std::optional<Due> next = takeNext(now(), nullptr)) {
        runItem(*next);
        ++count;
    }
    return count;
}

void VirtualTime::advance(double seconds) {
    const double target = now() + std::max(0.0, seconds);
    while (std::optional<Due> next = takeNext(target, nullptr)) runItem(*next);
    std::lock_guard guard(mutex_);
    if (target > now_) now_ = target;
}

void VirtualTime::runDueOf(const QString& label) {
    while (std::optional<Due> next = takeNext(now(), &label)) runItem(*next);
}

void VirtualTime::runAs(const QString& label, const std::function<void()>& work) {
    {
        std::lock_guard guard(mutex_);
        running_.push_back(label);
    }
    work();
    std::lock_guard guard(mutex_);
    running_.pop_back();
}

QString VirtualTime::currentLabel() const {
    std::lock_guard guard(mutex_);
    return running_.empty() ? QString() : running_.back();
}

int VirtualTime::pending() const {
    std::lock_guard guard(mutex_);
    return static_cast<int>(items_.size());
}

int VirtualTime::pendingOf(const QString& label) const {
    std::lock_guard guard(mutex_);
    int n = 0;
    for (const auto& [key, item] : items_) n += item.label == label ? 1 : 0;
    return n;
}

void VirtualTime::elapse(double seconds) {
    std::lock_guard guard(mutex_);
    if (std::isfinite(seconds) && seconds > 0) now_ += seconds;
}

QDateTime FakeClock::now() {
    return wallStart.addMSecs(static_cast<qint64>(std::llround((time_.now() - VirtualTime::start) * 1000.0)));
}

void FakeSerialQueue::async(std::function<void()> work) {
    time_.schedule(label_, time_.now(), std::move(work), this);
}

void FakeSerialQueue::asyncAfter(double seconds, std::function<void()> work) {
    time_.schedule(label_, time_.now() + (std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0), std::move(work),
                   this);
}

void FakeSerialQueue::sync(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    time_.runDueOf(label_);
    time_.runAs(label_, work);
}

bool FakeSerialQueue::isCurrent() const {
    return time_.currentLabel() == label_;
}

void FakeMainThread::async(std::function<void()> work) {
    time_.schedule(label, time_.now(), std::move(work));
}

void FakeMainThread::asyncAfter(double seconds, std::function<void()> work) {
    time_.schedule(label, time_.now() + (std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0), std::move(work));
}

bool FakeMainThread::isMainThread() const {
    const QString current = time_.currentLabel();
    return current.isEmpty() || current == label;
}

std::unique_ptr<SerialQueue> FakeQueueFactory::makeQueue(const QString& label, QualityOfService qos) {
    labels.append(label);
    qualities.push_back(qos);
    return std::make_unique<FakeSerialQueue>(time_, label, qos);
}

}  // namespace tipwell::fake
