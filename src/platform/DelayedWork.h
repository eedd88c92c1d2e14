#pragma once
// One cancellable piece of delayed main-thread work, on the platform's
// main-thread scheduler (so tests run it on virtual time). Scheduling anew
// cancels the item before; destroying the holder cancels it too, so work
// never runs for an owner that is gone.

#include "platform/SerialQueue.h"

#include <functional>
#include <memory>

namespace tipwell {

class DelayedWork {
public:
    explicit DelayedWork(MainThreadScheduler& main) : main_(main) {}
    DelayedWork(const DelayedWork&) = delete;
    DelayedWork& operator=(const DelayedWork&) = delete;

    // Runs `work` once, `seconds` from now, unless cancelled or replaced.
    void schedule(double seconds, std::function<void()> work);
    void cancel() { token_.reset(); }
    bool pending() const { return token_ != nullptr; }

private:
    MainThreadScheduler& main_;
    std::shared_ptr<int> token_;
};

}  // namespace tipwell
