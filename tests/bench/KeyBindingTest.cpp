// The hint-quality benchmark's ground truth: an application's published key
// binding and a logged hint's keys must meet in one form, or every right
// hint would count as wrong (and a wrong one as right).

#include "KeyBinding.h"

#include <gtest/gtest.h>

namespace tipwell::bench {
namespace {

TEST(KeyBinding, PublishedBindingsInTheLogsForm) {
    struct Case {
        const char* binding;
        const char* keys;  // "" when the binding names no accelerator
    };
    const Case cases[] = {
        // GTK menu items: "mnemonic;path;accelerator".
        {"s;<Alt>f:s;<Primary>s", "⌃S"},
        {"a;<Alt>f:a;<Primary><Shift>s", "⌃⇧S"},
        {"u;<Alt>e:u;", ""},
        {"<Control><Alt>Page_Down", "⌃⌥PgDn"},
        {"f;<Alt>v:f;F11", "F11"},
        {";;<Alt>Left", "⌥←"},
        {"<Primary>plus", "⌃⇧="},
        {"<Primary>KP_Add", "⌃⇧="},
        {"<Primary>minus", "⌃-"},
        {"<Primary>question", "⌃⇧/"},
        {"<Primary>Return", "⌃↩"},
        {"<Super>l", "⌘L"},
        {"<Primary>KP_0", "⌃0"},
        // Qt.
        {"Ctrl+S", "⌃S"},
        {"Ctrl+Shift+Z", "⌃⇧Z"},
        {"Ctrl++", "⌃⇧="},
        {"Alt+Left", "⌥←"},
        {"Del", "⌦"},
        {"Ctrl+PgUp", "⌃PgUp"},
        {"Meta+E", "⌘E"},
        {"Ctrl+F, Ctrl+K", "⌃F"},
        {"Esc", "Esc"},
        {"", ""},
        // An unknown modifier is no accelerator at all.
        {"<Hyperdrive>x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        EXPECT_EQ(fromKeyBinding(QString::fromUtf8(c.binding)).value_or(QString()), QString::fromUtf8(c.keys));
    }
}

TEST(KeyBinding, LoggedHintKeysMeetTheirBinding) {
    struct Case {
        const char* logged;
        const char* binding;
        bool same;
    };
    const Case cases[] = {
        {"⌃S", "<Primary>s", true},
        {"⌃⇧S", "<Primary><Shift>s", true},
        {"⇧⌃S", "Ctrl+Shift+S", true},  // the glyphs in another order
        {"⌃+", "<Primary>plus", true},
        {"⌃=", "<Primary>plus", false},
        {"⌃S", "<Primary><Shift>s", false},
        {"⌥S", "<Primary>s", false},
        {"↩", "Return", true},
        {"Esc", "Escape", true},
        {"↩", "Escape", false},
        {"⌃PgDn", "<Primary>Page_Down", true},
        {"F3", "F3", true},
        {"⌃F", "<Primary>g", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.logged) + " / " + c.binding);
        const auto logged = fromHintKeys(QString::fromUtf8(c.logged));
        const auto published = fromKeyBinding(QString::fromUtf8(c.binding));
        ASSERT_TRUE(logged && published);
        EXPECT_EQ(*logged == *published, c.same) << logged->toStdString() << " vs " << published->toStdString();
    }
}

}  // namespace
}  // namespace tipwell::bench
