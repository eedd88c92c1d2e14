#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <QByteArrayList>

namespace tipwell {
namespace {

TEST(RepeatFilterChecks, PrintsTheNineLinesInOrderAllPassing) {
    QByteArrayList lines;
    Checker check([&lines](const QByteArray& line) { lines.append(line); });
    SelfTestBlocks::repeatFilter(check);

    const QByteArrayList want = {
        "PASS  worth it: a rare button waits for 2 clicks in 7 days\n",
        "PASS  worth it: everyday ⌘W shows at once\n",
        "PASS  worth it: dialog ↩ shows at once\n",
        "PASS  worth it: Neru keeps its own count per day\n",
        "PASS  worth it: worthItAfter 1 switches the filter off\n",
        "PASS  worth it: first click counts 1\n",
        "PASS  worth it: a click 6 days later is the 2nd in the window\n",
        "PASS  worth it: a click 7 days later drops the first one\n",
        "PASS  worth it: old counts are forgotten\n",
    };
    EXPECT_EQ(lines, want);
    EXPECT_EQ(check.failures(), 0);
}

}  // namespace
}  // namespace tipwell
