#include "platform/linux/LinuxAccessibility.h"

#include "model/Log.h"
#include "model/Text.h"
#include "platform/linux/AtspiClient.h"
#include "platform/linux/AtspiKeyBinding.h"
#include "platform/linux/AtspiRoles.h"
#include "platform/linux/AtspiWorker.h"
#include "platform/linux/CancelWords.h"
#include "platform/linux/DefaultButtons.h"
#include "platform/linux/KeyPrivacy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <atspi/atspi-constants.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>
#include <unordered_map>

namespace tipwell {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString appRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// Every application's root object has this path on its own connection.
bool isApplication(const AtspiObject& o) { return o.path == appRootPath; }

AtspiObject registryRoot() {
    return AtspiObject{QStringLiteral("org.a11y.atspi.Registry"), appRootPath};
}

enum class Kind { object, pendingApplication, systemWide };

// One handle: what identifies the object (its connection and path), so that
// comparing and hashing never need the worker.
class AtspiRef final : public AXElementRef {
public:
    AtspiRef(Kind k, AtspiObject o, qint32 p) : kind(k), object(std::move(o)), pid(p) {}
    bool equals(const AXElementRef& other) const override {
        const auto* r = dynamic_cast<const AtspiRef*>(&other);
        if (!r || r->kind != kind) return false;
        switch (kind) {
        case Kind::object: return object == r->object;
        case Kind::pendingApplication: return pid == r->pid;
        case Kind::systemWide: return true;
        }
        return false;
    }
    std::size_t hash() const override {
        switch (kind) {
        case Kind::object: return qHash(object);
        case Kind::pendingApplication: return ::qHash(pid);
        case Kind::systemWide: return 0x5157;
        }
        return 0;
    }

    const Kind kind;
    const AtspiObject object;
    const qint32 pid;
    // Seconds; below 0: the global timeout.
    mutable std::atomic<double> timeout{-1};
};

enum class Attr {
    role, subrole, roleDescription, title, description, help, value, parent, children, position, size, window,
    focused, enabled, identifier, domIdentifier, domClassList, url, cmdChar, cmdModifiers, defaultButton,
    cancelButton, editableAncestor, menuBar, windows, focusedWindow, focusedElement, focusedApplication, unsupported
};

Attr attributeNamed(const QString& name) {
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

using Result = std::pair<AXError, AXValue>;

// What one derivation found: a value, or the error that ended it.
template <class T> struct Got {
    AXError error = AXError::success;
    T value{};
    bool ok() const { return error == AXError::success; }
    static Got failed(AXError e) { return Got{e, T{}}; }
};

AXError errorOf(const AtspiAnswer& a) {
    switch (a.status) {
    case AtspiAnswer::Status::ok: return AXError::success;
    case AtspiAnswer::Status::unanswered: return AXError::cannotComplete;
    case AtspiAnswer::Status::gone: return AXError::invalidUIElement;
    case AtspiAnswer::Status::unsupported: return AXError::attributeUnsupported;
    case AtspiAnswer::Status::failed: return AXError::failure;
    }
    return AXError::failure;
}

bool has(std::uint64_t states, AtspiStateType s) { return (states >> s) & 1u; }

// Extents that say nothing about where the object is: toolkits report
// -1,-1 (or the smallest integers) for objects they do not place.
bool unknownExtents(const QRect& r) {
    return r.width() <= 0 || r.height() <= 0 || r.x() <= -1000000 || r.y() <= -1000000 ||
           (r.x() == -1 && r.y() == -1);
}

bool processGone(qint32 pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// Roles whose objects may hold a window's dialog buttons.
bool holdsDialogButtons(int role) {
    switch (role) {
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_GLASS_PANE:
    case ATSPI_ROLE_OPTION_PANE:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_FOOTER:
    case ATSPI_ROLE_INFO_BAR:
    case ATSPI_ROLE_VIEWPORT:
    case ATSPI_ROLE_UNKNOWN:
        return true;
    default:
        return false;
    }
}

bool isPopupRole(int role) {
    return role == ATSPI_ROLE_POPUP_MENU || role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_WINDOW ||
           role == ATSPI_ROLE_TOOL_TIP || role == ATSPI_ROLE_LIST || role == ATSPI_ROLE_LIST_BOX ||
           role == ATSPI_ROLE_COMBO_BOX;
}

// Roles of what lies inside an open menu or list popup: the focus there says
// the popup's tree is in reach below it.
bool insidePopupRole(int role) {
    switch (role) {
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_COMBO_BOX:
        return true;
    default:
        return false;
    }
}

// How long the reading of a window's dialog buttons is kept: for the press's
// and the release's reading of one click.
constexpr auto dialogButtonsKept = 1s;
// Dialog buttons are looked for among this many elements of a window, at most
// this deep.
constexpr int defaultButtonBudget = 40;
constexpr int defaultButtonDepth = 6;
// A hit test looks at no more elements than this beside the application's
// own answers.
constexpr int hitTestBudget = 150;
// How long a hit test waits before it looks again for a popup's tree.
constexpr auto popupRetry = 15ms;
// How long after a key its application is taken to have handled it, and how
// long a key waits for its verdict at most.
constexpr auto keyHandled = 50ms;
constexpr auto keyVerdictWait = 1s;

}  // namespace

// Receives focus and window activation events on the worker.
class FocusListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QDBusMessage&)>;
    FocusListener(Handler focus, Handler activation) : focus_(std::move(focus)), activation_(std::move(activation)) {}
public Q_SLOTS:
    void stateChanged(const QDBusMessage& message) { focus_(message); }
    void activated(const QDBusMessage& message) { activation_(message); }

private:
    Handler focus_;
    Handler activation_;
};

struct LinuxAccessibility::State {
    AtspiClient client;
    Windows windows;
    std::shared_ptr<KeyPrivacy> privacy;
    std::unordered_map<qint32, AtspiObject> apps;
    QHash<QString, qint32> pidByBus;
    std::optional<AtspiObject> focused;
    std::unique_ptr<FocusListener> listener;
    std::optional<QDBusConnection> session;
    QString sessionName;
    // Each window's dialog buttons as last read, a little while.
    struct DialogButtons {
        QList<DefaultButtons::Button> buttons;  // push buttons, the last ones first
        Clock::time_point at;
        bool complete = true;
    };
    // The last hit test met a popup on top whose tree it could not read
    // (not yet there, or the focus not yet inside it).
    bool popupUnread = false;
    QHash<AtspiObject, DialogButtons> dialogButtons;
    DefaultButtons defaultButtons;
    // The window last activated, whose dialog buttons are to be read.
    std::optional<AtspiObject> activatedWindow;
    // The latest key moment a settling of the focus is under way for.
    std::optional<Clock::time_point> settling;

