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
    std::lock_guard guard(mutex_);
    std::erase_if(items_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

bool VirtualTime::takeNext(double limit, bool onlyLabel, const QString& label, double& due, Item& item) {
    std::lock_guard guard(mutex_);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first.first > limit) return false;
        if (onlyLabel && it->second.label != label) continue;
        due = it->first.first;
        item = std::move(it->second);
        items_.erase(it);
        return true;
    }
    return false;
}

void VirtualTime::runItem(double due, Item& item) {
    {
        std::lock_guard guard(mutex_);
        if (due > now_) now_ = due;
        running_.push_back(item.label);
    }
    item.work();
    std::lock_guard guard(mutex_);
    running_.pop_back();
}

int VirtualTime::runUntilIdle() {
    int count = 0;
    double due = 0;
    Item item;
    while (takeNext(now(), false, {}, due, item)) {
        runItem(due, item);
        ++count;
    }
    return count;
}

void VirtualTime::advance(double seconds) {
    const double target = now() + std::max(0.0, seconds);
    double due = 0;
    Item item;
    while (takeNext(target, false, {}, due, item)) runItem(due, item);
    std::lock_guard guard(mutex_);
    if (target > now_) now_ = target;
}

void VirtualTime::runDueOf(const QString& label) {
    double due = 0;
    Item item;
    while (takeNext(now(), true, label, due, item)) runItem(due, item);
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
