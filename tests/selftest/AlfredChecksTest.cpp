#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tipwell;

TEST(AlfredChecksTest, FourPassingLinesWithTheirNames) {
    QStringList lines;
    Checker check([&](const QByteArray& line) { lines.append(QString::fromUtf8(line)); });
    SelfTestBlocks::alfredKeys(check);
    EXPECT_EQ(check.failures(), 0);
    EXPECT_EQ(lines, (QStringList{
                         "PASS  Alfred hotkey ⌘Space\n",
                         "PASS  Alfred hotkey ⌥Space\n",
                         "PASS  Alfred hotkey with a letter\n",
                         "PASS  Alfred hotkey without a key is unreadable\n",
                     }));
}