    explicit State(QDBusConnection bus) : client(std::move(bus)) {}
    ~State() {
        if (session) QDBusConnection::disconnectFromBus(sessionName);
    }

    // ----- the derivations: each answers, or notes what it needs and answers nothing -----

    const AtspiAnswer* ask(const AtspiObject& o, AtspiRequest r, std::int64_t argument = 0) {
        return client.ask(o, r, argument);
    }

    // One answer decoded: nothing while it is still to come, the request's
    // error when it failed, `failure` when it does not decode.
    template <typename T, typename Decode>
    std::optional<Got<T>> answer(const AtspiObject& o, AtspiRequest r, Decode decode, std::int64_t argument = 0) {
        const AtspiAnswer* a = ask(o, r, argument);
        if (!a) return std::nullopt;
        if (!a->ok()) return Got<T>::failed(errorOf(*a));
        const auto value = decode(a);
        if (!value) return Got<T>::failed(AXError::failure);
        return Got<T>{AXError::success, static_cast<T>(*value)};
    }

    std::optional<Got<int>> rawRole(const AtspiObject& o) {
        return answer<int>(o, AtspiRequest::role, [](const AtspiAnswer* a) { return AtspiValues::integer(a); });
    }

    std::optional<Got<std::uint64_t>> states(const AtspiObject& o) {
        return answer<std::uint64_t>(o, AtspiRequest::state,
                                     [](const AtspiAnswer* a) { return AtspiValues::states(a); });
    }

    // The parent; a null object when there is none.
    std::optional<Got<AtspiObject>> parent(const AtspiObject& o) {
        return answer<AtspiObject>(o, AtspiRequest::parent,
                                   [](const AtspiAnswer* a) { return AtspiValues::object(a); });
    }

    std::optional<Got<QString>> text(const AtspiObject& o, AtspiRequest r, std::int64_t argument = 0) {
        return answer<QString>(
            o, r, [](const AtspiAnswer* a) { return AtspiValues::string(a); }, argument);
    }

    std::optional<Got<QRect>> extents(const AtspiObject& o) {
        return answer<QRect>(o, AtspiRequest::extents, [](const AtspiAnswer* a) { return AtspiValues::rect(a); });
    }

