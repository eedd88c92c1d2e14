#include "selftest/Blocks.h"

#include <gtest/gtest.h>

#include <functional>

namespace tipwell {
namespace {

// Runs one block with a capturing checker; answers its output lines.
QStringList runBlock(const std::function<void(Checker&)>& block, int* failures) {
    QStringList lines;
    Checker check([&](const QByteArray& line) { lines.append(QString::fromUtf8(line)); });
    block(check);
    *failures = check.failures();
    return lines;
}

QStringList passLines(const QStringList& names) {
    QStringList out;
    for (const QString& name : names) out.append(QStringLiteral("PASS  ") + name + QLatin1Char('\n'));
    return out;
}

TEST(ShortcutChecks, ShortcutTextTableBlock) {
    const QStringList inputs = {
        QStringLiteral("Explorer (⇧⌘E)"),
        QStringLiteral("Search (Ctrl+Shift+F)"),
        QStringLiteral("Bold ⌘B"),
        QStringLiteral("Toggle Sidebar (⌘\\)"),
        QStringLiteral("Command Palette (Cmd+Shift+P)"),
        QStringLiteral("Quick Open (Command-P)"),
        QStringLiteral("Run (Option-Command-Esc)"),
        QStringLiteral("Close Editor (⌘W)"),
        QStringLiteral("Zoom In ⌘+"),
        QStringLiteral("Zoom Out ⌘-"),
        QStringLiteral("Split Editor Right (⌘ \\)"),
        QStringLiteral("Jump to… ⌘ + K"),
        QStringLiteral("New line ctrl+enter"),
        QStringLiteral("Back alt+left"),
        QStringLiteral("Help (Cmd+F1)"),
        QStringLiteral("Mentions ⇧⌘M"),
        QStringLiteral("Show Terminal [⌃`]"),
        QStringLiteral("Undo ⌘z"),
        QStringLiteral("Shift-click to select"),
        QStringLiteral("Alt text"),
        QStringLiteral("Control Center"),
        QStringLiteral("⌘Bold"),
        QStringLiteral("Explorer"),
        QStringLiteral("Search (⇧F)"),
        QString(),
    };
    QStringList names;
    for (const QString& input : inputs) names.append(QStringLiteral("find “") + input + QStringLiteral("”"));
    ASSERT_EQ(names.size(), 25);
    EXPECT_EQ(names.last(), QStringLiteral("find “”"));

    int failures = -1;
    EXPECT_EQ(runBlock(SelfTestBlocks::shortcutTextTable, &failures), passLines(names));
    EXPECT_EQ(failures, 0);
}

TEST(ShortcutChecks, RuleLabelTooltipBlock) {
    int failures = -1;
    EXPECT_EQ(runBlock(SelfTestBlocks::ruleLabelTooltip, &failures),
              passLines({
                  QStringLiteral("rule label matches tooltip without its shortcut"),
                  QStringLiteral("rule labelContains matches tooltip"),
                  QStringLiteral("rule label needs the whole label"),
                  QStringLiteral("rule label ignores other actions"),
              }));
    EXPECT_EQ(failures, 0);
}

TEST(ShortcutChecks, BareLettersBlock) {
    int failures = -1;
    EXPECT_EQ(runBlock(SelfTestBlocks::bareLetters, &failures),
              passLines({
                  QStringLiteral("bare letter V parses"),
                  QStringLiteral("bare letter is case-insensitive"),
                  QStringLiteral("⇧ H is not a bare letter"),
                  QStringLiteral("g i is not a bare letter"),
                  QStringLiteral("⌘ V is not a bare letter"),
                  QStringLiteral("digits are not bare letters"),
              }));
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tipwell
