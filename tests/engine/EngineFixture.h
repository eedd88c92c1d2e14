#pragma once
// Builders shared by the engine's tests: menu bars in the fake accessibility
// tree, packs from JSON, and printers for hints.

#include "engine/MenuReader.h"
#include "model/DefaultPacks.h"
#include "model/ElementInfo.h"
#include "model/Pack.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace tipwell::testing {

// The application's menu bar (reachable through its "AXMenuBar").
inline fake::FakeElement menuBar(fake::FakeElement app) {
    fake::FakeElement bar = app.add(QStringLiteral("AXMenuBar"));
    bar.name(QStringLiteral("menu bar"));
    app.set(QStringLiteral("AXMenuBar"), AXValue(bar.element()));
    return bar;
}

// A menu under a menu-bar item or a menu item (a submenu).
inline fake::FakeElement submenu(fake::FakeElement parent, const QString& title) {
    fake::FakeElement holder = parent;
    const AXValue role = parent.node()->attributes.value(QStringLiteral("AXRole"));
    if (role.string() && *role.string() == QLatin1String("AXMenuBar")) {
        holder = parent.add(QStringLiteral("AXMenuBarItem"));
        holder.title(title).name(title);
    }
    fake::FakeElement menu = holder.add(QStringLiteral("AXMenu"));
    menu.name(title + QStringLiteral(" menu"));
    return menu;
}

// A menu item; `cmdChar` empty for an item without a shortcut. Modifiers
// absent mean command alone.
inline fake::FakeElement item(fake::FakeElement menu, const QString& title, const QString& cmdChar = {},
                              std::optional<int> modifiers = std::nullopt) {
    fake::FakeElement i = menu.add(QStringLiteral("AXMenuItem"));
    i.title(title).name(title);
    if (!cmdChar.isEmpty()) i.set(QStringLiteral("AXMenuItemCmdChar"), AXValue(cmdChar));
    if (modifiers) i.set(QStringLiteral("AXMenuItemCmdModifiers"), AXValue(*modifiers));
    return i;
}

inline Pack pack(const char* json) {
    QString error;
    std::optional<Pack> p = Pack::decode(QByteArray(json), &error);
    EXPECT_TRUE(p.has_value()) << error.toStdString() << " in " << json;
    return p.value_or(Pack{});
}

inline Shortcut shortcut(const QString& keys) {
    std::optional<Shortcut> s = Shortcut::parse(keys);
    EXPECT_TRUE(s.has_value()) << keys.toStdString();
    return s.value_or(Shortcut{});
}

// The built-in packs, each of which must decode.
inline QList<Pack> builtInPacks() {
    QList<Pack> packs;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        std::optional<Pack> p = Pack::decode(entry.json.toUtf8());
        EXPECT_TRUE(p) << entry.file.toStdString();
        if (p) packs.append(*p);
    }
    EXPECT_EQ(packs.size(), DefaultPacks::all().size());
    return packs;
}

// A counting source: how often the engine asked.
struct Count {
    int calls = 0;
};

}  // namespace tipwell::testing

namespace tipwell {

inline void PrintTo(const Shortcut& s, std::ostream* os) { *os << s.spaced().toStdString(); }
inline void PrintTo(const Hint& h, std::ostream* os) {
    *os << "{keys " << h.keys.toStdString() << ", text " << h.text.toStdString() << ", key " << h.key.toStdString()
        << "}";
}

}  // namespace tipwell
