// Reading attributes: the derivations each answer needs, and the
// attributes of the program's vocabulary built from them.
#include "platform/linux/AtspiSession.h"

#include "model/Text.h"
#include "platform/linux/AtspiNameKey.h"

#include <algorithm>
#include <span>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

namespace {

bool isMenuItemRole(int role) {
    return role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_CHECK_MENU_ITEM || role == ATSPI_ROLE_RADIO_MENU_ITEM;
}

}  // namespace

Attr AtspiDetail::attributeNamed(const QString& name) {
    static const QHash<QString, Attr> table = {
        {QStringLiteral("AXRole"), Attr::role},
        {QStringLiteral("AXSubrole"), Attr::subrole},
        {QStringLiteral("AXRoleDescription"), Attr::roleDescription},
        {QStringLiteral("AXTitle"), Attr::title},
        {QStringLiteral("AXDescription"), Attr::description},
        {QStringLiteral("AXHelp"), Attr::help},
        {QStringLiteral("AXValue"), Attr::value},
        {QStringLiteral("AXParent"), Attr::parent},
        {QStringLiteral("AXChildren"), Attr::children},
        {QStringLiteral("AXPosition"), Attr::position},
        {QStringLiteral("AXSize"), Attr::size},
        {QStringLiteral("AXWindow"), Attr::window},
        {QStringLiteral("AXTopLevelUIElement"), Attr::window},
        {QStringLiteral("AXFocused"), Attr::focused},
        {QStringLiteral("AXEnabled"), Attr::enabled},
        {QStringLiteral("AXIdentifier"), Attr::identifier},
        {QStringLiteral("AXDOMIdentifier"), Attr::domIdentifier},
        {QStringLiteral("AXDOMClassList"), Attr::domClassList},
        {QStringLiteral("AXURL"), Attr::url},
        {QStringLiteral("AXMenuItemCmdChar"), Attr::cmdChar},
        {QStringLiteral("AXMenuItemCmdModifiers"), Attr::cmdModifiers},
        {QStringLiteral("AXDefaultButton"), Attr::defaultButton},
        {QStringLiteral("AXCancelButton"), Attr::cancelButton},
        {QStringLiteral("AXEditableAncestor"), Attr::editableAncestor},
        {QStringLiteral("AXMenuBar"), Attr::menuBar},
        {QStringLiteral("AXWindows"), Attr::windows},
        {QStringLiteral("AXFocusedWindow"), Attr::focusedWindow},
        {QStringLiteral("AXMainWindow"), Attr::focusedWindow},
        {QStringLiteral("AXFocusedUIElement"), Attr::focusedElement},
        {QStringLiteral("AXFocusedApplication"), Attr::focusedApplication},
    };
    return table.value(name, Attr::unsupported);
}

auto LinuxAccessibility::State::ask(const AtspiObject& o, AtspiRequest r, std::int64_t argument) -> const AtspiAnswer* {
    if (const AtspiAnswer* placed = placedAnswer(o, r, argument)) return placed;
    return client.ask(o, r, argument);
}

auto LinuxAccessibility::State::rawRole(const AtspiObject& o) -> std::optional<Got<int>> {
    return answer<int>(o, AtspiRequest::role, [](const AtspiAnswer* a) { return AtspiValues::integer(a); });
}

auto LinuxAccessibility::State::states(const AtspiObject& o) -> std::optional<Got<std::uint64_t>> {
    return answer<std::uint64_t>(o, AtspiRequest::state,
                                 [](const AtspiAnswer* a) { return AtspiValues::states(a); });
}

auto LinuxAccessibility::State::parent(const AtspiObject& o) -> std::optional<Got<AtspiObject>> {
    return answer<AtspiObject>(o, AtspiRequest::parent,
                               [](const AtspiAnswer* a) { return AtspiValues::object(a); });
}

auto LinuxAccessibility::State::text(const AtspiObject& o, AtspiRequest r, std::int64_t argument)
    -> std::optional<Got<QString>> {
    return answer<QString>(
        o, r, [](const AtspiAnswer* a) { return AtspiValues::string(a); }, argument);
}

auto LinuxAccessibility::State::rawExtents(const AtspiObject& o) -> std::optional<Got<QRect>> {
    return answer<QRect>(o, AtspiRequest::extents, [](const AtspiAnswer* a) { return AtspiValues::rect(a); });
}

