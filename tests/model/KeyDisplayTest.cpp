#include "model/KeyDisplay.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A keys text as stored, the caps drawn for it and the same keys inline.
TEST(KeyDisplay, CapsAndInlineText) {
    struct Row {
        const char* keys;
        QStringList caps;
        const char* inlineText;
    };
    const Row rows[] = {
        {"⌃ S", {"Ctrl", "S"}, "Ctrl+S"},
        {"⌃⇧T", {"Ctrl", "Shift", "T"}, "Ctrl+Shift+T"},
        {"⌥ ←", {"Alt", "←"}, "Alt+←"},
        {"⌘ Space", {"Super", "Space"}, "Super+Space"},
        // Modifiers in any written order come out in the Linux order.
        {"⇧ ⌘ E", {"Shift", "Super", "E"}, "Shift+Super+E"},
        {"⌘⌥⌃K", {"Ctrl", "Alt", "Super", "K"}, "Ctrl+Alt+Super+K"},
        // The spelling the panel and the walkthrough get for the mode key.
        {"⌃ + ⌥ + ⌘ + K", {"Ctrl", "Alt", "Super", "K"}, "Ctrl+Alt+Super+K"},
        {"⌃⌥⌘ + K", {"Ctrl", "Alt", "Super", "K"}, "Ctrl+Alt+Super+K"},
        {"⌃ ↩", {"Ctrl", "Enter"}, "Ctrl+Enter"},
        {"⌃ ⌤", {"Ctrl", "Enter"}, "Ctrl+Enter"},  // the keypad's Enter
        {"⌃ 5", {"Ctrl", "5"}, "Ctrl+5"},          // a keypad digit types its digit
        {"⌘ Esc", {"Super", "Esc"}, "Super+Esc"},
        {"⌃ ⇥", {"Ctrl", "Tab"}, "Ctrl+Tab"},
        {"⇧ ⇥", {"Shift", "Tab"}, "Shift+Tab"},
        {"⌥ ⌫", {"Alt", "Backspace"}, "Alt+Backspace"},
        {"⌃ ⌦", {"Ctrl", "Delete"}, "Ctrl+Delete"},
        {"⌃ ↑", {"Ctrl", "↑"}, "Ctrl+↑"},
        {"⌃ ↓", {"Ctrl", "↓"}, "Ctrl+↓"},
        {"⌥ →", {"Alt", "→"}, "Alt+→"},
        {"⌃ PgDn", {"Ctrl", "PgDn"}, "Ctrl+PgDn"},
        {"⌃ Home", {"Ctrl", "Home"}, "Ctrl+Home"},
        {"⇧ F10", {"Shift", "F10"}, "Shift+F10"},
        {"F5", {"F5"}, "F5"},
        {"fn ⌃ F1", {"Ctrl", "Fn", "F1"}, "Ctrl+Fn+F1"},
        {"?", {"?"}, "?"},
        {"⌘ ?", {"Super", "?"}, "Super+?"},
        {"⌥ H/J/K/L", {"Alt", "H/J/K/L"}, "Alt+H/J/K/L"},
        // The plus key itself stays a cap.
        {"⌃ +", {"Ctrl", "+"}, "Ctrl++"},
        // Names already in Linux form pass through.
        {"Ctrl Shift T", {"Ctrl", "Shift", "T"}, "Ctrl+Shift+T"},
        {"", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        EXPECT_EQ(KeyDisplay::caps(u(row.keys)), row.caps);
        EXPECT_EQ(KeyDisplay::inlineText(u(row.keys)), u(row.inlineText));
    }
}

TEST(KeyDisplay, ShortcutInline) {
    EXPECT_EQ(KeyDisplay::inlineText(Shortcut{Modifiers::control() | Modifiers::shift(), QStringLiteral("T")}),
              QStringLiteral("Ctrl+Shift+T"));
    EXPECT_EQ(KeyDisplay::inlineText(Shortcut{Modifiers::command() | Modifiers::option(), u("↩")}),
              QStringLiteral("Alt+Super+Enter"));
    EXPECT_EQ(KeyDisplay::inlineText(Shortcut{Modifiers::control(), QStringLiteral("Space")}),
              QStringLiteral("Ctrl+Space"));
}

TEST(KeyDisplay, CapNames) {
    EXPECT_EQ(KeyDisplay::capName(u("⌃")), QStringLiteral("Ctrl"));
    EXPECT_EQ(KeyDisplay::capName(u("⌥")), QStringLiteral("Alt"));
    EXPECT_EQ(KeyDisplay::capName(u("⇧")), QStringLiteral("Shift"));
    EXPECT_EQ(KeyDisplay::capName(u("⌘")), QStringLiteral("Super"));
    EXPECT_EQ(KeyDisplay::capName(u("⎋")), QStringLiteral("Esc"));
    EXPECT_EQ(KeyDisplay::capName(u("←")), u("←"));
    EXPECT_EQ(KeyDisplay::capName(QStringLiteral("Ctrl")), QStringLiteral("Ctrl"));
    EXPECT_TRUE(KeyDisplay::isModifier(u("⌘")));
    EXPECT_TRUE(KeyDisplay::isModifier(QStringLiteral("Super")));
    EXPECT_FALSE(KeyDisplay::isModifier(QStringLiteral("S")));
}

// Hint texts of packs and the program's own sentences, as they are drawn.
TEST(KeyDisplay, Prose) {
    struct Row {
        const char* text;
        const char* shown;
    };
    const Row rows[] = {
        {"Close tab. ⌃⇧T reopens it", "Close tab. Ctrl+Shift+T reopens it"},
        {"Press ⌘ [ next time · save 1.6 s", "Press Super+[ next time · save 1.6 s"},
        {"The bubble by your pointer shows the key. Hold ⌘ and tap [.",
         "The bubble by your pointer shows the key. Hold Super and tap [."},
        {"Press ⌘ [   2/5", "Press Super+[   2/5"},
        {"Off. Press ⌃ + ⌥ + ⌘ + K 3 times to turn on", "Off. Press Ctrl+Alt+Super+K 3 times to turn on"},
        {"Click “Archive” in Mail → ⌘W\n\nHeads up: ⌘W is “Close”.",
         "Click “Archive” in Mail → Super+W\n\nHeads up: Super+W is “Close”."},
        {"Bold (⌘B)", "Bold (Super+B)"},
        {"Find next (⌘G), previous (⇧⌘G)", "Find next (Super+G), previous (Shift+Super+G)"},
        {"From another window: ⌘Tab first", "From another window: Super+Tab first"},
        {"From another window: ⌥H/J/K/L first", "From another window: Alt+H/J/K/L first"},
        {"Neru ⇧⌘Space clicks it", "Neru Shift+Super+Space clicks it"},
        {"Send with ⌘↩, a new line with ⇧↩", "Send with Super+Enter, a new line with Shift+Enter"},
        {"Press ↩ to open, ⌫ to delete", "Press Enter to open, Backspace to delete"},
        {"Word left: ⌥ ←", "Word left: Alt+←"},
        {"⌃⌥⌘ alone", "Ctrl+Alt+Super alone"},
        {"Save ⌘s.", "Save Super+S."},
        {"Zoom ⌃ F5", "Zoom Ctrl+F5"},
        // Texts of the built-in packs.
        {"Normal text. ⌃⌥1–6 for headings 1–6", "Normal text. Ctrl+Alt+1–6 for headings 1–6"},
        {"Search Everywhere: press ⇧ twice. ⌃⇧A finds actions",
         "Search Everywhere: press Shift twice. Ctrl+Shift+A finds actions"},
        {"All unreads. ⌥⇧↓ / ↑ jumps to the next one", "All unreads. Alt+Shift+↓ / ↑ jumps to the next one"},
        {"File menu. ⌥/ finds any command", "File menu. Alt+/ finds any command"},
        {"Nothing to change → here", "Nothing to change → here"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(KeyDisplay::prose(u(row.text)), u(row.shown));
    }
}

// A combining mark on a space or a letter stays on its character.
TEST(KeyDisplay, ProseKeepsCharactersWhole) {
    const QString text = u("Caf\x65\xCC\x81 \xE2\x8C\x98 \x61\xCC\x81");  // "Café ⌘ á", both decomposed
    EXPECT_EQ(KeyDisplay::prose(text), u("Caf\x65\xCC\x81 Super+\x41\xCC\x81"));
}

}  // namespace
}  // namespace tipwell
