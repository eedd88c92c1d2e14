// A menu item's shortcut, read from its menu item attributes.
#include "engine/AX.h"

#include "engine/AXDetail.h"
#include "model/AXNames.h"

#include "platform/Platform.h"

#include <cmath>
#include <limits>

namespace tipwell::AX {

using Detail::capped;

const std::vector<QString>& menuItemShortcutAttributes() {
    static const std::vector<QString> names = {AXAttribute::menuItemCmdChar(), AXAttribute::menuItemCmdGlyph(),
                                               AXAttribute::menuItemCmdVirtualKey(),
                                               AXAttribute::menuItemCmdModifiers()};
    return names;
}

std::optional<Shortcut> menuItemShortcut(const AXElement& item, bool* notCompleted) {
    return menuItemShortcut(
        [&item](const QString& attribute, AXValue& out) { return Platform::current().accessibility->copyAttributeValue(item, attribute, out); },
        notCompleted);
}

std::optional<Shortcut> menuItemShortcut(const MenuItemReader& ask, bool* notCompleted) {
    // A request the application did not complete ends the read: the caller
    // stops asking an application that has stopped answering.
    bool stalled = false;
    auto read = [&](const QString& attribute, AXValue& value) {
        if (stalled) return false;
        const AXError error = ask(attribute, value);
        if (error == AXError::cannotComplete) stalled = true;
        return error == AXError::success;
    };
    auto text = [&](const QString& attribute) -> std::optional<QString> {
        AXValue v;
        if (!read(attribute, v) || !v.string()) return std::nullopt;
        return capped(*v.string());
    };
    auto whole = [&](const QString& attribute) -> std::optional<int> {
        AXValue v;
        if (!read(attribute, v)) return std::nullopt;
        const double* n = v.number();
        if (!n || !std::isfinite(*n) || std::trunc(*n) != *n) return std::nullopt;
        if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(*n);
    };
    auto result = [&](std::optional<Shortcut> shortcut) {
        if (notCompleted) *notCompleted = stalled;
        return stalled ? std::nullopt : shortcut;
    };

    std::optional<QString> key;
    if (std::optional<QString> c = text(AXAttribute::menuItemCmdChar()); c && !c->isEmpty())
        key = KeyNames::fromMenuChar(*c);
    if (!key) {
        if (std::optional<int> glyph = whole(AXAttribute::menuItemCmdGlyph())) {
            auto it = KeyNames::byGlyph().constFind(*glyph);
            if (it != KeyNames::byGlyph().constEnd()) key = *it;
        }
    }
    if (!key) {
        if (std::optional<int> code = whole(AXAttribute::menuItemCmdVirtualKey())) {
            auto it = KeyNames::byKeyCode().constFind(*code);
            if (it != KeyNames::byKeyCode().constEnd()) key = *it;
        }
    }
    if (!key) return result(std::nullopt);
    Modifiers modifiers;
    if (std::optional<int> bits = whole(AXAttribute::menuItemCmdModifiers())) {
        if (!(*bits & 8)) modifiers.insert(Modifiers::command());
        if (*bits & 1) modifiers.insert(Modifiers::shift());
        if (*bits & 2) modifiers.insert(Modifiers::option());
        if (*bits & 4) modifiers.insert(Modifiers::control());
    } else {
        modifiers = Modifiers::command();
    }
    return result(Shortcut{modifiers, *key}.normalized());
}

}  // namespace tipwell::AX