    std::optional<Got<AtspiRoles::Mapped>> mapped(const AtspiObject& o) {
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

    // The accessible name as assistive technologies read it: the name, else
    // the names of the labels that label it; `fromDescription` tells the
    // caller to fall back on the description. Trimmed: GTK pads the names of
    // menu items with spaces.
    struct Name {
        QString text;
        bool fromDescription = false;
    };
    std::optional<Got<Name>> name(const AtspiObject& o) {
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

    // The children, in order: at most `limit` of them.
    std::optional<Got<QList<AtspiObject>>> children(const AtspiObject& o, int limit = AtspiValues::maxItems) {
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

    // ----- running derivations -----

    // Runs one derivation to its end (rounds between tries); a failure when
    // it cannot finish.
    template <class T, class F> Got<T> run(F derive) {
        auto got = client.resolve(derive);
        if (!got) return Got<T>::failed(AXError::cannotComplete);
        return *got;
    }

    // The children of each object, fetched together.
    std::vector<QList<AtspiObject>> childrenOfAll(const std::vector<AtspiObject>& objects, int limit) {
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

    // Asks the same requests of every object, in one round.
    void prefetch(const QList<AtspiObject>& objects, std::initializer_list<AtspiRequest> requests) {
        for (const AtspiObject& o : objects)
            for (AtspiRequest r : requests) ask(o, r);
        client.round();
    }

    // Breadth first below `root`, level by level (the requests of one level go
    // out together): the first element `match` accepts, after `wanted` was
    // fetched for it; below the elements `into` accepts. At most `budget`
    // elements and `maxDepth` levels; children from the last when `fromEnd`.
    template <class Match, class Into>
    std::optional<AtspiObject> findBelow(const AtspiObject& root, int maxDepth, int budget,
                                         std::initializer_list<AtspiRequest> wanted, Match match, Into into,
                                         bool fromEnd = false, int perNode = 200) {
        std::vector<AtspiObject> level{root};
        for (int depth = 1; depth <= maxDepth && !level.empty() && budget > 0; ++depth) {
            if (client.pastDeadline()) break;
            const auto lists = childrenOfAll(level, perNode);
            QList<AtspiObject> candidates;
            for (const auto& list : lists) {
                for (qsizetype i = 0; i < list.size() && budget > 0; ++i) {
                    candidates.append(fromEnd ? list[list.size() - 1 - i] : list[i]);
                    --budget;
                }
            }
            prefetch(candidates, wanted);
            std::vector<AtspiObject> next;
            for (const AtspiObject& c : candidates) {
                if (match(c)) return c;
                if (into(c)) next.push_back(c);
            }
            level = std::move(next);
        }
        return std::nullopt;
    }

    // ----- applications and processes -----

    qint32 pidOfBus(const QString& bus) {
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

    // The application object of a process, from the registry's list. The
    // bookkeeping of applications that left the bus goes with the list.
    std::optional<AtspiObject> appForPid(qint32 pid) {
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

    // ----- windows and hit tests -----

    // The top-level window an object lies in: the ancestor whose parent is the
    // application, when it reads as a window.
    std::optional<AtspiObject> windowOf(const AtspiObject& o) {
        AtspiObject current = o;
        for (int step = 0; step < 64; ++step) {
            if (isApplication(current)) return std::nullopt;
            const auto p = run<AtspiObject>([&] { return parent(current); });
            if (!p.ok() || p.value.isNull()) return std::nullopt;
            if (isApplication(p.value)) {
                const auto m = run<AtspiRoles::Mapped>([&] { return mapped(current); });
                if (m.ok() && m.value.role == QLatin1String("AXWindow")) return current;
                return std::nullopt;
            }
            current = p.value;
        }
        return std::nullopt;
    }

    std::optional<QRect> knownExtents(const AtspiObject& o) {
        const auto e = extents(o);
        if (!e || !e->ok()) return std::nullopt;
        return e->value;
    }

    bool showing(const AtspiObject& o) {
        const auto s = states(o);
        return s && s->ok() && has(s->value, ATSPI_STATE_SHOWING);
    }

    // The window of an application under a point: the one that matches the
    // top window of the process there, else the smallest that holds it.
    std::optional<AtspiObject> windowAt(const AtspiObject& app, QPoint point, const std::optional<QRect>& xBounds) {
        const auto kids = run<QList<AtspiObject>>([&] { return children(app, 200); });
        if (!kids.ok()) return std::nullopt;
        prefetch(kids.value, {AtspiRequest::state, AtspiRequest::extents});
        std::optional<AtspiObject> best;
        qint64 bestScore = -1;
        for (const AtspiObject& w : kids.value) {
            const auto s = states(w);
            if (!s || !s->ok() || !has(s->value, ATSPI_STATE_SHOWING) || has(s->value, ATSPI_STATE_ICONIFIED))
                continue;
            const auto rect = knownExtents(w);
            if (!rect || !rect->contains(point)) continue;
            const qint64 area = qint64(rect->width()) * rect->height();
            qint64 score;
            if (xBounds && xBounds->adjusted(-2, -2, 2, 2).contains(*rect)) score = (qint64(1) << 62) + area;
            else score = (qint64(1) << 61) - area;
            if (score > bestScore) {
                bestScore = score;
                best = w;
            }
        }
        return best;
    }

    // Among the children of `node`, the one under the point: by its extents,
    // else inside a child whose extents are unknown (a notebook page, a
    // viewport), up to `unknownLevels` levels down.
    std::optional<AtspiObject> childAt(const AtspiObject& node, QPoint point, int unknownLevels, int& budget,
                                       const std::optional<QRect>& within = std::nullopt) {
        if (budget <= 0 || client.pastDeadline()) return std::nullopt;
        const auto kids = run<QList<AtspiObject>>([&] { return children(node, 200); });
        if (!kids.ok() || kids.value.isEmpty()) return std::nullopt;
        budget -= static_cast<int>(kids.value.size());
        prefetch(kids.value, {AtspiRequest::state, AtspiRequest::extents});
        QList<AtspiObject> unknown;
        for (const AtspiObject& k : kids.value) {
            if (!showing(k)) continue;
            const auto rect = knownExtents(k);
            if (!rect || unknownExtents(*rect)) {
                unknown.append(k);
                continue;
            }
            if (!rect->contains(point)) continue;
            if (within && !within->adjusted(-2, -2, 2, 2).contains(*rect)) continue;
            return k;
        }
        if (unknownLevels <= 0) return std::nullopt;
        for (const AtspiObject& k : unknown.mid(0, 8)) {
            if (auto found = childAt(k, point, unknownLevels - 1, budget, within)) return found;
        }
        return std::nullopt;
    }

    // The deepest object under the point, from `start` down: the
    // application's own answers first; where it has none, the children by
    // their extents.
    AtspiObject descend(AtspiObject current, QPoint point) {
        int budget = hitTestBudget;
        for (int depth = 0; depth < 64 && !client.pastDeadline(); ++depth) {
            const std::int64_t at = AtspiClient::packPoint(point.x(), point.y());
            // Asked along, in the same round: whether there are children to
            // look at when the application finds none, and what a reading of
            // the element's ancestors asks next.
            ask(current, AtspiRequest::childCount);
            ask(current, AtspiRequest::role);
            ask(current, AtspiRequest::parent);
            const auto child = run<AtspiObject>([&]() -> std::optional<Got<AtspiObject>> {
                const AtspiAnswer* a = ask(current, AtspiRequest::accessibleAtPoint, at);
                if (!a) return std::nullopt;
                if (!a->ok()) return Got<AtspiObject>::failed(errorOf(*a));
                return Got<AtspiObject>{AXError::success, AtspiValues::object(a).value_or(AtspiObject())};
            });
            if (child.ok() && !child.value.isNull() && !(child.value == current)) {
                current = child.value;
                continue;
            }
            if (child.error == AXError::cannotComplete) break;
            std::optional<AtspiObject> next = childAt(current, point, 2, budget);
            if (!next) break;
            current = *next;
        }
        return current;
    }

    // Under a popup window (a menu, a list) of the application: the popup's
    // element at the point. Popups are top-level objects of the application,
    // or (menus attached to a menu bar or a widget) lie below the object that
    // has the focus while they are open.
    std::optional<AtspiObject> inPopup(const AtspiObject& app, qint32 pid, QPoint point, const QRect& bounds) {
        const auto kids = run<QList<AtspiObject>>([&] { return children(app, 200); });
        if (kids.ok()) {
            prefetch(kids.value, {AtspiRequest::state, AtspiRequest::extents, AtspiRequest::role});
            for (const AtspiObject& w : kids.value) {
                const auto rect = knownExtents(w);
                if (!showing(w) || !rect || !rect->contains(point)) continue;
                if (!bounds.adjusted(-2, -2, 2, 2).contains(*rect)) continue;
                const auto r = rawRole(w);
                if (r && r->ok() && isPopupRole(r->value)) return descend(w, point);
            }
        }
        if (!focused || pidOfBus(focused->bus) != pid) return std::nullopt;
        // Only a focus inside a menu or list leads into the popup: from
        // anywhere else, what fits in the popup's bounds lies beneath it.
        const auto focusRole = run<int>([&] { return rawRole(*focused); });
        if (!focusRole.ok() || !insidePopupRole(focusRole.value)) return std::nullopt;
        int budget = hitTestBudget;
        AtspiObject node = *focused;
        for (int up = 0; up < 3 && !node.isNull() && !isApplication(node); ++up) {
            if (auto found = childAt(node, point, 1, budget, bounds)) return descend(*found, point);
            const auto p = run<AtspiObject>([&] { return parent(node); });
            if (!p.ok()) break;
            node = p.value;
        }
        return std::nullopt;
    }

    std::pair<AXError, std::optional<AtspiObject>> hitTest(const AtspiRef& root, QPoint point) {
        std::optional<AtspiObject> app;
        qint32 pid = 0;
        std::optional<Windows::TopWindow> top;
        if (root.kind == Kind::systemWide) {
            top = windows.topWindowAt ? windows.topWindowAt(QPointF(point), std::nullopt) : std::nullopt;
            if (!top || !top->pid) return {AXError::noValue, std::nullopt};
            pid = *top->pid;
            app = appForPid(pid);
        } else if (root.kind == Kind::pendingApplication) {
            pid = root.pid;
            app = appForPid(pid);
        } else if (!isApplication(root.object)) {
            return {AXError::success, descend(root.object, point)};
        } else {
            app = root.object;
            pid = pidOfBus(app->bus);
        }
        if (!app) return {root.kind == Kind::systemWide ? AXError::noValue : AXError::cannotComplete, std::nullopt};
        if (root.kind != Kind::systemWide)
            top = windows.topWindowAt ? windows.topWindowAt(QPointF(point), pid) : std::nullopt;
        popupUnread = false;
        if (top && top->popup) {
            if (auto found = inPopup(*app, pid, point, top->bounds)) return {AXError::success, found};
            // A popup is on top here: the click is on it, never on the window
            // beneath. Its tree may come a moment after it shows.
            popupUnread = true;
            return {AXError::noValue, std::nullopt};
        }
        const auto window = windowAt(*app, point, top ? std::optional<QRect>(top->bounds) : std::nullopt);
        if (!window) return {AXError::noValue, std::nullopt};
        return {AXError::success, descend(*window, point)};
    }

    // ----- focus -----

    std::optional<AtspiObject> activeWindow(const AtspiObject& app) {
        const auto kids = run<QList<AtspiObject>>([&] { return children(app, 200); });
        if (!kids.ok()) return std::nullopt;
        prefetch(kids.value, {AtspiRequest::state});
        std::optional<AtspiObject> first;
        for (const AtspiObject& w : kids.value) {
            const auto s = states(w);
            if (!s || !s->ok()) continue;
            if (has(s->value, ATSPI_STATE_ACTIVE)) return w;
            if (!first && has(s->value, ATSPI_STATE_SHOWING)) first = w;
        }
        return first;
    }

    bool hasFocusNow(const AtspiObject& o) {
        const auto s = run<std::uint64_t>([&] { return states(o); });
        return s.ok() && has(s.value, ATSPI_STATE_FOCUSED) && !has(s.value, ATSPI_STATE_DEFUNCT);
    }

    // The element followed from focus events keeps the focus until another
    // event says otherwise (an open GTK menu has it without the focused
    // state); it only has to be there still.
    bool followedStillThere() {
        if (!focused) return false;
        const auto s = run<std::uint64_t>([&] { return states(*focused); });
        return s.ok() && !has(s.value, ATSPI_STATE_DEFUNCT);
    }

    std::optional<AtspiObject> focusedIn(const AtspiObject& app) {
        if (focused && focused->bus == app.bus && followedStillThere()) return focused;
        const auto window = activeWindow(app);
        if (!window) return std::nullopt;
        if (hasFocusNow(*window)) return window;
        return findBelow(
            *window, 30, 400, {AtspiRequest::state},
            [&](const AtspiObject& o) {
                const auto s = states(o);
                return s && s->ok() && has(s->value, ATSPI_STATE_FOCUSED);
            },
            [&](const AtspiObject& o) {
                const auto s = states(o);
                return s && s->ok() && has(s->value, ATSPI_STATE_SHOWING);
            });
    }

    std::optional<qint32> focusedPid() {
        if (followedStillThere()) {
            const qint32 p = pidOfBus(focused->bus);
            if (p > 0 && !processGone(p)) return p;
        }
        if (windows.activePid) return windows.activePid();
        return std::nullopt;
    }

    // The element with the keyboard focus is now `o` (nothing: none known).
    void follow(std::optional<AtspiObject> o) {
        focused = std::move(o);
        bool secure = false;
        if (focused) {
            const auto r = run<int>([&] { return rawRole(*focused); });
            // Keys typed into a password field are nobody's business.
            secure = r.ok() && r.value == ATSPI_ROLE_PASSWORD_TEXT;
        }
        privacy->setSecure(secure, Clock::now());
    }

    void focusEvent(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        if (args.isEmpty() || args.constFirst().toString() != QLatin1String("focused")) return;
        const AtspiObject source{message.service(), message.path()};
        if (source.isNull()) return;
        const bool gained = args.size() > 1 && args.at(1).toInt() != 0;
        client.beginTask(150, Clock::now() + 300ms, 0);
        if (gained) {
            follow(source);
        } else if (focused == source) {
            follow(std::nullopt);
        }
    }

    // Another application's window is active: the keyboard is its own. Its
    // focused element is looked up unless it is the one followed already,
    // since a field keeps its focus while its window is in the background and
    // no focus event need come when the window is back (nor for the focus
    // there already was when the program started).
    void activeChanged(std::optional<qint32> pid) {
        if (focused && pid && pidOfBus(focused->bus) == *pid) return;
        std::optional<AtspiObject> found;
        if (pid) {
            if (const auto app = appForPid(*pid)) found = focusedIn(*app);
        }
        follow(found);
    }

    // Keys typed up to `typedAt` are judged once the applications that may
    // have moved the focus for them have answered a request sent after they
    // had time to handle those keys: their focus events came before the
    // answer.
    void settle(Clock::time_point typedAt, QObject* context) {
        if (privacy->settledPast(typedAt)) return;
        if (settling && *settling >= typedAt) return;
        settling = typedAt;
        pingAfter(typedAt + keyHandled, context);
    }

    void pingAfter(Clock::time_point when, QObject* context) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
        if (wait.count() <= 0) {
            ping(context);
            return;
        }
        QTimer::singleShot(wait, Qt::PreciseTimer, context, [this, context, when] { pingAfter(when, context); });
    }

    void ping(QObject* context) {
        const Clock::time_point sentAt = Clock::now();
        QSet<QString> targets;
        if (focused) targets.insert(focused->bus);
        if (windows.activePid) {
            client.beginTask(150, sentAt + 300ms, 0);
            if (const auto active = windows.activePid()) {
                if (const auto app = appForPid(*active)) targets.insert(app->bus);
            }
        }
        auto done = [this, sentAt] {
            privacy->settle(sentAt - keyHandled);
            if (settling && *settling <= sentAt - keyHandled) settling.reset();
        };
        if (targets.isEmpty()) {
            done();
            return;
        }
        auto outstanding = std::make_shared<int>(static_cast<int>(targets.size()));
        for (const QString& bus : targets) {
            // Answered where the application handles its input (a bare ping
            // may be answered by a thread of its own, before the input).
            const QDBusMessage ping = QDBusMessage::createMethodCall(
                bus, appRootPath, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRole"));
            auto* watcher = new QDBusPendingCallWatcher(client.bus().asyncCall(ping, 500), context);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                             [watcher, outstanding, done] {
                                 watcher->deleteLater();
                                 // An error answer orders the events just as well.
                                 if (--*outstanding == 0) done();
                             });
        }
    }

    // ----- attributes -----

    Result readSystemWide(Attr attr) {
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

    static AXElement wrap(const AtspiObject& o) {
        if (o.isNull()) return {};
        return AXElement(std::make_shared<AtspiRef>(Kind::object, o, 0));
    }

    static AXValue elements(const QList<AtspiObject>& list) {
        AXValue::List values;
        values.reserve(list.size());
        for (const AtspiObject& o : list) values.emplace_back(wrap(o));
        return AXValue(std::move(values));
    }

    // Menu bars live inside a window here; the active window's first.
    std::optional<AtspiObject> menuBarIn(const AtspiObject& app) {
        const auto kids = run<QList<AtspiObject>>([&] { return children(app, 50); });
        if (!kids.ok()) return std::nullopt;
        QList<AtspiObject> order = kids.value;
        if (const auto active = activeWindow(app)) order.prepend(*active);
        auto isBar = [&](const AtspiObject& o) {
            const auto r = rawRole(o);
            return r && r->ok() && r->value == ATSPI_ROLE_MENU_BAR;
        };
        prefetch(order, {AtspiRequest::role});
        for (const AtspiObject& w : order) {
            if (client.pastDeadline()) break;
            if (isBar(w)) return w;
            if (auto bar = findBelow(w, 4, 300, {AtspiRequest::role}, isBar, [](const AtspiObject&) { return true; }))
                return bar;
        }
        return std::nullopt;
    }

    // A window's push buttons where dialog buttons can be (containers, the
    // last children first), among a few dozen elements, with their states;
    // a complete reading is kept for the window a little while.
    DialogButtons dialogButtonsOf(const AtspiObject& window) {
        const auto now = Clock::now();
        auto kept = dialogButtons.constFind(window);
        if (kept != dialogButtons.constEnd() && now - kept->at < dialogButtonsKept) return *kept;
        DialogButtons found{{}, now, true};
        findBelow(
            window, defaultButtonDepth, defaultButtonBudget, {AtspiRequest::role, AtspiRequest::state},
            [&](const AtspiObject& o) {
                const auto r = rawRole(o);
                if (r && r->ok() && r->value == ATSPI_ROLE_PUSH_BUTTON) {
                    const auto s = states(o);
                    found.buttons.append(DefaultButtons::Button{o, s && s->ok() ? s->value : 0});
                }
                return false;
            },
            [&](const AtspiObject& o) {
                const auto r = rawRole(o);
                return r && r->ok() && holdsDialogButtons(r->value);
            },
            true, 50);
        found.complete = !client.unanswered();
        if (!found.complete) return found;  // not kept: it may lack some
        if (dialogButtons.size() > 200) dialogButtons.clear();
        dialogButtons.insert(window, found);
        return found;
    }

    // The default of a window, from a reading of its buttons before any was
    // pressed where the present one cannot be believed.
    std::optional<AtspiObject> defaultButtonOf(const AtspiObject& window) {
        const DialogButtons read = dialogButtonsOf(window);
        return defaultButtons.read(window, read.buttons, read.complete);
    }

    // Whether a window is a dialog (a file chooser, an alert, …).
    bool isDialog(const AtspiObject& window) {
        const auto m = run<AtspiRoles::Mapped>([&] { return mapped(window); });
        return m.ok() && m.value.subrole == QLatin1String("AXDialog");
    }

    // The button of a dialog that Esc presses: toolkits mark none, so it is
    // the push button named with the toolkit's word for cancel or close.
    std::optional<AtspiObject> cancelButtonOf(const AtspiObject& window) {
        if (!isDialog(window)) return std::nullopt;
        const DialogButtons read = dialogButtonsOf(window);
        QList<AtspiObject> buttons;
        for (const auto& b : read.buttons) buttons.append(b.object);
        prefetch(buttons, {AtspiRequest::name});
        const QSet<QString>& words = CancelWords::ofUser();
        for (const AtspiObject& button : buttons) {
            const auto n = run<QString>([&] { return text(button, AtspiRequest::name); });
            if (n.ok() && words.contains(CancelWords::key(n.value))) return button;
        }
        return std::nullopt;
    }

    // A dialog's default button is known from before any of its buttons is
    // pressed: read as its window becomes active, after what is queued (the
    // keys' verdicts and clicks come first).
    void windowActivated(const QDBusMessage& message) {
        const AtspiObject window{message.service(), message.path()};
        if (window.isNull() || isApplication(window)) return;
        if (!activatedWindow) QTimer::singleShot(0, listener.get(), [this] { readActivatedDialog(); });
        activatedWindow = window;
    }

    void readActivatedDialog() {
        const auto window = std::exchange(activatedWindow, std::nullopt);
        if (!window) return;
        client.beginTask(150, Clock::now() + 300ms, 0);
        if (isDialog(*window)) defaultButtonOf(*window);
    }

    std::optional<Result> menuKey(const AtspiObject& o, Attr attr) {
        const AtspiAnswer* a = ask(o, AtspiRequest::actions);
        if (!a) return std::nullopt;
        if (!a->ok()) return Result{errorOf(*a) == AXError::attributeUnsupported ? AXError::noValue : errorOf(*a), {}};
        auto answer = [&](const AtspiKeyBinding::MenuKey& key) {
            if (attr == Attr::cmdChar) return Result{AXError::success, AXValue(key.commandCharacter)};
            return Result{AXError::success, AXValue(key.menuModifiers)};
        };
        const QStringList listed = AtspiValues::keyBindings(a).value_or(QStringList());
        for (const QString& binding : listed) {
            if (const auto key = AtspiKeyBinding::parse(binding)) return answer(*key);
        }
        // Some toolkits leave the bindings out of the list: each one asked.
        bool waiting = false;
        QStringList asked;
        for (int i = 0; i < std::min<qsizetype>(listed.size(), 8); ++i) {
            const auto b = text(o, AtspiRequest::keyBinding, i);
            if (!b) waiting = true;
            else if (b->ok()) asked.append(b->value);
        }
        if (waiting) return std::nullopt;
        for (const QString& binding : asked) {
            if (const auto key = AtspiKeyBinding::parse(binding)) return answer(*key);
        }
        return Result{AXError::noValue, {}};
    }

    std::optional<Result> value(const AtspiObject& o) {
        const auto r = rawRole(o);
        if (!r) return std::nullopt;
        if (!r->ok()) return Result{r->error, {}};
        // A password field's text is never read.
        if (r->value == ATSPI_ROLE_PASSWORD_TEXT) return Result{AXError::noValue, {}};
        const AtspiAnswer* i = ask(o, AtspiRequest::interfaces);
        if (!i) return std::nullopt;
        const QStringList interfaces = AtspiValues::strings(i).value_or(QStringList());
        if (interfaces.contains(QLatin1String("org.a11y.atspi.Text"))) {
            const AtspiAnswer* count = ask(o, AtspiRequest::characterCount);
            if (!count) return std::nullopt;
            if (!count->ok()) return Result{errorOf(*count), {}};
            const std::int64_t n = std::clamp<std::int64_t>(AtspiValues::integer(count).value_or(0), 0, 4096);
            if (n == 0) return Result{AXError::success, AXValue(QString())};
            const AtspiAnswer* a = ask(o, AtspiRequest::text, n);
            if (!a) return std::nullopt;
            if (!a->ok()) return Result{errorOf(*a), {}};
            return Result{AXError::success, AXValue(AtspiValues::string(a).value_or(QString()))};
        }
        if (interfaces.contains(QLatin1String("org.a11y.atspi.Value"))) {
            const AtspiAnswer* a = ask(o, AtspiRequest::currentValue);
            if (!a) return std::nullopt;
            if (!a->ok()) return Result{errorOf(*a), {}};
            if (const auto n = AtspiValues::number(a)) return Result{AXError::success, AXValue(*n)};
            return Result{AXError::noValue, {}};
        }
        if (r->value == ATSPI_ROLE_LABEL || r->value == ATSPI_ROLE_STATIC) {
            const auto n = text(o, AtspiRequest::name);
            if (!n) return std::nullopt;
            if (!n->ok()) return Result{n->error, {}};
            return Result{AXError::success, AXValue(n->value)};
        }
        return Result{AXError::noValue, {}};
    }

    std::optional<Result> url(const AtspiObject& o) {
        const auto r = rawRole(o);
        if (!r) return std::nullopt;
        if (!r->ok()) return Result{r->error, {}};
        AtspiRequest request;
        if (r->value == ATSPI_ROLE_DOCUMENT_WEB) request = AtspiRequest::documentUrl;
        else if (r->value == ATSPI_ROLE_LINK) request = AtspiRequest::uri;
        else return Result{AXError::attributeUnsupported, {}};
        const auto t = text(o, request);
        if (!t) return std::nullopt;
        if (!t->ok()) return Result{t->error == AXError::attributeUnsupported ? AXError::noValue : t->error, {}};
        const QUrl parsed(t->value, QUrl::StrictMode);
        if (t->value.isEmpty() || !parsed.isValid()) return Result{AXError::noValue, {}};
        return Result{AXError::success, AXValue(parsed)};
    }

    std::optional<Result> applicationAttribute(const AtspiObject& app, Attr attr) {
        switch (attr) {
        case Attr::role: return Result{AXError::success, AXValue(QStringLiteral("AXApplication"))};
        case Attr::title: {
            const auto n = text(app, AtspiRequest::name);
            if (!n) return std::nullopt;
            if (!n->ok()) return Result{n->error, {}};
            return Result{AXError::success, AXValue(n->value)};
        }
        case Attr::parent: return Result{AXError::noValue, {}};
        case Attr::children:
        case Attr::windows: {
            const auto c = children(app, 200);
            if (!c) return std::nullopt;
            if (!c->ok()) return Result{c->error, {}};
            return Result{AXError::success, elements(c->value)};
        }
        case Attr::menuBar: {
            const auto bar = menuBarIn(app);
            if (!bar) return Result{AXError::noValue, {}};
            return Result{AXError::success, AXValue(wrap(*bar))};
        }
        case Attr::focusedWindow: {
            const auto w = activeWindow(app);
            if (!w) return Result{AXError::noValue, {}};
            return Result{AXError::success, AXValue(wrap(*w))};
        }
        case Attr::focusedElement: {
            const auto f = focusedIn(app);
            if (!f) return Result{AXError::noValue, {}};
            return Result{AXError::success, AXValue(wrap(*f))};
        }
        default:
            return Result{AXError::attributeUnsupported, {}};
        }
    }

    // One attribute of an object; nothing while requests are still needed
    // (they have been noted). Walks over several objects run to their end
    // here, with rounds of their own.
    std::optional<Result> attribute(const AtspiObject& o, Attr attr) {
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
            if (!n->value.fromDescription) return Result{AXError::success, AXValue(n->value.text)};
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
            if (d->value.isEmpty() || (n->ok() && n->value.fromDescription)) return Result{AXError::noValue, {}};
            return Result{AXError::success, AXValue(d->value)};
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

    // Several attributes of one object, the requests of each round together.
    std::vector<Result> attributes(const AtspiRef& ref, const std::vector<Attr>& attrs) {
        return attributesOf({&ref}, attrs).front();
    }

    // The same attributes of several elements, every request of every
    // element sent in the same rounds.
    std::vector<std::vector<Result>> attributesOf(const std::vector<const AtspiRef*>& refs,
                                                  const std::vector<Attr>& attrs) {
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

    // ----- the desktop's accessibility switch -----

    std::optional<QDBusConnection> sessionBus() {
        if (!session) {
            sessionName = QStringLiteral("tipwell-status-%1").arg(reinterpret_cast<quintptr>(this));
            QDBusConnection c = AtspiWorker::connectToSession(sessionName);
            if (!c.isConnected()) {
                QDBusConnection::disconnectFromBus(sessionName);
                return std::nullopt;
            }
            session = c;
        }
        return session;
    }

    QDBusMessage statusCall(const QString& method, std::optional<bool> value) {
        const auto bus = sessionBus();
        if (!bus) return {};
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), method);
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        if (value) call << QVariant::fromValue(QDBusVariant(*value));
        return bus->call(call, QDBus::Block, 500);
    }

    std::optional<bool> statusEnabled() {
        const QDBusMessage reply = statusCall(QStringLiteral("Get"), std::nullopt);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        const QVariant v = reply.arguments().constFirst().value<QDBusVariant>().variant();
        if (v.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
        return v.toBool();
    }

    bool enableStatus() {
        return statusCall(QStringLiteral("Set"), true).type() == QDBusMessage::ReplyMessage;
    }
};

namespace {

int milliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    return static_cast<int>(std::min(seconds * 1000.0, 600000.0));
}

}  // namespace

LinuxAccessibility::LinuxAccessibility(std::shared_ptr<AtspiWorker> worker, Windows windows)
    : worker_(std::move(worker)),
      state_(std::make_shared<State>(worker_->bus())),
      privacy_(std::make_shared<KeyPrivacy>()) {
    state_->windows = std::move(windows);
    state_->privacy = privacy_;
    systemWide_ = AXElement(std::make_shared<AtspiRef>(Kind::systemWide, AtspiObject{}, 0));
    if (!worker_->isReady()) {
        privacy_->setAvailable(false);
        return;
    }
    worker_->post([state = state_] {
        State* s = state.get();
        s->listener = std::make_unique<FocusListener>([s](const QDBusMessage& m) { s->focusEvent(m); },
                                                      [s](const QDBusMessage& m) { s->windowActivated(m); });
        QDBusConnection bus = s->client.bus();
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                    QStringLiteral("StateChanged"), s->listener.get(), SLOT(stateChanged(QDBusMessage)));
        // Toolkits send the events someone registered for.
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration << QStringLiteral("object:state-changed:focused");
        bus.call(registration, QDBus::Block, 1000);
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate"),
                    s->listener.get(), SLOT(activated(QDBusMessage)));
        registration.setArguments({QStringLiteral("window:activate")});
        bus.call(registration, QDBus::Block, 1000);
        // The translations are read now rather than during a first click.
        CancelWords::ofUser();
    });
}

LinuxAccessibility::~LinuxAccessibility() {
    // The worker-side state ends on the worker (or here, once it stopped).
    worker_->post([state = std::move(state_)]() mutable { state.reset(); });
}

LinuxAccessibility::Limits LinuxAccessibility::limits(const AXElement* element, int slowest) const {
    double seconds = globalTimeout_.load();
    if (element) {
        if (const auto* r = element->as<AtspiRef>(); r && r->timeout.load() >= 0) seconds = r->timeout.load();
    }
    const int ms = milliseconds(seconds);
    auto deadline = Clock::now() + std::chrono::milliseconds(slowest * ms + 250);
    std::uint64_t scope = 0;
    if (const auto s = Accessibility::currentScope()) {
        deadline = std::min(deadline, s->deadline);
        scope = s->id;
    }
    return {ms, deadline, scope};
}

namespace {

// Runs one task on the worker with the given limits; the asking thread waits
// a little past the deadline, by when every request of the task has ended.
template <class R, class F>
std::optional<R> ask(AtspiWorker& worker, std::shared_ptr<LinuxAccessibility::State> state,
                     int requestMs, Clock::time_point deadline, std::uint64_t scope, F work) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) + 50ms;
    if (deadline <= Clock::now()) return std::nullopt;
    return worker.call<R>(
        [state = std::move(state), requestMs, deadline, scope, work = std::move(work)]() -> R {
            state->client.beginTask(requestMs, deadline, scope);
            return work(*state);
        },
        wait);
}

}  // namespace

AXError LinuxAccessibility::copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) {
    auto results = copyMultipleAttributeValues(element, {attribute});
    out = std::move(results.front().second);
    return results.front().first;
}

std::vector<std::pair<AXError, AXValue>> LinuxAccessibility::copyMultipleAttributeValues(
    const AXElement& element, const std::vector<QString>& attributes) {
    auto failed = [&](AXError e) { return std::vector<Result>(attributes.size(), Result{e, {}}); };
    const auto* r = element.as<AtspiRef>();
    if (!r) return failed(AXError::invalidUIElement);
    if (!worker_->isReady()) return failed(AXError::apiDisabled);
    std::vector<Attr> attrs;
    attrs.reserve(attributes.size());
    bool anySupported = false;
    for (const QString& a : attributes) {
        attrs.push_back(attributeNamed(a));
        anySupported |= attrs.back() != Attr::unsupported;
    }
    if (!anySupported) return failed(AXError::attributeUnsupported);
    const Limits l = limits(&element);
    auto results = ask<std::vector<Result>>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                                            [element, attrs](State& s) {
                                                return s.attributes(*element.as<AtspiRef>(), attrs);
                                            });
    if (!results || results->size() != attributes.size()) return failed(AXError::cannotComplete);
    for (auto& [error, value] : *results) {
        if (error != AXError::success) value = {};
    }
    return std::move(*results);
}

