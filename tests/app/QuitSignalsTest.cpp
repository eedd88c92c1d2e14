// SIGTERM, SIGINT and SIGHUP reach the main thread's quit work.

#include "app/QuitSignals.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace tipwell {
namespace {

TEST(QuitSignals, EachQuitSignalRunsTheQuitWorkOnTheEventLoop) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        int received = 0;
        {
            QuitSignals quit([&](int s) { received = s; });
            ASSERT_TRUE(quit.isInstalled());
            ASSERT_EQ(::raise(signal), 0);
            EXPECT_EQ(received, 0) << "not inside the signal handler";
            EXPECT_TRUE(QTest::qWaitFor([&] { return received != 0; }, 2000));
            EXPECT_EQ(received, signal);
        }
        // Gone: the default action is back.
        struct sigaction current {};
        ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL);
    }
}

}  // namespace
}  // namespace tipwell
