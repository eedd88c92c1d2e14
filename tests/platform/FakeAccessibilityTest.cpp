// The in-memory accessibility tree as several threads use it at once.

#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tipwell;

TEST(FakeAccessibility, ThreadsAskingForOneApplicationAtOnceGetOneElement) {
    fake::FakePlatform os;
    constexpr int threads = 8;
    std::vector<AXElement> got(threads);
    std::vector<std::thread> workers;
    std::atomic<int> ready{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            while (ready.load() < threads) std::this_thread::yield();
            got[static_cast<size_t>(t)] = os.ax.application(42);
        });
    }
    for (std::thread& w : workers) w.join();
    for (const AXElement& e : got) EXPECT_EQ(e, got.front());
    EXPECT_EQ(os.ax.count(QStringLiteral("application")), threads);

    // The builders reach the same element.
    os.ax.applicationNode(42).title(QStringLiteral("Late"));
    AXValue title;
    ASSERT_EQ(os.ax.copyAttributeValue(got.front(), QStringLiteral("AXTitle"), title), AXError::success);
    EXPECT_EQ(*title.string(), QStringLiteral("Late"));
}