std::vector<std::vector<std::pair<AXError, AXValue>>> LinuxAccessibility::copyAttributeValuesOfElements(
    const std::vector<AXElement>& elements, const std::vector<QString>& attributes) {
    using Row = std::vector<Result>;
    std::vector<Row> rows(elements.size(), Row(attributes.size(), Result{AXError::invalidUIElement, {}}));
    if (elements.empty()) return rows;
    std::vector<Attr> attrs;
    attrs.reserve(attributes.size());
    for (const QString& a : attributes) attrs.push_back(attributeNamed(a));
    // The elements this backend can ask, and where their answers go.
    std::vector<AXElement> asked;
    std::vector<std::size_t> at;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        if (!elements[e].as<AtspiRef>()) continue;
        asked.push_back(elements[e]);
        at.push_back(e);
    }
    if (asked.empty()) return rows;
    if (!worker_->isReady()) {
        for (std::size_t e : at) rows[e] = Row(attributes.size(), Result{AXError::apiDisabled, {}});
        return rows;
    }
    const Limits l = limits(&asked.front());
    auto answers = ask<std::vector<Row>>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                                         [asked, attrs](State& s) {
                                             std::vector<const AtspiRef*> refs;
                                             refs.reserve(asked.size());
                                             for (const AXElement& e : asked) refs.push_back(e.as<AtspiRef>());
                                             return s.attributesOf(refs, attrs);
                                         });
    for (std::size_t k = 0; k < at.size(); ++k) {
        Row& row = rows[at[k]];
        if (!answers || k >= answers->size() || (*answers)[k].size() != attributes.size()) {
            row = Row(attributes.size(), Result{AXError::cannotComplete, {}});
            continue;
        }
        row = std::move((*answers)[k]);
        for (auto& [error, value] : row) {
            if (error != AXError::success) value = {};
        }
    }
    return rows;
}

