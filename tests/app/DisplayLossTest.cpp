// The X server gone: the counters are saved once, on the main thread, and
// the process ends with status 0, whichever way the news comes; any other
// end of the process is left alone. Each case runs in a child process.

#include "app/DisplayLoss.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace tipwell {
namespace {

struct Case {
    const char* name;
    std::function<void()> act;  // on the main thread, with the watch in place
    int status;
    int saves;
};

void pumpEvents() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int countSaves(const std::string& output) {
    int n = 0;
    for (std::size_t at = output.find("saved\n"); at != std::string::npos; at = output.find("saved\n", at + 1)) ++n;
    return n;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DisplayLossDeathTest : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayLossDeathTest, SavesOnceAndEndsWithStatusZeroOnlyWhenTheServerIsGone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    EXPECT_EXIT(
        {
            const std::thread::id mainThread = std::this_thread::get_id();
            DisplayLoss loss([mainThread] {
                std::fputs(std::this_thread::get_id() == mainThread ? "saved\n" : "saved off the main thread\n",
                           stderr);
            });
            c.act();
            std::exit(9);
        },
        ::testing::ExitedWithCode(c.status), ::testing::ResultOf(countSaves, c.saves));
}

const Case cases[] = {
    // Qt's xcb plugin warns so on the main thread, then calls exit(1).
    {"QtsWarning",
     [] {
         qWarning("The X11 connection broke (error 1). Did the X11 server die?");
         std::exit(1);
     },
     0, 1},
    // Several of our X threads find the server gone at once.
    {"NoticedByTwoThreads",
     [] {
         std::thread a(&DisplayLoss::noticed), b(&DisplayLoss::noticed);
         a.join();
         b.join();
         pumpEvents();
     },
     0, 1},
    // Qt's exit(1) comes before the main thread ran the notice.
    {"ExitBeforeTheNoticeRan",
     [] {
         std::thread(&DisplayLoss::noticed).join();
         std::exit(1);
     },
     0, 1},
    {"OtherWarningThenExit",
     [] {
         qWarning("The X11 extension is missing");
         std::exit(3);
     },
     3, 0},
    {"ExitWithServerStillThere", [] { std::exit(3); }, 3, 0},
};

INSTANTIATE_TEST_SUITE_P(Ways, DisplayLossDeathTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tipwell
