// Menu items that write their key at the end of their name, as Chromium's do.

#include "platform/linux/AtspiNameKey.h"

#include <gtest/gtest.h>

#include <vector>

namespace tipwell {
namespace {

using AtspiKeyBinding::menuControl;
using AtspiKeyBinding::menuNoCommand;
using AtspiKeyBinding::menuOption;
using AtspiKeyBinding::menuShift;

TEST(AtspiNameKey, SplitsTheKeyAChromiumMenuItemNamesFromItsLabel) {
    struct Case {
        const char* name;
        const char* label;  // nullptr: the name holds no key
        QString character;
        int modifiers;
    };
    const std::vector<Case> cases = {
        {"Reload Ctrl+R", "Reload", QStringLiteral("R"), menuNoCommand | menuControl},
        {"Back Alt+Left Arrow", "Back", QString(QChar(0xF702)), menuNoCommand | menuOption},
        {"Forward Alt+Right Arrow", "Forward", QString(QChar(0xF703)), menuNoCommand | menuOption},
        {"Save as… Ctrl+S", "Save as…", QStringLiteral("S"), menuNoCommand | menuControl},
        {"Open in reading mode Alt+Shift+R", "Open in reading mode", QStringLiteral("R"),
         menuNoCommand | menuOption | menuShift},
        {"Paste as plain text Ctrl+Shift+V", "Paste as plain text", QStringLiteral("V"),
         menuNoCommand | menuControl | menuShift},
        {"Next page Ctrl+Page Down", "Next page", QString(QChar(0xF72D)), menuNoCommand | menuControl},
        // Words that are no key, a key alone, Shift alone, and no label.
        {"Cast…", nullptr, {}, 0},
        {"Zoom Ctrl+Scroll", nullptr, {}, 0},
        {"Select Shift+A", nullptr, {}, 0},
        {"Ctrl+R", nullptr, {}, 0},
        {"Reload Strg+R", nullptr, {}, 0},
        {"Reload Ctrl+", nullptr, {}, 0},
        {"C++ Ctrl+K, Ctrl+C", nullptr, {}, 0},
        {"", nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto split = AtspiNameKey::split(QString::fromUtf8(c.name));
        if (!c.label) {
            EXPECT_FALSE(split) << split->label.toStdString();
            continue;
        }
        ASSERT_TRUE(split);
        EXPECT_EQ(split->label, QString::fromUtf8(c.label));
        EXPECT_EQ(split->key.commandCharacter, c.character);
        EXPECT_EQ(split->key.menuModifiers, c.modifiers);
    }
}

}  // namespace
}  // namespace tipwell
