#include "model/ShortcutText.h"

#include <gtest/gtest.h>

#include <vector>

namespace tipwell {
namespace {

// "<glyphs><key> / <label>" or "nil": modifiers and key in one readable text.
std::string describe(const std::optional<ShortcutText::Match>& match) {
    if (!match) return "nil";
    return (match->shortcut.modifiers.symbols() + match->shortcut.key + QStringLiteral(" / ") + match->label)
        .toStdString();
}

struct Row {
    const char* text;
    const char* want;
};

void runTable(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(describe(ShortcutText::find(QString::fromUtf8(row.text))), row.want);
    }
}

TEST(ShortcutTextFind, TooltipTable) {
    runTable({
        {"Explorer (⇧⌘E)", "⇧⌘E / Explorer"},
        {"Search (Ctrl+Shift+F)", "⌃⇧F / Search"},
        {"Bold ⌘B", "⌘B / Bold"},
        {"Toggle Sidebar (⌘\\)", "⌘\\ / Toggle Sidebar"},
        {"Command Palette (Cmd+Shift+P)", "⇧⌘P / Command Palette"},
        {"Quick Open (Command-P)", "⌘P / Quick Open"},
        {"Run (Option-Command-Esc)", "⌥⌘Esc / Run"},
        {"Close Editor (⌘W)", "⌘W / Close Editor"},
        {"Zoom In ⌘+", "⇧⌘= / Zoom In"},
        {"Zoom Out ⌘-", "⌘- / Zoom Out"},
        {"Split Editor Right (⌘ \\)", "⌘\\ / Split Editor Right"},
        {"Jump to… ⌘ + K", "⌘K / Jump to…"},
        {"New line ctrl+enter", "⌃↩ / New line"},
        {"Back alt+left", "⌥← / Back"},
        {"Help (Cmd+F1)", "⌘F1 / Help"},
        {"Mentions ⇧⌘M", "⇧⌘M / Mentions"},
        {"Show Terminal [⌃`]", "⌃` / Show Terminal"},
        {"Undo ⌘z", "⌘Z / Undo"},
        {"Shift-click to select", "nil"},
        {"Alt text", "nil"},
        {"Control Center", "nil"},
        {"⌘Bold", "nil"},
        {"Explorer", "nil"},
        {"Search (⇧F)", "nil"},
        {"", "nil"},
    });
}

TEST(ShortcutTextFind, WrittenForms) {
    runTable({
        {"Bold (⌘B)", "⌘B / Bold"},
        {"Press Ctrl+Shift+P to open", "⌃⇧P / Press to open"},
        {"Save – ⌘S", "⌘S / Save"},
        {"Cmd K", "nil"},
        {"Cmd+K", "⌘K / "},
        {"cmd + k", "⌘K / "},
        {"⌘K", "⌘K / "},
        {"⌘ K", "⌘K / "},
        {"⌘+⇧+P", "⇧⌘P / "},
        {"⌘ ⇧ P", "⇧⌘P / "},
        {"Command + Shift + P", "⇧⌘P / "},
        {"ctrl-alt-del", "⌃⌥⌦ / "},
        {"Delete (Ctrl+Delete)", "⌃⌫ / Delete"},
        {"Ctrl+Shift", "nil"},
        {"⌘⇧", "nil"},
        {"Command-Option-Esc", "⌥⌘Esc / "},
        {"Ctrl+F5", "⌃F5 / "},
        {"⌘↩", "⌘↩ / "},
        {"⌘⏎", "⌘↩ / "},
        {"⌘␣", "⌘Space / "},
        {"⌥⇞", "⌥PgUp / "},
        {"Ctrl+PageDown", "⌃PgDn / "},
        {"Alt+Shift+?", "⌥⇧/ / "},
        {"OPTION+X", "⌥X / "},
        {"CTL-x", "⌃X / "},
        {"Tab 1 (⌘1)", "⌘1 / Tab 1"},
        {"Zoom In ⌘ + ", "⇧⌘= / Zoom In"},
    });
}

TEST(ShortcutTextFind, BracketedPlainKey) {
    const std::vector<Row> rows = {
        {"Divide [/]", "/ / Divide"},
        {"Multiply [*]", "⇧8 / Multiply"},
        {"Add [+]", "⇧= / Add"},
        {"Subtract [-]", "- / Subtract"},
        {"End Group [)]", "⇧0 / End Group"},
        {"Clear Display [Escape]", "Esc / Clear Display"},
        {"Erase [BackSpace]", "⌫ / Erase"},
        {"Remove [Delete]", "⌦ / Remove"},
        {"Insert variable [x]", "X / Insert variable"},
        {"Confirm [↩] ", "↩ / Confirm"},
        // Not one key.
        {"Exponent [^ or **]", "nil"},
        {"Subscript mode [Alt]", "nil"},
        {"Back [Shift+Tab]", "nil"},
        {"Next [⌘]", "nil"},
        {"Show [all]", "nil"},
        {"Pick [é]", "nil"},
        {"Empty []", "nil"},
        // No label, or brackets not after one.
        {"[/]", "nil"},
        {"Divide[/]", "nil"},
        {"Divide [/] by two", "nil"},
        {"", "nil"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(describe(ShortcutText::findBracketedKey(QString::fromUtf8(row.text))), row.want);
    }
    // The free-text reader still wants a modifier.
    EXPECT_FALSE(ShortcutText::find(QStringLiteral("Divide [/]")));
}

TEST(ShortcutTextFind, NoShortcut) {
    runTable({
        {"⇧A", "nil"},
        {"F5", "nil"},
        {"Option-click to select", "nil"},
        {"Ctrl+é", "nil"},
        {"BoldCtrl+B", "nil"},
        {"Ctrl+)", "nil"},
        {"Next [⌘]", "nil"},
        {"Press ⌘ then K", "nil"},
        {"Cmd+\tK", "nil"},  // only spaces may surround the separator
        {"Options", "nil"},
        {"Shift+Tab", "nil"},
        {"Ctrlé+K", "nil"},   // a longer run of letters is no modifier word
        {"ＣＭＤ+K", "nil"},  // nor are full-width letters
    });
}

TEST(ShortcutTextFind, Label) {
    runTable({
        {"Open: ⌘O", "⌘O / Open"},
        {"Hide ⌘H · Show all", "⌘H / Hide · Show all"},
        {"⌘K ⌘S", "⌘K / ⌘S"},                       // the first shortcut wins
        {"x⌘K", "⌘K / x"},
        {"👍🏽 Like ⌘L", "⌘L / 👍🏽 Like"},             // characters of several code units
        {"Cafe\xCC\x81 (⌘C)", "⌘C / Cafe\xCC\x81"},  // the label keeps the text as written
        {"Find | ⌘F |", "⌘F / Find"},
        {"Copy, ⌘C", "⌘C / Copy"},
        {"Print (  ⌘P  )", "⌘P / Print"},
        {"👨‍👩‍👧 Family ⌘F", "⌘F / 👨‍👩‍👧 Family"},  // joined characters around the shortcut
        {"한글 (⌘H)", "⌘H / 한글"},
    });
}

TEST(ShortcutTextFind, LongRunsOfModifiersWithoutAKey) {
    // Each start inside such a run once read the whole rest of it: a
    // megabyte of text took minutes. Read once, it takes milliseconds.
    constexpr int repeats = 1 << 18;
    const struct {
        const char* unit;
        const char* tail;
        const char* want;  // the shortcut found, or "nil"
    } cases[] = {
        {"cmd+", "", "nil"},
        {"ctrl - ", "", "nil"},
        {"\u2318 ", "", "nil"},
        {"\u2318 + ", "", "\u21E7\u2318="},  // the last "+" is the key
        {"shift+", "x", "nil"},
        {"cmd+", "\u2318K", "\u2318K"},
        {"shift+", "x \u2325F", "\u2325F"},
        {"alt ", "ctrl+B", "\u2303B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        const QString text = QString::fromUtf8(c.unit).repeated(repeats) + QString::fromUtf8(c.tail);
        const auto match = ShortcutText::find(text);
        EXPECT_EQ(match ? (match->shortcut.modifiers.symbols() + match->shortcut.key).toStdString() : "nil", c.want);
    }
}

}  // namespace
}  // namespace tipwell
