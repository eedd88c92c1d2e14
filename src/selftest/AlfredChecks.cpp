// Alfred's hot-key text: key codes and event modifier flags to keys text.

#include "selftest/Blocks.h"

#include "engine/Alfred.h"

#include <optional>

namespace tipwell::SelfTestBlocks {

void alfredKeys(Checker& check) {
    struct Row {
        const char* name;
        qint64 keyCode;
        qint64 modifiers;
        const char* string;
        const char* expected;  // nullptr: no key text
    };
    static const Row rows[] = {
        {"Alfred hotkey ⌘Space", 49, 1048576, " ", "⌘ Space"},
        {"Alfred hotkey ⌥Space", 49, 524288, " ", "⌥ Space"},
        {"Alfred hotkey with a letter", 40, 786432, "k", "⌃ ⌥ K"},
        {"Alfred hotkey without a key is unreadable", 0, 1048576, "", nullptr},
    };
    for (const Row& row : rows) {
        const std::optional<QString> got =
            Alfred::keys(row.keyCode, row.modifiers, QString::fromUtf8(row.string));
        const std::optional<QString> want =
            row.expected ? std::optional<QString>(QString::fromUtf8(row.expected)) : std::nullopt;
        check(QString::fromUtf8(row.name), got == want, [&] { return Checker::gotOptional(got); });
    }
}

}  // namespace tipwell::SelfTestBlocks