AXError LinuxAccessibility::setAttributeValue(const AXElement& element, const QString& attribute,
                                              const AXValue& value) {
    const auto* r = element.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!worker_->isReady()) return AXError::apiDisabled;
    // Only focusing has a counterpart here; switches such as the manual
    // accessibility of Chromium-based applications do not exist.
    if (attribute != QLatin1String("AXFocused") || !value.boolean() || !*value.boolean()) {
        return AXError::attributeUnsupported;
    }
    if (r->kind != Kind::object) return AXError::attributeUnsupported;
    const Limits l = limits(&element, 1);
    auto result = ask<AXError>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                               [object = r->object, ms = l.requestMs](State& s) -> AXError {
                                   const QDBusMessage reply = s.client.bus().call(
                                       QDBusMessage::createMethodCall(object.bus, object.path,
                                                                      QStringLiteral("org.a11y.atspi.Component"),
                                                                      QStringLiteral("GrabFocus")),
                                       QDBus::Block, ms);
                                   if (reply.type() != QDBusMessage::ReplyMessage)
                                       return AXError::cannotComplete;
                                   const bool ok = !reply.arguments().isEmpty() &&
                                                   reply.arguments().constFirst().toBool();
                                   return ok ? AXError::success : AXError::failure;
                               });
    return result ? *result : AXError::cannotComplete;
}