auto LinuxAccessibility::State::extents(const AtspiObject& o) -> std::optional<Got<QRect>> {
    auto got = rawExtents(o);
    if (!got || !got->ok() || AtspiDetail::unknownExtents(got->value)) return got;
    const auto shift = surfaceShift.constFind(o.bus);
    if (shift != surfaceShift.constEnd()) got->value.translate(*shift);
    return got;
}

auto LinuxAccessibility::State::mapped(const AtspiObject& o) -> std::optional<Got<AtspiRoles::Mapped>> {
    using G = Got<AtspiRoles::Mapped>;
    if (isApplication(o)) return G{AXError::success, {QStringLiteral("AXApplication"), std::nullopt}};
    const auto r = rawRole(o);
    if (!r) return std::nullopt;
    if (!r->ok()) return G::failed(r->error);
    AtspiRoles::Context context;
    bool waiting = false;
    if (AtspiRoles::dependsOnStates(r->value)) {
        const auto s = states(o);
        if (!s) waiting = true;
        else if (s->ok()) {
            context.multiLine = has(s->value, ATSPI_STATE_MULTI_LINE);
            context.editable = has(s->value, ATSPI_STATE_EDITABLE);
        }
    }
    if (AtspiRoles::dependsOnParent(r->value)) {
        const auto p = parent(o);
        if (!p) {
            waiting = true;
        } else if (p->ok() && !p->value.isNull()) {
            const auto pr = rawRole(p->value);
            if (!pr) waiting = true;
            else context.parentIsMenuBar = pr->ok() && pr->value == ATSPI_ROLE_MENU_BAR;
        }
    }
    if (waiting) return std::nullopt;
    return G{AXError::success, AtspiRoles::map(r->value, context)};
}

auto LinuxAccessibility::State::name(const AtspiObject& o) -> std::optional<Got<Name>> {
    using G = Got<Name>;
    const auto n = text(o, AtspiRequest::name);
    if (!n) return std::nullopt;
    if (!n->ok()) return G::failed(n->error);
    if (!Text::isBlank(n->value)) return G{AXError::success, {Text::trimSpacesTabs(n->value), false}};
    const AtspiAnswer* rel = ask(o, AtspiRequest::relations);
    if (!rel) return std::nullopt;
    QStringList labels;
    bool waiting = false;
    for (const AtspiObject& label :
         AtspiValues::relationTargets(rel, ATSPI_RELATION_LABELLED_BY).value_or(QList<AtspiObject>())) {
        if (label.isNull() || label == o) continue;
        const auto ln = text(label, AtspiRequest::name);
        if (!ln) waiting = true;
        else if (ln->ok() && !Text::isBlank(ln->value)) labels.append(Text::trimSpacesTabs(ln->value));
    }
    if (waiting) return std::nullopt;
    const QString joined = labels.join(u' ');
    if (!Text::isBlank(joined)) return G{AXError::success, {joined, false}};
    return G{AXError::success, {n->value, true}};
}

auto LinuxAccessibility::State::children(const AtspiObject& o, int limit) -> std::optional<Got<QList<AtspiObject>>> {
    using G = Got<QList<AtspiObject>>;
    // Every child in one answer, the null ones left out.
    auto all = [&]() -> std::optional<G> {
        const AtspiAnswer* a = ask(o, AtspiRequest::children);
        if (!a) return std::nullopt;
        if (!a->ok()) return G::failed(errorOf(*a));
        QList<AtspiObject> list = AtspiValues::objects(a).value_or(QList<AtspiObject>());
        list.removeIf([](const AtspiObject& x) { return x.isNull(); });
        if (list.size() > limit) list.resize(limit);
        return G{AXError::success, list};
    };
    // An application has a few windows: no need to count them first.
    if (isApplication(o)) return all();
    const AtspiAnswer* c = ask(o, AtspiRequest::childCount);
    if (!c) return std::nullopt;
    if (!c->ok()) return G::failed(errorOf(*c));
    const std::int64_t count = AtspiValues::integer(c).value_or(0);
    if (count <= 0) return G{};
    if (count <= AtspiValues::maxItems) return all();
    // A very long list (the rows of a big table): the first ones, one by one.
    QList<AtspiObject> list;
    bool waiting = false;
    const int n = static_cast<int>(std::min<std::int64_t>(count, limit));
    for (int i = 0; i < n; ++i) {
        const AtspiAnswer* a = ask(o, AtspiRequest::childAtIndex, i);
        if (!a) waiting = true;
        else if (const auto child = AtspiValues::object(a); child && !child->isNull()) list.append(*child);
    }
    if (waiting) return std::nullopt;
    return G{AXError::success, list};
}

