// The cached set of running applications.

#include "engine/RunningApps.h"

#include "platform/fake/VirtualTime.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tipwell;

namespace {

RunningApplication app(qint32 pid, std::optional<QString> bundleId) {
    RunningApplication a;
    a.pid = pid;
    a.bundleId = std::move(bundleId);
    return a;
}

class RunningAppsTest : public ::testing::Test {
protected:
    RunningAppsTest()
        : running(clock, [this] {
              ++lists;
              return apps;
          }) {}

    fake::VirtualTime time;
    fake::FakeClock clock{time};
    QList<RunningApplication> apps = {app(1, QStringLiteral("com.example.A")), app(2, std::nullopt)};
    int lists = 0;
    RunningApps running;
};

}  // namespace

TEST_F(RunningAppsTest, AnswersFromASetAtMostThreeSecondsOld) {
    EXPECT_TRUE(running.isRunning(QStringLiteral("com.example.A")));
    EXPECT_FALSE(running.isRunning(QStringLiteral("com.example.B")));
    EXPECT_EQ(lists, 1);

    apps.append(app(3, QStringLiteral("com.example.B")));  // started after the refresh
    time.advance(3);
    EXPECT_FALSE(running.isRunning(QStringLiteral("com.example.B")));
    EXPECT_EQ(lists, 1);
    time.advance(0.5);
    EXPECT_TRUE(running.isRunning(QStringLiteral("com.example.B")));  // the first question after 3 s refreshes
    EXPECT_EQ(lists, 2);
}

TEST_F(RunningAppsTest, ApplicationsWithoutABundleIdAreLeftOut) {
    EXPECT_FALSE(running.isRunning(QString()));
}

TEST_F(RunningAppsTest, ANewSourceIsAskedAtOnce) {
    EXPECT_TRUE(running.isRunning(QStringLiteral("com.example.A")));
    running.setSource([] { return QList<RunningApplication>{app(9, QStringLiteral("com.example.C"))}; });
    EXPECT_FALSE(running.isRunning(QStringLiteral("com.example.A")));
    EXPECT_TRUE(running.isRunning(QStringLiteral("com.example.C")));
    running.setSource({});
    EXPECT_FALSE(running.isRunning(QStringLiteral("com.example.C")));
}

TEST(RunningApps, ManyThreadsMayAskAtOnce) {
    fake::VirtualTime time;
    fake::FakeClock clock{time};
    std::atomic<int> lists{0};
    RunningApps running(clock, [&] {
        ++lists;
        return QList<RunningApplication>{app(1, QStringLiteral("com.example.A"))};
    });
    std::vector<std::thread> threads;
    std::atomic<int> yes{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) yes += running.isRunning(QStringLiteral("com.example.A")) ? 1 : 0;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(yes.load(), 8000);
    EXPECT_LE(lists.load(), 8);  // one refresh, at most once per thread that raced it
}
