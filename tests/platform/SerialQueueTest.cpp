// Serial queues on threads, the Qt main-thread scheduler, virtual time, and
// the installed platform.

#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace tipwell;

namespace {

QString currentThreadName() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return QString::fromUtf8(name);
}

// The names of this process's threads, as the system lists them.
QStringList threadNames() {
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

}  // namespace

TEST(ThreadQueue, RunsWorkInOrderOnOneNamedThread) {
    auto queue = makeThreadQueue(QStringLiteral("Tipwell.engine"), QualityOfService::userInitiated);
    EXPECT_EQ(queue->label(), QStringLiteral("Tipwell.engine"));
    std::vector<int> order;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 100; ++i) {
        queue->async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
    }
    QString name;
    bool current = false;
    queue->sync([&] {
        name = currentThreadName();
        current = queue->isCurrent();
    });
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_EQ(name, QStringLiteral("Tipwell.engine"));
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(ThreadQueue, DelayedWorkWaitsAndSyncFromInsideRunsInPlace) {
    auto queue = makeThreadQueue(QStringLiteral("Tipwell.focus"), QualityOfService::utility);
    std::mutex m;
    std::condition_variable cv;
    QStringList done;
    QElapsedTimer timer;
    timer.start();
    qint64 delayedAt = -1;
    queue->asyncAfter(0.15, [&] {
        std::lock_guard g(m);
        delayedAt = timer.elapsed();
        done.append(QStringLiteral("late"));
        cv.notify_all();
    });
    queue->async([&] {
        // A sync call from the queue's own work must not deadlock.
        queue->sync([&] {
            std::lock_guard g(m);
            done.append(QStringLiteral("inner"));
        });
        std::lock_guard g(m);
        done.append(QStringLiteral("now"));
    });
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return done.size() == 3; }));
    EXPECT_EQ(done, (QStringList{"inner", "now", "late"}));
    EXPECT_GE(delayedAt, 140);
}

// An idle queue costs the program a stack and a malloc arena while it runs:
// one that is never used has no thread, and goes without waiting for one.
TEST(ThreadQueue, TheThreadStartsWithTheFirstWorkQueued) {
    const QString label = QStringLiteral("Tipwell.lazy");
    // A thread is listed as soon as it is made, named or not.
    const qsizetype threads = threadNames().size();
    {
        auto unused = makeThreadQueue(label, QualityOfService::utility);
        EXPECT_FALSE(unused->isCurrent());
        EXPECT_EQ(threadNames().size(), threads);
    }
    auto queue = makeThreadQueue(label, QualityOfService::utility);
    EXPECT_EQ(threadNames().size(), threads);
    std::promise<std::thread::id> ranOn;
    queue->asyncAfter(0.01, [&] { ranOn.set_value(std::this_thread::get_id()); });
    auto future = ranOn.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
    EXPECT_TRUE(threadNames().contains(label));
    // A sync as the first work starts it too.
    auto synced = makeThreadQueue(QStringLiteral("Tipwell.lazy.2"), QualityOfService::utility);
    bool current = false;
    synced->sync([&] { current = synced->isCurrent(); });
    EXPECT_TRUE(current);
}