AXError LinuxAccessibility::copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) {
    out = {};
    const auto* r = root.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!worker_->isReady()) return AXError::apiDisabled;
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return AXError::failure;
    const QPoint point(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    const Limits l = limits(&root, 8);
    struct Found {
        AXError error = AXError::cannotComplete;
        AXElement element;
        bool popupUnread = false;
    };
    std::optional<Found> result;
    // A popup whose tree is not read yet is asked again, in fresh tasks so
    // that the focus events queued meanwhile are heard, until the deadline.
    for (std::uint64_t scope = l.scope;; scope = 0) {
        result = ask<Found>(*worker_, state_, l.requestMs, l.deadline, scope, [root, point](State& s) -> Found {
            auto [error, found] = s.hitTest(*root.as<AtspiRef>(), point);
            if (s.client.unanswered()) return {AXError::cannotComplete, {}, false};
            if (error != AXError::success || !found) return {error, {}, s.popupUnread};
            return {AXError::success, State::wrap(*found), false};
        });
        if (!result || !result->popupUnread || Clock::now() + popupRetry * 2 >= l.deadline) break;
        std::this_thread::sleep_for(popupRetry);
    }
    if (!result) return AXError::cannotComplete;
    if (result->error == AXError::success) out = std::move(result->element);
    return result->error;
}

