#include "platform/linux/AtspiSession.h"

#include "model/AXNames.h"
#include "model/Text.h"

#include <algorithm>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

void AtspiSession::reset() {
    apps.clear();
    pidByBus.clear();
    dialogPlaces.clear();
    gtk4ByBus.clear();
    noCollection.clear();
    surfaceShift.clear();
}

auto AtspiSession::ask(const AtspiObject& o, AtspiRequest r, std::int64_t argument) -> const AtspiAnswer* {
    if (const AtspiAnswer* placed = placedAnswer(o, r, argument)) return placed;
    return client.ask(o, r, argument);
}

auto AtspiSession::rawRole(const AtspiObject& o) -> std::optional<Got<int>> {
    return answer<int>(o, AtspiRequest::role, [](const AtspiAnswer* a) { return AtspiValues::integer(a); });
}

auto AtspiSession::states(const AtspiObject& o) -> std::optional<Got<std::uint64_t>> {
    return answer<std::uint64_t>(o, AtspiRequest::state,
                                 [](const AtspiAnswer* a) { return AtspiValues::states(a); });
}

auto AtspiSession::parent(const AtspiObject& o) -> std::optional<Got<AtspiObject>> {
    return answer<AtspiObject>(o, AtspiRequest::parent,
                               [](const AtspiAnswer* a) { return AtspiValues::object(a); });
}

auto AtspiSession::text(const AtspiObject& o, AtspiRequest r, std::int64_t argument)
-> std::optional<Got<QString>> {
    return answer<QString>(
        o, r, [](const AtspiAnswer* a) { return AtspiValues::string(a); }, argument);
}

auto AtspiSession::rawExtents(const AtspiObject& o) -> std::optional<Got<QRect>> {
    return answer<QRect>(o, AtspiRequest::extents, [](const AtspiAnswer* a) { return AtspiValues::rect(a); });
}

auto AtspiSession::extents(const AtspiObject& o) -> std::optional<Got<QRect>> {
    auto got = rawExtents(o);
    if (!got || !got->ok() || AtspiDetail::unknownExtents(got->value)) return got;
    const auto shift = surfaceShift.constFind(o.bus);
    if (shift != surfaceShift.constEnd()) got->value.translate(*shift);
    return got;
}

