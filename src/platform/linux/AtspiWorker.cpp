#include "platform/linux/AtspiWorker.h"

#include "platform/SerialQueue.h"

#include <atspi/atspi.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace tipwell {

namespace {

// Guards the started/finished/abandoned flags of every task.
std::mutex& taskMutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& taskDone() {
    static std::condition_variable cv;
    return cv;
}

struct Posted {
    std::function<void()> work;
};

gboolean runPosted(gpointer data) {
    static_cast<Posted*>(data)->work();
    return G_SOURCE_REMOVE;
}

void freePosted(gpointer data) { delete static_cast<Posted*>(data); }

// libatspi keeps one connection to the accessibility bus per process, made
// once and dispatched on one context: every worker runs that context (one at
// a time), so that a backend can be started again after another one stopped.
GMainContext* sharedContext() {
    static GMainContext* const context = g_main_context_new();
    return context;
}

// Whether libatspi found an accessibility bus; asked once, on the first
// worker, with the shared context as its own.
bool connect(GMainContext* context) {
    static const bool connected = [context] {
        // 0: connected; anything else: no bus.
        const bool ok = atspi_init() == 0;
        if (ok) atspi_set_main_context(context);
        return ok;
    }();
    return connected;
}

}  // namespace

std::shared_ptr<AtspiWorker> AtspiWorker::start() {
    std::shared_ptr<AtspiWorker> worker(new AtspiWorker());
    worker->context_ = sharedContext();
    worker->mainLoop_ = g_main_loop_new(worker->context_, FALSE);
    auto initialised = std::make_shared<std::promise<bool>>();
    auto ready = initialised->get_future();
    // The thread uses no member: the worker may be destroyed by work that
    // runs on the thread itself, which then ends on its own.
    worker->thread_ = std::thread([context = worker->context_, mainLoop = worker->mainLoop_, initialised] {
        setCurrentThreadName(QStringLiteral("Tipwell.AT-SPI"));
        g_main_context_push_thread_default(context);
        initialised->set_value(connect(context));
        g_main_loop_run(mainLoop);
        g_main_context_pop_thread_default(context);
    });
    worker->threadId_ = worker->thread_.get_id();
    worker->ready_ = ready.get();
    return worker;
}

void AtspiWorker::stop() {
    if (stopped_.exchange(true)) return;
    // Queued after everything posted so far, which therefore still runs.
    post([loop = mainLoop_] { g_main_loop_quit(loop); });
    if (!thread_.joinable()) return;
    // The last handle may be dropped by work running on the worker: the
    // thread then ends on its own once that work returns.
    if (isCurrent()) thread_.detach();
    else thread_.join();
}

AtspiWorker::~AtspiWorker() {
    const bool onWorker = isCurrent();
    stop();
    if (onWorker) return;  // the thread still runs its loop; it keeps it
    g_main_loop_unref(mainLoop_);
}

void AtspiWorker::post(std::function<void()> work) {
    g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, runPosted, new Posted{std::move(work)}, freePosted);
}

bool AtspiWorker::callErased(const std::shared_ptr<AtspiTask>& task, std::chrono::milliseconds wait) {
    // g_main_context_invoke would run the work in place on a thread that
    // owns the context; queue it explicitly instead.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source, runPosted, new Posted{[task] {
            {
                std::lock_guard guard(taskMutex());
                if (task->abandoned) return;
                task->started = true;
            }
            task->work();
            {
                std::lock_guard guard(taskMutex());
                task->finished = true;
            }
            taskDone().notify_all();
        }},
        freePosted);
    g_source_attach(source, context_);
    g_source_unref(source);

    std::unique_lock lock(taskMutex());
    if (taskDone().wait_for(lock, wait, [&] { return task->finished; })) return true;
    task->abandoned = true;
    return false;
}

}  // namespace tipwell