AXElement LinuxAccessibility::application(qint32 pid) {
    auto pending = [&] { return AXElement(std::make_shared<AtspiRef>(Kind::pendingApplication, AtspiObject{}, pid)); };
    if (!worker_->isReady() || pid <= 0) return pending();
    const Limits l = limits(nullptr, 8);
    auto found = ask<AXElement>(*worker_, state_, l.requestMs, l.deadline, l.scope, [pid](State& s) {
        const auto app = s.appForPid(pid);
        return app ? State::wrap(*app) : AXElement();
    });
    if (found && !found->isNull()) return *found;
    // Not (yet) on the accessibility bus: a handle that looks again each time.
    return pending();
}

AXElement LinuxAccessibility::systemWide() { return systemWide_; }

void LinuxAccessibility::activeApplicationChanged(std::optional<qint32> pid) {
    if (!worker_->isReady()) return;
    worker_->post([state = state_, pid] {
        state->client.beginTask(150, Clock::now() + 500ms, 0);
        state->activeChanged(pid);
    });
}

bool LinuxAccessibility::keyIsPrivate(std::uint32_t serverTime) {
    if (!worker_->isReady()) return false;
    const auto typedAt = KeyPrivacy::fromServerTime(serverTime, Clock::now());
    if (!privacy_->settledPast(typedAt)) {
        worker_->post([state = state_, worker = worker_.get(), typedAt] {
            state->settle(typedAt, worker->context());
        });
    }
    return privacy_->isPrivate(typedAt, keyVerdictWait);
}