auto AtspiSession::mapped(const AtspiObject& o) -> std::optional<Got<AtspiRoles::Mapped>> {
    using G = Got<AtspiRoles::Mapped>;
    if (isApplication(o)) return G{AXError::success, {AXRole::application(), std::nullopt}};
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

auto AtspiSession::name(const AtspiObject& o) -> std::optional<Got<Name>> {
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

auto AtspiSession::showingChildren(const AtspiObject& o, int limit) -> std::optional<Got<QList<AtspiObject>>> {
    using G = Got<QList<AtspiObject>>;
    if (noCollection.contains(o.bus)) return G::failed(AXError::attributeUnsupported);
    const AtspiAnswer* a = ask(o, AtspiRequest::showingChildren);
    if (!a) return std::nullopt;
    if (a->status == AtspiAnswer::Status::unsupported) noCollection.insert(o.bus);
    if (!a->ok()) return G::failed(errorOf(*a));
    QList<AtspiObject> list = AtspiValues::objects(a).value_or(QList<AtspiObject>());
    list.removeIf([](const AtspiObject& x) { return x.isNull(); });
    if (list.size() > limit) list.resize(limit);
    return G{AXError::success, list};
}

auto AtspiSession::children(const AtspiObject& o, int limit) -> std::optional<Got<QList<AtspiObject>>> {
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

auto AtspiSession::childrenOfAll(const std::vector<AtspiObject>& objects, int limit)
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

auto AtspiSession::prefetch(const QList<AtspiObject>& objects,
                            std::initializer_list<AtspiRequest> requests) -> void {
    for (const AtspiObject& o : objects)
        for (AtspiRequest r : requests) ask(o, r);
    client.round();
}

auto AtspiSession::wrap(const AtspiObject& o) const -> AXElement {
    if (o.isNull()) return {};
    return AXElement(std::make_shared<AtspiRef>(Kind::object, o, pidByBus.value(o.bus, 0)));
}

auto AtspiSession::elements(const QList<AtspiObject>& list) const -> AXValue {
    AXValue::List values;
    values.reserve(list.size());
    for (const AtspiObject& o : list) values.emplace_back(wrap(o));
    return AXValue(std::move(values));
}

auto AtspiSession::pidOfBus(const QString& bus) -> qint32 {
    if (bus.isEmpty()) return 0;
    auto it = pidByBus.constFind(bus);
    if (it != pidByBus.constEnd()) return it.value();
    const auto got = run<std::int64_t>([&]() -> std::optional<Got<std::int64_t>> {
        const AtspiAnswer* a = ask(AtspiObject{bus, QStringLiteral("/")}, AtspiRequest::processId);
        if (!a) return std::nullopt;
        if (!a->ok()) return Got<std::int64_t>::failed(errorOf(*a));
        return Got<std::int64_t>{AXError::success, AtspiValues::integer(a).value_or(0)};
    });
    if (!got.ok() || got.value <= 0 || got.value > INT32_MAX) return 0;
    pidByBus.insert(bus, static_cast<qint32>(got.value));
    return static_cast<qint32>(got.value);
}

auto AtspiSession::appForPid(qint32 pid) -> std::optional<AtspiObject> {
    if (pid <= 0) return std::nullopt;
    auto it = apps.find(pid);
    if (it != apps.end()) {
        if (!processGone(pid)) return it->second;
        apps.erase(it);
        return std::nullopt;
    }
    const auto listed = run<QList<AtspiObject>>([&] { return children(registryRoot()); });
    if (!listed.ok()) return std::nullopt;
    QSet<QString> present;
    for (const AtspiObject& app : listed.value) {
        present.insert(app.bus);
        if (!pidByBus.contains(app.bus)) ask(AtspiObject{app.bus, QStringLiteral("/")}, AtspiRequest::processId);
    }
    client.round();
    for (auto p = pidByBus.begin(); p != pidByBus.end();) {
        if (present.contains(p.key())) {
            ++p;
        } else {
            client.forgetBus(p.key());
            p = pidByBus.erase(p);
        }
    }
    apps.clear();
    for (const AtspiObject& app : listed.value) {
        const qint32 p = pidOfBus(app.bus);
        if (p > 0 && !apps.count(p)) apps.emplace(p, app);
    }
    it = apps.find(pid);
    if (it == apps.end()) return std::nullopt;
    return it->second;
}

auto AtspiSession::windowOf(const AtspiObject& o) -> std::optional<AtspiObject> {
    AtspiObject current = o;
    for (int step = 0; step < 64; ++step) {
        if (isApplication(current)) return std::nullopt;
        const auto p = run<AtspiObject>([&] { return parent(current); });
        if (!p.ok() || p.value.isNull()) return std::nullopt;
        if (isApplication(p.value)) {
            const auto m = run<AtspiRoles::Mapped>([&] { return mapped(current); });
            if (m.ok() && m.value.role == AXRole::window()) return current;
            return std::nullopt;
        }
        current = p.value;
    }
    return std::nullopt;
}

auto AtspiSession::knownExtents(const AtspiObject& o) -> std::optional<QRect> {
    const auto e = extents(o);
    if (!e || !e->ok()) return std::nullopt;
    return e->value;
}

auto AtspiSession::showing(const AtspiObject& o) -> bool {
    const auto s = states(o);
    if (!s || !s->ok()) return false;
    return has(s->value, ATSPI_STATE_SHOWING) || (knownGtk4(o.bus) && has(s->value, ATSPI_STATE_VISIBLE));
}

auto AtspiSession::isGtk4(const AtspiObject& app) -> bool {
    const auto known = gtk4ByBus.constFind(app.bus);
    if (known != gtk4ByBus.constEnd()) return *known;
    ask(app, AtspiRequest::toolkitName);
    ask(app, AtspiRequest::toolkitVersion);
    const auto name = run<QString>([&] { return text(app, AtspiRequest::toolkitName); });
    const auto version = run<QString>([&] { return text(app, AtspiRequest::toolkitVersion); });
    // Not known while the application does not answer: asked again.
    if (name.error == AXError::cannotComplete || version.error == AXError::cannotComplete) return false;
    const bool gtk4 = name.ok() && version.ok() && name.value.compare(QLatin1String("GTK"), Qt::CaseInsensitive) == 0 &&
                      version.value.startsWith(QLatin1String("4."));
    gtk4ByBus.insert(app.bus, gtk4);
    return gtk4;
}

auto AtspiSession::placesOf(const AtspiObject& window) const -> const DialogPlaces* {
    for (const DialogPlaces& p : dialogPlaces) {
        if (p.window == window) return &p;
    }
    return nullptr;
}

auto AtspiSession::placedAnswer(const AtspiObject& o, AtspiRequest r, std::int64_t argument) const
-> const AtspiAnswer* {
    if (argument != 0) return nullptr;
    const auto now = Clock::now();
    const bool changing = r == AtspiRequest::state || r == AtspiRequest::extents;
    for (const DialogPlaces& p : dialogPlaces) {
        if (p.serveUntil < now) continue;
        if (changing && (p.pressScope == 0 || p.pressScope != client.scope())) continue;
        const auto a = p.answers.constFind({o, static_cast<int>(r)});
        if (a != p.answers.constEnd()) return &a.value();
    }
    return nullptr;
}

}  // namespace tipwell