auto LinuxAccessibility::State::childrenOfAll(const std::vector<AtspiObject>& objects, int limit)
    -> std::vector<QList<AtspiObject>> {
    std::vector<std::optional<QList<AtspiObject>>> found(objects.size());
    client.resolve([&]() -> std::optional<bool> {
        bool all = true;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (found[i]) continue;
            if (const auto c = children(objects[i], limit)) found[i] = c->value;
            else all = false;
        }
        return all ? std::optional<bool>(true) : std::nullopt;
    });
    std::vector<QList<AtspiObject>> result;
    result.reserve(found.size());
    for (auto& f : found) result.push_back(f.value_or(QList<AtspiObject>()));
    return result;
}

auto LinuxAccessibility::State::prefetch(const QList<AtspiObject>& objects,
                                         std::initializer_list<AtspiRequest> requests) -> void {
    for (const AtspiObject& o : objects)
        for (AtspiRequest r : requests) ask(o, r);
    client.round();
}

auto LinuxAccessibility::State::readSystemWide(Attr attr) -> Result {
    switch (attr) {
    case Attr::role: return {AXError::success, AXValue(QStringLiteral("AXSystemWide"))};
    case Attr::focusedApplication: {
        const auto p = focusedPid();
        const auto app = p ? appForPid(*p) : std::nullopt;
        if (!app) return {AXError::noValue, {}};
        return {AXError::success, AXValue(wrap(*app))};
    }
    case Attr::focusedElement: {
        const auto p = focusedPid();
        const auto app = p ? appForPid(*p) : std::nullopt;
        if (!app) return {AXError::noValue, {}};
        const auto f = focusedIn(*app);
        if (!f) return {AXError::noValue, {}};
        return {AXError::success, AXValue(wrap(*f))};
    }
    default:
        return {AXError::attributeUnsupported, {}};
    }
}

auto LinuxAccessibility::State::wrap(const AtspiObject& o) const -> AXElement {
    if (o.isNull()) return {};
    return AXElement(std::make_shared<AtspiRef>(Kind::object, o, pidByBus.value(o.bus, 0)));
}

auto LinuxAccessibility::State::elements(const QList<AtspiObject>& list) const -> AXValue {
    AXValue::List values;
    values.reserve(list.size());
    for (const AtspiObject& o : list) values.emplace_back(wrap(o));
    return AXValue(std::move(values));
}

