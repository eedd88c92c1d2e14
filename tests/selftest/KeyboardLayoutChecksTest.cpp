// The keyboard-layout lines of the self-test on a machine without a display.

#include "selftest/Blocks.h"

#include <gtest/gtest.h>

using namespace tipwell;

TEST(KeyboardLayoutChecks, ThreeLinesPassWithTheDefaultLayout) {
    qunsetenv("XKB_DEFAULT_LAYOUT");
    qunsetenv("DISPLAY");
    QList<QByteArray> lines;
    Checker check([&](const QByteArray& line) { lines.append(line); });
    SelfTestBlocks::keyboardLayout(check);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("PASS  key layout gives a character for key 0\n"));
    EXPECT_EQ(lines[1], QByteArray("PASS  key layout gives a character for key 44\n"));
    EXPECT_EQ(lines[2], QByteArray("PASS  keys that type nothing give nil\n"));
    EXPECT_EQ(check.failures(), 0);
}