TEST(ThreadQueue, DestroyingDropsPendingWork) {
    std::atomic<int> ran{0};
    {
        auto queue = makeThreadQueue(QStringLiteral("q"), QualityOfService::background);
        queue->asyncAfter(30.0, [&] { ++ran; });
        queue->asyncAfter(std::numeric_limits<double>::infinity(), [&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 0);
}

TEST(ThreadQueue, WorkWhoseCapturesQueueMoreWorkWhenTheyGo) {
    // Captures are destroyed after the work ran; a destructor that queues
    // more work on the same queue must find it unlocked.
    auto queue = makeThreadQueue(QStringLiteral("Tipwell.engine"), QualityOfService::userInitiated);
    std::mutex m;
    std::condition_variable cv;
    bool followUpRan = false;
    struct QueuesOnDestruction {
        SerialQueue* queue;
        std::function<void()> followUp;
        ~QueuesOnDestruction() {
            if (queue) queue->async(followUp);
        }
    };
    // Made in place: a temporary's destructor would queue the follow-up early.
    auto guard = std::make_shared<QueuesOnDestruction>(queue.get(), [&] {
        std::lock_guard g(m);
        followUpRan = true;
        cv.notify_all();
    });
    queue->async([guard = std::move(guard)] {});
    std::unique_lock lock(m);
    const bool ran = cv.wait_for(lock, std::chrono::seconds(5), [&] { return followUpRan; });
    lock.unlock();
    EXPECT_TRUE(ran);
    if (!ran) (void)queue.release();  // its worker is stuck; do not wait for it
}

TEST(ThreadQueue, AQueueDroppedByItsOwnWorkEndsCleanly) {
    // The queue's last owner is a work item on it: the queue goes on its own
    // worker, which must then end without touching the queue's memory.
    std::mutex m;
    std::condition_variable cv;
    bool gone = false;
    struct Signal {
        std::mutex& m;
        std::condition_variable& cv;
        bool& gone;
        ~Signal() {
            std::lock_guard g(m);
            gone = true;
            cv.notify_all();
        }
    };
    {
        std::shared_ptr<SerialQueue> queue = makeThreadQueue(QStringLiteral("q"), QualityOfService::utility);
        SerialQueue* raw = queue.get();
        auto signal = std::make_shared<Signal>(m, cv, gone);
        raw->async([queue = std::move(queue), signal = std::move(signal)]() mutable {
            // Still queued behind this work, and the last owner of the
            // signal: the signal comes once the queue's destruction is done.
            queue->asyncAfter(0.01, [signal = std::move(signal)] { ADD_FAILURE() << "work of a dropped queue ran"; });
        });
    }
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return gone; }));
    lock.unlock();
    // Give the detached worker time to misbehave if it were going to.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(ThreadQueue, WorkTakenAtOnceMayDropTheQueueItWasQueuedOn) {
    // The worker is busy, so it takes the next work the moment the lock is
    // free, and that work drops the queue's last owner: queueing must not
    // touch the queue any more once the work is in (ThreadSanitizer and
    // AddressSanitizer builds see it when it does).
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::shared_ptr<SerialQueue> queue = makeThreadQueue(QStringLiteral("q"), QualityOfService::utility);
        SerialQueue* raw = queue.get();
        auto gone = std::make_shared<std::promise<void>>();
        std::future<void> goneFuture = gone->get_future();
        raw->async([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
        raw->async([queue = std::move(queue), gone]() mutable {
            queue.reset();
            gone->set_value();
        });
        ASSERT_EQ(goneFuture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }
}

TEST(ThreadName, LongNamesAreCutToTheSystemLimit) {
    struct Case {
        QString name;
        QString want;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Tipwell.typing"), QStringLiteral("Tipwell.typing")},
        {QStringLiteral("Tipwell.EventTap"), QStringLiteral("Tipwell.EventTa")},
        // A two-byte character is not split.
        {QStringLiteral("Tipwell.ÉÉÉÉ"), QStringLiteral("Tipwell.ÉÉÉ")},
        {QStringLiteral("abcdefghijklmné"), QStringLiteral("abcdefghijklmn")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString got;
        std::thread([&] {
            setCurrentThreadName(c.name);
            got = currentThreadName();
        }).join();
        EXPECT_EQ(got, c.want);
        EXPECT_LE(got.toUtf8().size(), 15);
    }
}

TEST(QtMainThread, RunsWorkOnTheMainThreadInOrder) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    QtMainThreadScheduler main;
    EXPECT_TRUE(main.isMainThread());
    QStringList order;
    bool workerSawMain = true;
    std::thread worker([&] {
        workerSawMain = main.isMainThread();
        main.asyncAfter(0.05, [&] {
            order.append(QStringLiteral("later"));
            QCoreApplication::quit();
        });
        main.async([&] { order.append(main.isMainThread() ? QStringLiteral("first") : QStringLiteral("wrong")); });
    });
    worker.join();
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
    app.exec();
    EXPECT_FALSE(workerSawMain);
    EXPECT_EQ(order, (QStringList{"first", "later"}));
}

TEST(VirtualTime, RunsItemsByDueTimeThenByOrder) {
    fake::FakePlatform os;
    fake::FakeQueueFactory& queues = os.queues;
    auto a = queues.makeQueue(QStringLiteral("a"), QualityOfService::utility);
    auto b = queues.makeQueue(QStringLiteral("b"), QualityOfService::utility);
    QStringList order;
    a->asyncAfter(0.3, [&] { order.append(QStringLiteral("a0.3@") + QString::number(os.time.now() - fake::VirtualTime::start)); });
    b->async([&] {
        order.append(QStringLiteral("b0 on ") + os.time.currentLabel());
        b->asyncAfter(0.1, [&] { order.append(QStringLiteral("b0.1")); });
    });
    a->async([&] { order.append(QStringLiteral("a0")); });
    os.main.async([&] { order.append(QStringLiteral("main on ") + os.time.currentLabel()); });
    EXPECT_EQ(os.time.runUntilIdle(), 3);
    os.time.advance(0.2);
    EXPECT_EQ(order, (QStringList{"b0 on b", "a0", "main on main", "b0.1"}));
    os.time.advance(0.1);
    EXPECT_EQ(order.last(), QStringLiteral("a0.3@0.3"));

    // sync first runs what is due on that queue, then the work, in place.
    order.clear();
    a->async([&] { order.append(QStringLiteral("queued")); });
    b->async([&] { order.append(QStringLiteral("other queue")); });
    a->sync([&] { order.append(QStringLiteral("sync on ") + os.time.currentLabel()); });
    EXPECT_EQ(order, (QStringList{"queued", "sync on a"}));

    // A destroyed queue's work never runs.
    a->asyncAfter(1.0, [&] { order.append(QStringLiteral("dropped")); });
    a.reset();
    os.time.advance(2.0);
    EXPECT_FALSE(order.contains(QStringLiteral("dropped")));
}

TEST(VirtualTime, DroppedWorkMayOwnQueuesOfItsOwn) {
    fake::FakePlatform os;
    QStringList ran;
    // Queue a's pending work owns queue b, whose own work is pending too.
    auto a = os.queues.makeQueue(QStringLiteral("a"), QualityOfService::utility);
    std::shared_ptr<SerialQueue> b = os.queues.makeQueue(QStringLiteral("b"), QualityOfService::utility);
    for (int i = 0; i < 3; ++i) b->asyncAfter(1.0 + i, [&ran, i] { ran.append(QStringLiteral("b%1").arg(i)); });
    a->asyncAfter(0.5, [&ran, b] { ran.append(QStringLiteral("a")); });
    auto c = os.queues.makeQueue(QStringLiteral("c"), QualityOfService::utility);
    c->asyncAfter(2.0, [&ran] { ran.append(QStringLiteral("c")); });
    b.reset();

    a.reset();  // drops a's work, and with it b and b's work
    EXPECT_EQ(os.time.pending(), 1);
    os.time.advance(5.0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("c")});

    // Work that has run lets its captures go before the next item: one that
    // owned a queue cancels that queue's work in time.
    std::shared_ptr<SerialQueue> d = os.queues.makeQueue(QStringLiteral("d"), QualityOfService::utility);
    d->asyncAfter(0.1, [&ran] { ran.append(QStringLiteral("d")); });
    c->async([d] {});
    d.reset();
    os.time.advance(1.0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("c")});
}

TEST(PlatformInstall, MissingServicesAreInert) {
    fake::FakePlatform os;
    Platform partial;
    partial.accessibility = &os.ax;
    {
        ScopedPlatform use(partial);
        const Platform& p = Platform::current();
        EXPECT_EQ(p.accessibility, &os.ax);
        ASSERT_NE(p.windowServer, nullptr);
        EXPECT_EQ(p.windowServer->onScreenWindows(), std::nullopt);
        EXPECT_EQ(p.hotKeys->registerHotKey(1, 0, 0), HotKeyResult::failed);
        EXPECT_FALSE(p.eventTapSource->create(0x416, {}));
        EXPECT_TRUE(p.workspace->runningApplications().isEmpty());
        EXPECT_FALSE(p.homeFolder.isEmpty());
    }
    EXPECT_EQ(Platform::current().accessibility, Platform::inert().accessibility);
    AXValue out(QStringLiteral("left over"));
    EXPECT_EQ(Platform::inert().accessibility->copyAttributeValue({}, QStringLiteral("AXRole"), out),
              AXError::apiDisabled);
    EXPECT_TRUE(out.isEmpty());
}