bool LinuxAccessibility::secureFocus() const { return privacy_->secureNow(); }

std::uint64_t LinuxAccessibility::requestCount() { return AtspiClient::requestsSent(); }

AXError LinuxAccessibility::setMessagingTimeout(const AXElement& element, double seconds) {
    const auto* r = element.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!std::isfinite(seconds) || seconds < 0) return AXError::failure;
    // 0 restores the default, as on the platform the design was written for.
    const double value = seconds == 0 ? defaultMessagingTimeout : seconds;
    if (r->kind == Kind::systemWide) globalTimeout_.store(value);
    else r->timeout.store(value);
    return AXError::success;
}

AXError LinuxAccessibility::pid(const AXElement& element, qint32& out) {
    out = 0;
    const auto* r = element.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (r->kind == Kind::pendingApplication) {
        out = r->pid;
        return AXError::success;
    }
    if (r->kind == Kind::systemWide) return AXError::failure;
    if (!worker_->isReady()) return AXError::apiDisabled;
    const Limits l = limits(nullptr);
    auto result = ask<qint32>(*worker_, state_, l.requestMs, l.deadline, l.scope,
                              [bus = r->object.bus](State& s) { return s.pidOfBus(bus); });
    if (!result) return AXError::cannotComplete;
    if (*result <= 0) return AXError::failure;
    out = *result;
    return AXError::success;
}

bool LinuxAccessibility::isProcessTrusted(bool prompt) {
    if (!worker_->isReady()) return false;
    auto result = worker_->call<bool>(
        [state = state_, prompt]() -> bool {
            if (!state->client.bus().isConnected()) return false;
            auto enabled = state->statusEnabled();
            // Asking is switching the desktop's accessibility on, as an
            // assistive technology does; toolkits then publish their trees.
            if (prompt && enabled && !*enabled && state->enableStatus()) {
                enabled = state->statusEnabled();
                if (enabled && *enabled) {
                    logLine(QStringLiteral(
                        "switched the desktop's accessibility on; applications that were already running stay "
                        "unreadable until they are restarted"));
                }
            }
            return enabled.value_or(false);
        },
        std::chrono::milliseconds(2500));
    return result.value_or(false);
}

}  // namespace tipwell

#include "LinuxAccessibility.moc"
