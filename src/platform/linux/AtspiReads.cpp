#include "platform/linux/AtspiReads.h"

#include "model/AXNames.h"
#include "model/Text.h"
#include "platform/linux/AtspiDialogButtons.h"
#include "platform/linux/AtspiFocus.h"
#include "platform/linux/AtspiMenus.h"
#include "platform/linux/AtspiNameKey.h"
#include "platform/linux/AtspiValueReads.h"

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
        {AXAttribute::role(), Attr::role},
        {AXAttribute::subrole(), Attr::subrole},
        {QStringLiteral("AXRoleDescription"), Attr::roleDescription},
        {AXAttribute::title(), Attr::title},
        {AXAttribute::description(), Attr::description},
        {AXAttribute::help(), Attr::help},
        {AXAttribute::value(), Attr::value},
        {AXAttribute::parent(), Attr::parent},
        {AXAttribute::children(), Attr::children},
        {AXAttribute::position(), Attr::position},
        {AXAttribute::size(), Attr::size},
        {AXRole::window(), Attr::window},
        {QStringLiteral("AXTopLevelUIElement"), Attr::window},
        {AXAttribute::focused(), Attr::focused},
        {AXAttribute::enabled(), Attr::enabled},
        {AXAttribute::identifier(), Attr::identifier},
        {AXAttribute::domIdentifier(), Attr::domIdentifier},
        {AXAttribute::domClassList(), Attr::domClassList},
        {AXAttribute::url(), Attr::url},
        {AXAttribute::menuItemCmdChar(), Attr::cmdChar},
        {AXAttribute::menuItemCmdModifiers(), Attr::cmdModifiers},
        {AXAttribute::defaultButton(), Attr::defaultButton},
        {AXAttribute::cancelButton(), Attr::cancelButton},
        {AXAttribute::editableAncestor(), Attr::editableAncestor},
        {AXRole::menuBar(), Attr::menuBar},
        {QStringLiteral("AXWindows"), Attr::windows},
        {AXAttribute::focusedWindow(), Attr::focusedWindow},
        {QStringLiteral("AXMainWindow"), Attr::focusedWindow},
        {AXAttribute::focusedUIElement(), Attr::focusedElement},
        {AXAttribute::focusedApplication(), Attr::focusedApplication},
    };
    return table.value(name, Attr::unsupported);
}

auto AtspiReads::readSystemWide(Attr attr) -> Result {
    switch (attr) {
    case Attr::role: return {AXError::success, AXValue(AXRole::systemWide())};
    case Attr::focusedApplication: {
        const auto p = focus_.focusedPid();
        const auto app = p ? session_.appForPid(*p) : std::nullopt;
        if (!app) return {AXError::noValue, {}};
        return {AXError::success, AXValue(session_.wrap(*app))};
    }
    case Attr::focusedElement: {
        const auto p = focus_.focusedPid();
        const auto app = p ? session_.appForPid(*p) : std::nullopt;
        if (!app) return {AXError::noValue, {}};
        const auto f = focus_.focusedIn(*app);
        if (!f) return {AXError::noValue, {}};
        return {AXError::success, AXValue(session_.wrap(*f))};
    }
    default:
        return {AXError::attributeUnsupported, {}};
    }
}