auto LinuxAccessibility::State::attribute(const AtspiObject& o, Attr attr) -> std::optional<Result> {
    if (isApplication(o)) return applicationAttribute(o, attr);
    switch (attr) {
    case Attr::role:
    case Attr::subrole: {
        const auto m = mapped(o);
        if (!m) return std::nullopt;
        if (!m->ok()) return Result{m->error, {}};
        if (attr == Attr::role) return Result{AXError::success, AXValue(m->value.role)};
        if (!m->value.subrole) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(*m->value.subrole)};
    }
    case Attr::roleDescription: {
        const auto t = text(o, AtspiRequest::localizedRole);
        if (!t) return std::nullopt;
        if (!t->ok()) return Result{t->error, {}};
        return Result{AXError::success, AXValue(t->value)};
    }
    case Attr::title: {
        const auto n = name(o);
        if (!n) return std::nullopt;
        if (!n->ok()) return Result{n->error, {}};
        if (!n->value.fromDescription) {
            if (n->value.text.contains(u'+')) {
                const auto r = rawRole(o);
                if (!r) return std::nullopt;
                // The key a menu item's name ends with is not part of its title.
                const auto split = r->ok() && isMenuItemRole(r->value) ? AtspiNameKey::split(n->value.text)
                                                                       : std::nullopt;
                if (split) return Result{AXError::success, AXValue(split->label)};
            }
            return Result{AXError::success, AXValue(n->value.text)};
        }
        const auto d = text(o, AtspiRequest::description);
        if (!d) return std::nullopt;
        // Unlabelled: the description names it, as it does for a screen reader.
        if (d->ok() && !Text::isBlank(d->value))
            return Result{AXError::success, AXValue(Text::trimSpacesTabs(d->value))};
        return Result{AXError::success, AXValue(n->value.text)};
    }
    case Attr::description:
        // AT-SPI has one label (read as the title) and one longer text
        // (the description, read as help).
        return Result{AXError::noValue, {}};
    case Attr::help: {
        const auto n = name(o);
        const auto d = text(o, AtspiRequest::description);
        if (!n || !d) return std::nullopt;
        if (!d->ok()) return Result{d->error, {}};
        // A description that became the title is not help as well.
        if (n->ok() && n->value.fromDescription) return Result{AXError::noValue, {}};
        if (!d->value.isEmpty()) return Result{AXError::success, AXValue(d->value)};
        // GTK 4's menu button is a button around the button that takes the
        // click: its description ("Open recent document (Ctrl+K)") is the
        // inner one's.
        if (knownGtk4(o.bus)) {
            const auto p = parent(o);
            if (!p) return std::nullopt;
            if (p->ok() && !p->value.isNull()) {
                ask(p->value, AtspiRequest::description);
                const auto r = rawRole(p->value);
                const auto pd = text(p->value, AtspiRequest::description);
                if (!r || !pd) return std::nullopt;
                const bool button =
                    r->ok() && (r->value == ATSPI_ROLE_PUSH_BUTTON || r->value == ATSPI_ROLE_TOGGLE_BUTTON);
                if (button && pd->ok() && !Text::isBlank(pd->value))
                    return Result{AXError::success, AXValue(pd->value)};
            }
        }
        return Result{AXError::noValue, {}};
    }
    case Attr::value: return value(o);
    case Attr::parent: {
        const auto p = parent(o);
        if (!p) return std::nullopt;
        if (!p->ok()) return Result{p->error, {}};
        if (p->value.isNull()) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(wrap(p->value))};
    }
    case Attr::children: {
        const auto c = children(o);
        if (!c) return std::nullopt;
        if (!c->ok()) return Result{c->error, {}};
        return Result{AXError::success, elements(c->value)};
    }
    case Attr::position:
    case Attr::size: {
        const auto e = extents(o);
        if (!e) return std::nullopt;
        if (!e->ok()) return Result{e->error, {}};
        if (attr == Attr::position) return Result{AXError::success, AXValue(QPointF(e->value.topLeft()))};
        return Result{AXError::success, AXValue(QSizeF(e->value.size()))};
    }
    case Attr::window: {
        const auto w = windowOf(o);
        if (!w) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(wrap(*w))};
    }
    case Attr::focused:
    case Attr::enabled: {
        const auto s = states(o);
        if (!s) return std::nullopt;
        if (!s->ok()) return Result{s->error, {}};
        if (attr == Attr::focused) return Result{AXError::success, AXValue(has(s->value, ATSPI_STATE_FOCUSED))};
        return Result{AXError::success,
                      AXValue(has(s->value, ATSPI_STATE_ENABLED) || has(s->value, ATSPI_STATE_SENSITIVE))};
    }
    case Attr::identifier: {
        const auto t = text(o, AtspiRequest::accessibleId);
        if (!t) return std::nullopt;
        if (!t->ok() || t->value.isEmpty()) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(t->value)};
    }
    case Attr::domIdentifier:
    case Attr::domClassList: {
        const AtspiAnswer* a = ask(o, AtspiRequest::attributes);
        if (!a) return std::nullopt;
        if (!a->ok()) return Result{errorOf(*a), {}};
        const auto attributes = AtspiValues::map(a).value_or(QHash<QString, QString>());
        const QString text = attributes.value(attr == Attr::domIdentifier ? QStringLiteral("id")
                                                                          : QStringLiteral("class"));
        if (text.isEmpty()) return Result{AXError::noValue, {}};
        if (attr == Attr::domIdentifier) return Result{AXError::success, AXValue(text)};
        AXValue::List classes;
        for (const QString& c : text.split(u' ', Qt::SkipEmptyParts)) classes.push_back(AXValue(c));
        return Result{AXError::success, AXValue(std::move(classes))};
    }
    case Attr::url: return url(o);
    case Attr::cmdChar:
    case Attr::cmdModifiers: return menuKey(o, attr);
    case Attr::defaultButton:
    case Attr::cancelButton: {
        const auto button = attr == Attr::defaultButton ? defaultButtonOf(o) : cancelButtonOf(o);
        if (!button) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(wrap(*button))};
    }
    case Attr::editableAncestor: {
        AtspiObject current = o;
        for (int step = 0; step < 20 && !current.isNull() && !client.pastDeadline(); ++step) {
            const auto r = run<int>([&] { return rawRole(current); });
            if (!r.ok()) break;
            const int cr = r.value;
            if (cr == ATSPI_ROLE_APPLICATION || cr == ATSPI_ROLE_FRAME || cr == ATSPI_ROLE_DIALOG ||
                cr == ATSPI_ROLE_WINDOW)
                break;
            const auto s = run<std::uint64_t>([&] { return states(current); });
            if (s.ok() && has(s.value, ATSPI_STATE_EDITABLE)) return Result{AXError::success, AXValue(wrap(current))};
            if (cr == ATSPI_ROLE_DOCUMENT_WEB) break;
            const auto p = run<AtspiObject>([&] { return parent(current); });
            if (!p.ok()) break;
            current = p.value;
        }
        return Result{AXError::noValue, {}};
    }
    default:
        return Result{AXError::attributeUnsupported, {}};
    }
}

