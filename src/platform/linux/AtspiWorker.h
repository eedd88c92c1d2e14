#pragma once
// The one thread that talks AT-SPI. libatspi is not thread-safe, and the
// program asks for accessibility answers from several threads (the event tap,
// the engine and focus queues, the main thread), so every call is run here,
// one at a time, and the asking thread waits for the answer with a deadline.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace tipwell {

class AtspiWorker : public std::enable_shared_from_this<AtspiWorker> {
public:
    // Starts the thread and connects to the accessibility bus on it.
    static std::shared_ptr<AtspiWorker> start();
    // Stops the thread (after the work queued before) and joins it.
    ~AtspiWorker();
    AtspiWorker(const AtspiWorker&) = delete;
    AtspiWorker& operator=(const AtspiWorker&) = delete;

    // libatspi could be initialised (an accessibility bus was found).
    bool isReady() const { return ready_; }
    bool isCurrent() const { return std::this_thread::get_id() == threadId_; }

    // Queues work on the worker. Work queued after stop() runs only on a
    // worker started later, if any.
    void post(std::function<void()> work);

    // Runs the work queued so far, ends the thread and waits for it (unless
    // called on the worker itself). Calls answer nothing from then on; handles
    // may outlive it. A new worker may be started afterwards.
    void stop();

    // Runs `work` on the worker and waits at most `wait` for its result;
    // nothing when it did not finish in time (it then runs later with its
    // result thrown away, or not at all when it had not started). Runs in
    // place when called from the worker itself.
    template <class R>
    std::optional<R> call(std::function<R()> work, std::chrono::milliseconds wait);

private:
    AtspiWorker() = default;
    bool callErased(const std::shared_ptr<struct AtspiTask>& task, std::chrono::milliseconds wait);

    GMainContext* context_ = nullptr;
    GMainLoop* mainLoop_ = nullptr;
    std::thread thread_;
    std::thread::id threadId_;
    bool ready_ = false;
    std::atomic<bool> stopped_{false};
};

struct AtspiTask {
    std::function<void()> work;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};

template <class R>
std::optional<R> AtspiWorker::call(std::function<R()> work, std::chrono::milliseconds wait) {
    if (isCurrent()) return work();
    if (stopped_.load()) return std::nullopt;
    auto result = std::make_shared<std::optional<R>>();
    auto task = std::make_shared<AtspiTask>();
    task->work = [result, work = std::move(work)] { *result = work(); };
    if (!callErased(task, wait)) return std::nullopt;
    return std::move(*result);
}

}  // namespace tipwell