auto AtspiReads::attribute(const AtspiObject& o, Attr attr) -> std::optional<Result> {
    if (isApplication(o)) return values_.applicationAttribute(o, attr);
    switch (attr) {
    case Attr::role:
    case Attr::subrole: {
        const auto m = session_.mapped(o);
        if (!m) return std::nullopt;
        if (!m->ok()) return Result{m->error, {}};
        if (attr == Attr::role) return Result{AXError::success, AXValue(m->value.role)};
        if (!m->value.subrole) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(*m->value.subrole)};
    }
    case Attr::roleDescription: {
        const auto t = session_.text(o, AtspiRequest::localizedRole);
        if (!t) return std::nullopt;
        if (!t->ok()) return Result{t->error, {}};
        return Result{AXError::success, AXValue(t->value)};
    }
    case Attr::title: {
        const auto n = session_.name(o);
        if (!n) return std::nullopt;
        if (!n->ok()) return Result{n->error, {}};
        if (!n->value.fromDescription) {
            if (n->value.text.contains(u'+')) {
                const auto r = session_.rawRole(o);
                if (!r) return std::nullopt;
                // The key a menu item's name ends with is not part of its title.
                const auto split = r->ok() && isMenuItemRole(r->value) ? AtspiNameKey::split(n->value.text)
                                                                       : std::nullopt;
                if (split) return Result{AXError::success, AXValue(split->label)};
            }
            return Result{AXError::success, AXValue(n->value.text)};
        }
        const auto d = session_.text(o, AtspiRequest::description);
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
        const auto n = session_.name(o);
        const auto d = session_.text(o, AtspiRequest::description);
        if (!n || !d) return std::nullopt;
        if (!d->ok()) return Result{d->error, {}};
        // A description that became the title is not help as well.
        if (n->ok() && n->value.fromDescription) return Result{AXError::noValue, {}};
        if (!d->value.isEmpty()) return Result{AXError::success, AXValue(d->value)};
        // GTK 4's menu button is a button around the button that takes the
        // click: its description ("Open recent document (Ctrl+K)") is the
        // inner one's.
        if (session_.knownGtk4(o.bus)) {
            const auto p = session_.parent(o);
            if (!p) return std::nullopt;
            if (p->ok() && !p->value.isNull()) {
                session_.ask(p->value, AtspiRequest::description);
                const auto r = session_.rawRole(p->value);
                const auto pd = session_.text(p->value, AtspiRequest::description);
                if (!r || !pd) return std::nullopt;
                const bool button =
                    r->ok() && (r->value == ATSPI_ROLE_PUSH_BUTTON || r->value == ATSPI_ROLE_TOGGLE_BUTTON);
                if (button && pd->ok() && !Text::isBlank(pd->value))
                    return Result{AXError::success, AXValue(pd->value)};
            }
        }
        return Result{AXError::noValue, {}};
    }
    case Attr::value: return values_.value(o);
    case Attr::parent: {
        const auto p = session_.parent(o);
        if (!p) return std::nullopt;
        if (!p->ok()) return Result{p->error, {}};
        if (p->value.isNull()) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(session_.wrap(p->value))};
    }
    case Attr::children: {
        const auto c = session_.children(o);
        if (!c) return std::nullopt;
        if (!c->ok()) return Result{c->error, {}};
        return Result{AXError::success, session_.elements(c->value)};
    }
    case Attr::position:
    case Attr::size: {
        const auto e = session_.extents(o);
        if (!e) return std::nullopt;
        if (!e->ok()) return Result{e->error, {}};
        if (attr == Attr::position) return Result{AXError::success, AXValue(QPointF(e->value.topLeft()))};
        return Result{AXError::success, AXValue(QSizeF(e->value.size()))};
    }
    case Attr::window: {
        const auto w = session_.windowOf(o);
        if (!w) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(session_.wrap(*w))};
    }
    case Attr::focused:
    case Attr::enabled: {
        const auto s = session_.states(o);
        if (!s) return std::nullopt;
        if (!s->ok()) return Result{s->error, {}};
        if (attr == Attr::focused) return Result{AXError::success, AXValue(has(s->value, ATSPI_STATE_FOCUSED))};
        return Result{AXError::success,
                      AXValue(has(s->value, ATSPI_STATE_ENABLED) || has(s->value, ATSPI_STATE_SENSITIVE))};
    }
    case Attr::identifier: {
        const auto t = session_.text(o, AtspiRequest::accessibleId);
        if (!t) return std::nullopt;
        if (!t->ok() || t->value.isEmpty()) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(t->value)};
    }
    case Attr::domIdentifier:
    case Attr::domClassList: {
        const AtspiAnswer* a = session_.ask(o, AtspiRequest::attributes);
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
    case Attr::url: return values_.url(o);
    case Attr::cmdChar:
    case Attr::cmdModifiers: return menus_.menuKey(o, attr);
    case Attr::defaultButton:
    case Attr::cancelButton: {
        const auto button = attr == Attr::defaultButton ? dialogs_.defaultButtonOf(o) : dialogs_.cancelButtonOf(o);
        if (!button) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(session_.wrap(*button))};
    }
    case Attr::editableAncestor: {
        AtspiObject current = o;
        for (int step = 0; step < 20 && !current.isNull() && !session_.client.pastDeadline(); ++step) {
            const auto r = session_.run<int>([&] { return session_.rawRole(current); });
            if (!r.ok()) break;
            const int cr = r.value;
            if (cr == ATSPI_ROLE_APPLICATION || cr == ATSPI_ROLE_FRAME || cr == ATSPI_ROLE_DIALOG ||
                cr == ATSPI_ROLE_WINDOW)
                break;
            const auto s = session_.run<std::uint64_t>([&] { return session_.states(current); });
            if (s.ok() && has(s.value, ATSPI_STATE_EDITABLE)) {
                return Result{AXError::success, AXValue(session_.wrap(current))};
            }
            if (cr == ATSPI_ROLE_DOCUMENT_WEB) break;
            const auto p = session_.run<AtspiObject>([&] { return session_.parent(current); });
            if (!p.ok()) break;
            current = p.value;
        }
        return Result{AXError::noValue, {}};
    }
    default:
        return Result{AXError::attributeUnsupported, {}};
    }
}

auto AtspiReads::knownAbout(const AtspiObject& o, int ancestors) -> std::vector<Known> {
    // What a click's reading asks of the element it read and of each element
    // above it.
    static constexpr Attr own[] = {Attr::role,  Attr::subrole,    Attr::parent,        Attr::window,
                                   Attr::title, Attr::help,       Attr::identifier,    Attr::domIdentifier,
                                   Attr::position, Attr::size};
    static constexpr Attr above[] = {Attr::role, Attr::subrole, Attr::parent};
    std::vector<Known> known;
    if (session_.client.unanswered()) return known;
    AtspiObject current = o;
    for (int level = 0; level <= ancestors && !current.isNull() && !isApplication(current); ++level) {
        const AXElement element = session_.wrap(current);
        const auto attrs = level == 0 ? std::span<const Attr>(own) : std::span<const Attr>(above);
        for (const Attr attr : attrs) {
            session_.client.setPeeking(true);
            std::optional<Result> r = attribute(current, attr);
            const bool missed = session_.client.missed();
            session_.client.setPeeking(false);
            if (!r || missed) continue;
            if (r->first != AXError::success) r->second = {};
            known.push_back(Known{element, attr, std::move(*r)});
        }
        session_.client.setPeeking(true);
        const auto next = session_.parent(current);
        session_.client.setPeeking(false);
        if (!next || !next->ok()) break;
        current = next->value;
    }
    return known;
}

auto AtspiReads::attributes(const AtspiRef& ref, const std::vector<Attr>& attrs) -> std::vector<Result> {
    return attributesOf({&ref}, attrs).front();
}

auto AtspiReads::attributesOf(const std::vector<const AtspiRef*>& refs, const std::vector<Attr>& attrs)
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
        else objects[e] = session_.appForPid(ref.pid);
        if (!objects[e]) {
            for (auto& f : found[e]) f = Result{AXError::cannotComplete, {}};
        }
    }
    session_.client.resolve([&]() -> std::optional<bool> {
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
    const bool unanswered = session_.client.unanswered();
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
