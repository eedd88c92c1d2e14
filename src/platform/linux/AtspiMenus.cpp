#include "platform/linux/AtspiMenus.h"

#include "platform/linux/AtspiFocus.h"
#include "platform/linux/AtspiKeyBinding.h"
#include "platform/linux/AtspiNameKey.h"

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto AtspiMenus::menuBarIn(const AtspiObject& app) -> std::optional<AtspiObject> {
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(app, 50); });
    if (!kids.ok()) return std::nullopt;
    QList<AtspiObject> order = kids.value;
    if (const auto active = focus_.activeWindow(app)) order.prepend(*active);
    auto isBar = [&](const AtspiObject& o) {
        const auto r = session_.rawRole(o);
        return r && r->ok() && r->value == ATSPI_ROLE_MENU_BAR;
    };
    // LibreOffice keeps a second menu bar of its own, 0 px high, above the
    // one that shows, and its items name their mnemonics as accelerators
    // (Ordered List <Alt>oto;O for F12): a bar with a place comes first.
    auto isPlacedBar = [&](const AtspiObject& o) {
        if (!isBar(o)) return false;
        const auto e = session_.rawExtents(o);
        return e && e->ok() && e->value.width() > 0 && e->value.height() > 0;
    };
    session_.prefetch(order, {AtspiRequest::role, AtspiRequest::extents});
    const auto any = [](const AtspiObject&) { return true; };
    for (const AtspiObject& w : order) {
        if (session_.client.pastDeadline()) break;
        if (isPlacedBar(w)) return w;
        if (auto bar = session_.findBelow(w, 6, 300, {AtspiRequest::role, AtspiRequest::extents}, isPlacedBar, any)) {
            return bar;
        }
    }
    for (const AtspiObject& w : order) {
        if (session_.client.pastDeadline()) break;
        if (isBar(w)) return w;
        if (auto bar = session_.findBelow(w, 4, 300, {AtspiRequest::role}, isBar, any)) return bar;
    }
    return std::nullopt;
}

auto AtspiMenus::menuKey(const AtspiObject& o, Attr attr) -> std::optional<Result> {
    const AtspiAnswer* a = session_.ask(o, AtspiRequest::actions);
    const auto label = session_.text(o, AtspiRequest::name);
    if (!a || !label) return std::nullopt;
    if (!a->ok()) return Result{errorOf(*a) == AXError::attributeUnsupported ? AXError::noValue : errorOf(*a), {}};
    const QString name = label->ok() ? label->value : QString();
    auto answer = [&](const AtspiKeyBinding::MenuKey& key) {
        if (attr == Attr::cmdChar) return Result{AXError::success, AXValue(key.commandCharacter)};
        return Result{AXError::success, AXValue(key.menuModifiers)};
    };
    const QStringList listed = AtspiValues::keyBindings(a).value_or(QStringList());
    for (const QString& binding : listed) {
        if (AtspiKeyBinding::isMnemonic(binding, name)) continue;
        if (const auto key = AtspiKeyBinding::parse(binding)) return answer(*key);
    }
    // Some toolkits leave the bindings out of the list: each one asked,
    // unless the toolkit is one that lists them all (a menu walk of
    // LibreOffice asked some 450 bindings again, every answer empty).
    const std::optional<bool> complete = bindingsListed(o.bus);
    if (!complete) return std::nullopt;
    bool waiting = false;
    QStringList asked;
    for (int i = 0; !*complete && i < std::min<qsizetype>(listed.size(), 8); ++i) {
        const auto b = session_.text(o, AtspiRequest::keyBinding, i);
        if (!b) waiting = true;
        else if (b->ok()) asked.append(b->value);
    }
    if (waiting) return std::nullopt;
    for (const QString& binding : asked) {
        if (AtspiKeyBinding::isMnemonic(binding, name)) continue;
        if (const auto key = AtspiKeyBinding::parse(binding)) return answer(*key);
    }
    if (const auto split = AtspiNameKey::split(name)) return answer(split->key);
    // A GTK 4 popover's item binds only its click; its key is the label
    // shown beside its own ("Shift+Ctrl+S").
    if (session_.knownGtk4(o.bus)) {
        const auto kids = session_.children(o, 4);
        if (!kids) return std::nullopt;
        if (kids->ok()) {
            session_.prefetch(kids->value, {AtspiRequest::name});
            for (const AtspiObject& k : kids->value) {
                const auto shown = session_.text(k, AtspiRequest::name);
                if (!shown) return std::nullopt;
                if (!shown->ok() || shown->value.trimmed() == name.trimmed()) continue;
                const auto key = AtspiKeyBinding::parseAccelerator(shown->value);
                const bool named = key && key->commandCharacter.size() == 1 &&
                                   key->commandCharacter.at(0).unicode() >= 0xF700;
                if (key && (key->menuModifiers != AtspiKeyBinding::menuNoCommand || named)) return answer(*key);
            }
        }
    }
    return Result{AXError::noValue, {}};
}

auto AtspiMenus::bindingsListed(const QString& bus) -> std::optional<bool> {
    const auto known = bindingsListedByBus.constFind(bus);
    if (known != bindingsListedByBus.constEnd()) return *known;
    const AtspiObject app{bus, appRootPath};
    const auto name = session_.text(app, AtspiRequest::toolkitName);
    const auto version = session_.text(app, AtspiRequest::toolkitVersion);
    if (!name || !version) return std::nullopt;
    // Not known while the application does not answer: each binding asked.
    if (name->error == AXError::cannotComplete || version->error == AXError::cannotComplete) return false;
    const bool listed = name->ok() && version->ok() && name->value.compare(QLatin1String("GTK"), Qt::CaseInsensitive) == 0 &&
                        (version->value.startsWith(QLatin1String("2.")) || version->value.startsWith(QLatin1String("3.")));
    bindingsListedByBus.insert(bus, listed);
    return listed;
}

}  // namespace tipwell
