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
// published forms are immutable, and forms that were replaced stay alive,
// chained behind the forms that replaced them, until the cache is assigned
// or destroyed (another thread may still be reading them). Replacement only
// follows an edit of the owner, so few accumulate.
//
// One pointer in size: a pack of a hundred thousand rules holds as many
// caches, most of them never built.

#include <atomic>

namespace tipwell {

template <class Forms>
class DerivedCache {
public:
    DerivedCache() = default;
    DerivedCache(const DerivedCache& other) : head_(other.shared()) {}
    DerivedCache& operator=(const DerivedCache& other) {
        // Taken before the old ones are let go: `other` may be this.
        const Link* taken = other.shared();
        release(head_.exchange(taken, std::memory_order_acq_rel));
        return *this;
    }
    ~DerivedCache() { release(head_.load(std::memory_order_acquire)); }

    friend bool operator==(const DerivedCache&, const DerivedCache&) { return true; }

    // The forms of the owner's current fields. The reference stays valid
    // while the cache is neither assigned nor destroyed.
    template <class Owner>
    const Forms& of(const Owner& owner) const {
        const auto* node = static_cast<const Node*>(head_.load(std::memory_order_acquire));
        if (node && node->forms.fits(owner)) return node->forms;
        return rebuilt(owner);
    }

    // Drops the forms, as for an owner never matched (benchmarks use it).
    void clear() { release(head_.exchange(nullptr, std::memory_order_acq_rel)); }

private:
    // The forms' type may be incomplete where owners are copied and
    // destroyed: a node knows how to delete itself.
    struct Link {
        const Link* older = nullptr;  // the forms these replaced; one reference
        mutable std::atomic<long> references{1};
        void (*destroy)(const Link*) = nullptr;
    };
    struct Node : Link {
        template <class Owner>
        explicit Node(const Owner& owner) : forms(owner) {
            this->destroy = [](const Link* link) { delete static_cast<const Node*>(link); };
        }
        const Forms forms;
    };

    // A reference to the current forms, for a copy.
    const Link* shared() const {
        const Link* link = head_.load(std::memory_order_acquire);
        if (link) link->references.fetch_add(1, std::memory_order_relaxed);
        return link;
    }

    static void release(const Link* link) {
        while (link && link->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const Link* older = link->older;
            link->destroy(link);
            link = older;
        }
    }

    template <class Owner>
    const Forms& rebuilt(const Owner& owner) const {
        // Built before publishing: it may take a few microseconds.
        Node* fresh = new Node(owner);
        const Link* now = head_.load(std::memory_order_acquire);
        for (;;) {
            if (now && static_cast<const Node*>(now)->forms.fits(owner)) {  // another thread was first
                delete fresh;
                return static_cast<const Node*>(now)->forms;
            }
            // The cache's reference to the forms replaced passes to the new
            // ones, which keep them for readers still on them.
            fresh->older = now;
            if (head_.compare_exchange_weak(now, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
                return fresh->forms;
            }
        }
    }

    // The current forms; the cache holds one reference to them.
    mutable std::atomic<const Link*> head_{nullptr};
};

}  // namespace tipwell