auto LinuxAccessibility::State::knownAbout(const AtspiObject& o, int ancestors) -> std::vector<Known> {
    // What a click's reading asks of the element it read and of each element
    // above it.
    static constexpr Attr own[] = {Attr::role,  Attr::subrole,    Attr::parent,        Attr::window,
                                   Attr::title, Attr::help,       Attr::identifier,    Attr::domIdentifier,
                                   Attr::position, Attr::size};
    static constexpr Attr above[] = {Attr::role, Attr::subrole, Attr::parent};
    std::vector<Known> known;
    if (client.unanswered()) return known;
    AtspiObject current = o;
    for (int level = 0; level <= ancestors && !current.isNull() && !isApplication(current); ++level) {
        const AXElement element = wrap(current);
        const auto attrs = level == 0 ? std::span<const Attr>(own) : std::span<const Attr>(above);
        for (const Attr attr : attrs) {
            client.setPeeking(true);
            std::optional<Result> r = attribute(current, attr);
            const bool missed = client.missed();
            client.setPeeking(false);
            if (!r || missed) continue;
            if (r->first != AXError::success) r->second = {};
            known.push_back(Known{element, attr, std::move(*r)});
        }
        client.setPeeking(true);
        const auto next = parent(current);
        client.setPeeking(false);
        if (!next || !next->ok()) break;
        current = next->value;
    }
    return known;
}

auto LinuxAccessibility::State::attributes(const AtspiRef& ref, const std::vector<Attr>& attrs) -> std::vector<Result> {
    return attributesOf({&ref}, attrs).front();
}

auto LinuxAccessibility::State::attributesOf(const std::vector<const AtspiRef*>& refs, const std::vector<Attr>& attrs)
    -> std::vector<std::vector<Result>> {
    std::vector<std::vector<std::optional<Result>>> found(refs.size(),
                                                          std::vector<std::optional<Result>>(attrs.size()));
    std::vector<std::optional<AtspiObject>> objects(refs.size());
    for (std::size_t e = 0; e < refs.size(); ++e) {
        const AtspiRef& ref = *refs[e];
        if (ref.kind == Kind::systemWide) {
            for (std::size_t i = 0; i < attrs.size(); ++i) found[e][i] = readSystemWide(attrs[i]);
            continue;
        }
        if (ref.kind == Kind::object) objects[e] = ref.object;
        else objects[e] = appForPid(ref.pid);
        if (!objects[e]) {
            for (auto& f : found[e]) f = Result{AXError::cannotComplete, {}};
        }
    }
    client.resolve([&]() -> std::optional<bool> {
        bool all = true;
        for (std::size_t e = 0; e < refs.size(); ++e) {
            if (!objects[e]) continue;
            for (std::size_t i = 0; i < attrs.size(); ++i) {
                if (found[e][i]) continue;
                if (attrs[i] == Attr::unsupported) found[e][i] = Result{AXError::attributeUnsupported, {}};
                else found[e][i] = attribute(*objects[e], attrs[i]);
                if (!found[e][i]) all = false;
            }
        }
        return all ? std::optional<bool>(true) : std::nullopt;
    });
    // A request that went unanswered may have left any answer empty.
    const bool unanswered = client.unanswered();
    std::vector<std::vector<Result>> rows;
    rows.reserve(found.size());
    for (auto& row : found) {
        std::vector<Result> results;
        results.reserve(row.size());
        for (auto& f : row) {
            Result r = f.value_or(Result{AXError::cannotComplete, {}});
            if (unanswered) r = Result{AXError::cannotComplete, {}};
            results.push_back(std::move(r));
        }
        rows.push_back(std::move(results));
    }
    return rows;
}

}  // namespace tipwell
