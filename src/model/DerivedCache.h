#pragma once
// A read-only value derived from its owner's fields (texts lower-cased,
// shortcuts cut out, ...), built on first use and shared by copies.
//
// The owner's fields are public and may be edited at any time, so every read
// asks the forms whether they still fit the owner (`Forms::fits(owner)`,
// cheap: shared texts compare by pointer) and rebuilds them when they do not.
// It is never part of the owner's identity: it compares equal to every other
// cache.
//
// Reads are lock-free, since rule matching asks once per rule and element:
// published forms are immutable, and forms that were replaced stay alive until
// the cache is assigned or destroyed (another thread may still be reading
// them). Replacement only follows an edit of the owner, so few accumulate.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tipwell {

template <class Forms>
class DerivedCache {
public:
    DerivedCache() = default;
    DerivedCache(const DerivedCache& other) { adopt(other.shared()); }
    DerivedCache& operator=(const DerivedCache& other) {
        if (this != &other) adopt(other.shared());
        return *this;
    }
    ~DerivedCache() = default;

    friend bool operator==(const DerivedCache&, const DerivedCache&) { return true; }

    // The forms of the owner's current fields. The reference stays valid
    // while the cache is neither assigned nor destroyed.
    template <class Owner>
    const Forms& of(const Owner& owner) const {
        const Forms* forms = current_.load(std::memory_order_acquire);
        if (forms && forms->fits(owner)) return *forms;
        return rebuilt(owner);
    }

    // Drops the forms, as for an owner never matched (benchmarks use it).
    void clear() { adopt(nullptr); }

private:
    std::shared_ptr<const Forms> shared() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return owned_;
    }

    void adopt(std::shared_ptr<const Forms> forms) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Assignment needs the owner to itself: nobody reads the old forms now.
        retired_.clear();
        owned_ = std::move(forms);
        current_.store(owned_.get(), std::memory_order_release);
    }

    template <class Owner>
    const Forms& rebuilt(const Owner& owner) const {
        // Built outside the lock: it may take a few microseconds.
        auto fresh = std::make_shared<const Forms>(owner);
        std::lock_guard<std::mutex> lock(mutex_);
        const Forms* now = current_.load(std::memory_order_relaxed);
        if (now && now->fits(owner)) return *now;  // another thread was first
        if (owned_) retired_.push_back(std::move(owned_));
        owned_ = std::move(fresh);
        current_.store(owned_.get(), std::memory_order_release);
        return *owned_;
    }

    mutable std::mutex mutex_;  // guards owned_ and retired_
    mutable std::atomic<const Forms*> current_{nullptr};
    mutable std::shared_ptr<const Forms> owned_;
    mutable std::vector<std::shared_ptr<const Forms>> retired_;
};

}  // namespace tipwell
