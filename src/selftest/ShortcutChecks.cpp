// Shortcut text, tooltip label and bare-letter checks of the self-test.

#include "model/AXNames.h"
#include "selftest/Blocks.h"

#include "model/ElementInfo.h"
#include "model/Rule.h"
#include "model/Shortcut.h"
#include "model/ShortcutText.h"

#include <optional>

namespace tipwell::SelfTestBlocks {

namespace {

struct FindRow {
    const char* input;
    const char* keys;   // nullptr: no shortcut may be found
    const char* label;
};

QString quoted(const QString& text) {
    return QStringLiteral("“") + text + QStringLiteral("”");
}

}  // namespace

void shortcutTextTable(Checker& check) {
    static const FindRow rows[] = {
        {"Explorer (⇧⌘E)", "⇧⌘E", "Explorer"},
        {"Search (Ctrl+Shift+F)", "⌃⇧F", "Search"},
        {"Bold ⌘B", "⌘B", "Bold"},
        {"Toggle Sidebar (⌘\\)", "⌘\\", "Toggle Sidebar"},
        {"Command Palette (Cmd+Shift+P)", "⇧⌘P", "Command Palette"},
        {"Quick Open (Command-P)", "⌘P", "Quick Open"},
        {"Run (Option-Command-Esc)", "⌥⌘Esc", "Run"},
        {"Close Editor (⌘W)", "⌘W", "Close Editor"},
        {"Zoom In ⌘+", "⇧⌘=", "Zoom In"},
        {"Zoom Out ⌘-", "⌘-", "Zoom Out"},
        {"Split Editor Right (⌘ \\)", "⌘\\", "Split Editor Right"},
        {"Jump to… ⌘ + K", "⌘K", "Jump to…"},
        {"New line ctrl+enter", "⌃↩", "New line"},
        {"Back alt+left", "⌥←", "Back"},
        {"Help (Cmd+F1)", "⌘F1", "Help"},
        {"Mentions ⇧⌘M", "⇧⌘M", "Mentions"},
        {"Show Terminal [⌃`]", "⌃`", "Show Terminal"},
        {"Undo ⌘z", "⌘Z", "Undo"},
        {"Shift-click to select", nullptr, nullptr},
        {"Alt text", nullptr, nullptr},
        {"Control Center", nullptr, nullptr},
        {"⌘Bold", nullptr, nullptr},
        {"Explorer", nullptr, nullptr},
        {"Search (⇧F)", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    const QString separator = QStringLiteral(" / ");
    for (const FindRow& row : rows) {
        const QString input = QString::fromUtf8(row.input);
        const auto match = ShortcutText::find(input);
        const QString got = match ? match->shortcut.modifiers.symbols() + match->shortcut.key + separator + match->label
                                  : QStringLiteral("nil");
        const QString want = row.keys ? QString::fromUtf8(row.keys) + separator + QString::fromUtf8(row.label)
                                      : QStringLiteral("nil");
        check(QStringLiteral("find ") + quoted(input), got == want, [&] { return Checker::gotWant(got, want); });
    }
}

void ruleLabelTooltip(Checker& check) {
    ElementInfo tooltip;
    tooltip.role = AXRole::radioButton();
    tooltip.help = QStringLiteral("Explorer (⇧⌘E)");

    const auto rule = [](const char* json) { return Rule::decode(QByteArray(json)); };
    const std::optional<Rule> a = rule(R"({ "label": "explorer", "keys": "⇧⌘E", "text": "Explorer" })");
    const std::optional<Rule> b = rule(R"({ "labelContains": "plor", "keys": "⇧⌘E", "text": "Explorer" })");
    const std::optional<Rule> c = rule(R"({ "label": "Search", "keys": "⇧⌘F", "text": "Search" })");

    check(QStringLiteral("rule label matches tooltip without its shortcut"),
          a && a->matches(tooltip, MouseAction::click));
    check(QStringLiteral("rule labelContains matches tooltip"), b && b->matches(tooltip, MouseAction::click));
    check(QStringLiteral("rule label needs the whole label"), c && !c->matches(tooltip, MouseAction::click));
    check(QStringLiteral("rule label ignores other actions"), a && !a->matches(tooltip, MouseAction::doubleClick));
}

void bareLetters(Checker& check) {
    const auto v = Shortcut::parseBareLetter(QStringLiteral("V"));
    check(QStringLiteral("bare letter V parses"), v && v->modifiers.isEmpty() && v->key == QStringLiteral("V"));
    const auto x = Shortcut::parseBareLetter(QStringLiteral("x"));
    check(QStringLiteral("bare letter is case-insensitive"), x && x->key == QStringLiteral("X"));
    check(QStringLiteral("⇧ H is not a bare letter"), !Shortcut::parseBareLetter(QStringLiteral("⇧ H")));
    check(QStringLiteral("g i is not a bare letter"), !Shortcut::parseBareLetter(QStringLiteral("g i")));
    check(QStringLiteral("⌘ V is not a bare letter"), !Shortcut::parseBareLetter(QStringLiteral("⌘ V")));
    check(QStringLiteral("digits are not bare letters"), !Shortcut::parseBareLetter(QStringLiteral("1")));
}

}  // namespace tipwell::SelfTestBlocks
