#include "selftest/Blocks.h"

#include "model/KeyLayout.h"
#include "model/Text.h"

namespace tipwell::SelfTestBlocks {

void keyboardLayout(Checker& check) {
    KeyLayout& layout = KeyLayout::shared();
    layout.refresh();
    for (int code : {0, 44}) {
        const std::optional<QString> typed = layout.character(code);
        check(QStringLiteral("key layout gives a character for key %1").arg(code),
              typed && Text::graphemeCount(*typed) == 1, [&] { return Checker::gotOptional(typed); });
    }
    check(QStringLiteral("keys that type nothing give nil"), !layout.character(53).has_value());
}

}  // namespace tipwell::SelfTestBlocks
