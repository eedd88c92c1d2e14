#include "platform/linux/LinuxAccessibility.h"

#include "platform/linux/AtspiKeyBinding.h"
#include "platform/linux/AtspiRoles.h"
#include "platform/linux/AtspiWorker.h"

#include <QHash>

#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <signal.h>

#include <cerrno>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_map>

namespace tipwell {

namespace {

enum class Kind { object, pendingApplication, systemWide };

// One handle. The AT-SPI object is referenced here and released on the
// worker; identity (bus name and object path) is copied so that comparing
// and hashing never need the worker.
class AtspiRef final : public AXElementRef {
public:
    AtspiRef(Kind k, std::shared_ptr<AtspiWorker> w, AtspiAccessible* obj, qint32 p)
        : kind(k), worker(std::move(w)), object(obj), pid(p) {
        if (object) {
            const AtspiObject* o = ATSPI_OBJECT(object);
            if (o->app && o->app->bus_name) bus = QByteArray(o->app->bus_name);
            if (o->path) path = QByteArray(o->path);
        }
    }
    ~AtspiRef() override {
        if (object) worker->post([o = object] { g_object_unref(o); });
    }
    bool equals(const AXElementRef& other) const override {
        const auto* r = dynamic_cast<const AtspiRef*>(&other);
        if (!r || r->kind != kind) return false;
        switch (kind) {
        case Kind::object: return bus == r->bus && path == r->path;
        case Kind::pendingApplication: return pid == r->pid;
        case Kind::systemWide: return true;
        }
        return false;
    }
    std::size_t hash() const override {
        switch (kind) {
        case Kind::object: return ::qHash(bus) ^ (::qHash(path) * 31u);
        case Kind::pendingApplication: return ::qHash(pid);
        case Kind::systemWide: return 0x5157;
        }
        return 0;
    }

    const Kind kind;
    const std::shared_ptr<AtspiWorker> worker;
    AtspiAccessible* const object;
    const qint32 pid;
    QByteArray bus;
    QByteArray path;
    // Seconds; below 0: the global timeout.
    mutable std::atomic<double> timeout{-1};
    // The AT-SPI role once read (an object keeps its role); below 0: unread.
    mutable std::atomic<int> role{-1};
};

QString takeString(gchar* s) {
    QString r = QString::fromUtf8(s ? s : "");
    g_free(s);
    return r;
}

// libatspi gives up on an application that does not answer in time without
// always saying so (a name then reads as empty). Every request of one task is
// watched: one that took the whole timeout counts as unanswered, and so does
// any request that ends after the asking thread stopped waiting; the task then
// stops its walks and answers cannotComplete, so that a slow application
// cannot keep the worker from the next question. Only the worker runs tasks.
using SteadyClock = std::chrono::steady_clock;

struct Watch {
    SteadyClock::duration limit = std::chrono::milliseconds(150);
    SteadyClock::time_point deadline = SteadyClock::time_point::max();
    bool unanswered = false;
};
thread_local Watch watch;

template <class F> auto watched(F&& request) {
    const auto started = SteadyClock::now();
    auto result = request();
    const auto ended = SteadyClock::now();
    if (ended - started >= watch.limit || ended >= watch.deadline) watch.unanswered = true;
    return result;
}

// Starts watching the requests of one task: each may take `ms`, all of them
// together must end by `deadline`.
void startWatch(int ms, SteadyClock::time_point deadline) {
    atspi_set_timeout(ms, ms);
    watch.limit = std::chrono::milliseconds(ms);
    watch.deadline = deadline;
    watch.unanswered = false;
}

// Runs one task on the worker; the asking thread waits at most `wait`, and
// the task's requests are watched against the same deadline.
template <class R, class F>
std::optional<R> ask(AtspiWorker& worker, int ms, std::chrono::milliseconds wait, F work) {
    const auto deadline = SteadyClock::now() + wait;
    return worker.call<R>(
        [ms, deadline, work = std::move(work)]() -> R {
            startWatch(ms, deadline);
            return work();
        },
        wait);
}

bool processGone(qint32 pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

struct StateSet {
    AtspiStateSet* set;
    explicit StateSet(AtspiAccessible* obj) : set(watched([obj] { return atspi_accessible_get_state_set(obj); })) {}
    ~StateSet() {
        if (set) g_object_unref(set);
    }
    bool has(AtspiStateType s) const { return set && atspi_state_set_contains(set, s); }
};

template <class T> struct Iface {
    T* p;
    explicit Iface(T* iface) : p(iface) {}
    ~Iface() {
        if (p) g_object_unref(p);
    }
    explicit operator bool() const { return p != nullptr; }
};

struct Owned {
    AtspiAccessible* p = nullptr;
    Owned() = default;
    explicit Owned(AtspiAccessible* a) : p(a) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            reset();
            p = std::exchange(o.p, nullptr);
        }
        return *this;
    }
    ~Owned() { reset(); }
    void reset() {
        if (p) g_object_unref(p);
        p = nullptr;
    }
    AtspiAccessible* release() { return std::exchange(p, nullptr); }
    explicit operator bool() const { return p != nullptr; }
};

Owned retain(AtspiAccessible* a) { return Owned(a ? static_cast<AtspiAccessible*>(g_object_ref(a)) : nullptr); }

enum class Attr {
    role, subrole, roleDescription, title, description, help, value, parent, children, position, size, window,
    focused, enabled, identifier, domIdentifier, domClassList, url, cmdChar, cmdModifiers, defaultButton,
    editableAncestor, menuBar, windows, focusedWindow, focusedElement, focusedApplication, unsupported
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

}  // namespace

struct LinuxAccessibility::State {
    std::shared_ptr<AtspiWorker> worker;
    Windows windows;
    std::shared_ptr<std::atomic<bool>> secure;
    std::unordered_map<qint32, AtspiAccessible*> apps;  // referenced
    std::unordered_map<std::string, qint32> pidByBus;
    AtspiAccessible* focused = nullptr;                 // referenced
    AtspiEventListener* listener = nullptr;
    DBusConnection* session = nullptr;

    ~State() {
        if (listener) {
            atspi_event_listener_deregister(listener, "object:state-changed:focused", nullptr);
            g_object_unref(listener);
        }
        for (auto& [pid, app] : apps) g_object_unref(app);
        if (focused) g_object_unref(focused);
        if (session) {
            dbus_connection_close(session);
            dbus_connection_unref(session);
        }
    }

    // libatspi keeps names, states and children it has read and updates them
    // only from events; other programs change them at any time. Only what
    // never changes for an object is kept: its role and its interfaces.
    static void readFresh(AtspiAccessible* obj) {
        constexpr auto kept = static_cast<AtspiCache>(ATSPI_CACHE_ROLE | ATSPI_CACHE_INTERFACES);
        AtspiApplication* app = ATSPI_OBJECT(obj)->app;
        if (app && app->cache != kept) atspi_accessible_set_cache_mask(obj, kept);
    }

    AXElement wrap(Owned obj) {
        if (!obj) return {};
        readFresh(obj.p);
        return AXElement(std::make_shared<AtspiRef>(Kind::object, worker, obj.release(), 0));
    }

    qint32 pidOf(AtspiAccessible* obj) {
        const AtspiObject* o = ATSPI_OBJECT(obj);
        const std::string bus = (o->app && o->app->bus_name) ? o->app->bus_name : "";
        auto it = pidByBus.find(bus);
        if (it != pidByBus.end()) return it->second;
        GError* err = nullptr;
        const guint pid = atspi_accessible_get_process_id(obj, &err);
        if (err) {
            g_error_free(err);
            return 0;
        }
        if (!bus.empty()) pidByBus.emplace(bus, static_cast<qint32>(pid));
        return static_cast<qint32>(pid);
    }

    AXError errorFor(GError* err, AtspiAccessible* obj) {
        if (!err) return AXError::success;
        const QString message = QString::fromUtf8(err->message ? err->message : "");
        g_error_free(err);
        if (obj && processGone(pidOf(obj))) return AXError::invalidUIElement;
        if (message.contains(QLatin1String("reply"), Qt::CaseInsensitive) ||
            message.contains(QLatin1String("timeout"), Qt::CaseInsensitive) ||
            message.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) {
            return AXError::cannotComplete;
        }
        if (message.contains(QLatin1String("Unknown object"), Qt::CaseInsensitive) ||
            message.contains(QLatin1String("not provided by any"), Qt::CaseInsensitive) ||
            message.contains(QLatin1String("does not exist"), Qt::CaseInsensitive)) {
            return AXError::invalidUIElement;
        }
        return AXError::failure;
    }

    // The application object of a process, from the registry's list.
    AtspiAccessible* appForPid(qint32 pid) {
        if (pid <= 0) return nullptr;
        auto it = apps.find(pid);
        if (it != apps.end()) {
            if (!processGone(pid)) return it->second;
            g_object_unref(it->second);
            apps.erase(it);
            return nullptr;
        }
        Owned desktop(atspi_get_desktop(0));
        if (!desktop) return nullptr;
        GError* err = nullptr;
        const int count = atspi_accessible_get_child_count(desktop.p, &err);
        if (err) {
            g_error_free(err);
            return nullptr;
        }
        for (int i = 0; i < count && i < 1000 && !watch.unanswered; ++i) {
            Owned app(watched([&] { return atspi_accessible_get_child_at_index(desktop.p, i, nullptr); }));
            if (!app) continue;
            const qint32 p = pidOf(app.p);
            if (p > 0 && !apps.count(p)) {
                readFresh(app.p);
                apps.emplace(p, app.release());
            }
        }
        it = apps.find(pid);
        return it == apps.end() ? nullptr : it->second;
    }

    AtspiAccessible* target(const AtspiRef& r) {
        if (r.kind == Kind::object) {
            readFresh(r.object);
            return r.object;
        }
        if (r.kind == Kind::pendingApplication) return appForPid(r.pid);
        return nullptr;
    }

    AtspiRole role(AtspiAccessible* obj, GError** err = nullptr) {
        return watched([&] { return atspi_accessible_get_role(obj, err); });
    }

    Owned parentOf(AtspiAccessible* obj, GError** err = nullptr) {
        return Owned(watched([&] { return atspi_accessible_get_parent(obj, err); }));
    }

    AtspiRoles::Mapped mapped(AtspiAccessible* obj, GError** err) {
        const AtspiRole r = role(obj, err);
        if (err && *err) return {};
        return mapped(obj, r);
    }

    AtspiRoles::Mapped mapped(AtspiAccessible* obj, AtspiRole r) {
        AtspiRoles::Context context;
        if (AtspiRoles::dependsOnStates(r)) {
            StateSet states(obj);
            context.multiLine = states.has(ATSPI_STATE_MULTI_LINE);
            context.editable = states.has(ATSPI_STATE_EDITABLE);
        }
        if (AtspiRoles::dependsOnParent(r)) {
            Owned parent = parentOf(obj);
            context.parentIsMenuBar = parent && role(parent.p) == ATSPI_ROLE_MENU_BAR;
        }
        return AtspiRoles::map(r, context);
    }

    std::optional<QRect> extents(AtspiAccessible* obj, GError** err) {
        Iface<AtspiComponent> component(atspi_accessible_get_component_iface(obj));
        if (!component) return std::nullopt;
        AtspiRect* rect = watched([&] { return atspi_component_get_extents(component.p, ATSPI_COORD_TYPE_SCREEN, err); });
        if (!rect) return std::nullopt;
        const QRect r(rect->x, rect->y, rect->width, rect->height);
        g_free(rect);
        if (err && *err) return std::nullopt;
        return r;
    }

    // The top-level window an element lies in: the ancestor whose parent is
    // the application.
    Owned windowOf(AtspiAccessible* obj) {
        Owned current = retain(obj);
        for (int step = 0; step < 64 && current && !watch.unanswered; ++step) {
            if (role(current.p) == ATSPI_ROLE_APPLICATION) return {};
            Owned parent = parentOf(current.p);
            if (!parent) return {};
            if (role(parent.p) == ATSPI_ROLE_APPLICATION) {
                GError* err = nullptr;
                if (mapped(current.p, &err).role == QLatin1String("AXWindow") && !err) return current;
                if (err) g_error_free(err);
                return {};
            }
            current = std::move(parent);
        }
        return {};
    }

    std::vector<Owned> children(AtspiAccessible* obj, GError** err, int limit = 5000) {
        std::vector<Owned> result;
        const int count = watched([&] { return atspi_accessible_get_child_count(obj, err); });
        if (err && *err) return result;
        for (int i = 0; i < count && i < limit && !watch.unanswered; ++i) {
            Owned child(watched([&] { return atspi_accessible_get_child_at_index(obj, i, nullptr); }));
            if (child) result.push_back(std::move(child));
        }
        return result;
    }

    // Breadth-first search below `root` for the first element that `match`
    // accepts, looking at no more than `budget` elements.
    template <class Match> Owned findBelow(AtspiAccessible* root, int maxDepth, int budget, Match match) {
        std::deque<std::pair<Owned, int>> queue;
        queue.emplace_back(retain(root), 0);
        while (!queue.empty() && budget-- > 0 && !watch.unanswered) {
            auto [node, depth] = std::move(queue.front());
            queue.pop_front();
            if (depth > 0 && match(node.p)) return std::move(node);
            if (depth >= maxDepth) continue;
            for (Owned& c : children(node.p, nullptr, 200)) queue.emplace_back(std::move(c), depth + 1);
        }
        return {};
    }

    Owned activeWindow(AtspiAccessible* app) {
        Owned first;
        for (Owned& w : children(app, nullptr, 200)) {
            if (watch.unanswered) break;
            StateSet states(w.p);
            if (states.has(ATSPI_STATE_ACTIVE)) return std::move(w);
            if (!first && states.has(ATSPI_STATE_SHOWING)) first = std::move(w);
        }
        return first;
    }

    Owned focusedIn(AtspiAccessible* app) {
        if (focused && pidOf(focused) == pidOf(app)) {
            StateSet states(focused);
            if (states.has(ATSPI_STATE_FOCUSED)) return retain(focused);
        }
        Owned window = activeWindow(app);
        if (!window) return {};
        StateSet own(window.p);
        if (own.has(ATSPI_STATE_FOCUSED)) return window;
        return findBelow(window.p, 30, 400, [](AtspiAccessible* a) {
            StateSet s(a);
            return s.has(ATSPI_STATE_FOCUSED);
        });
    }

    std::optional<qint32> focusedPid() {
        if (focused) {
            StateSet states(focused);
            if (states.has(ATSPI_STATE_FOCUSED) && !states.has(ATSPI_STATE_DEFUNCT)) {
                const qint32 p = pidOf(focused);
                if (p > 0 && !processGone(p)) return p;
            }
        }
        if (windows.activePid) return windows.activePid();
        return std::nullopt;
    }

    // The element with the keyboard focus is now `obj` (nothing: none known).
    void follow(AtspiAccessible* obj) {
        AtspiAccessible* before = focused;
        focused = obj ? static_cast<AtspiAccessible*>(g_object_ref(obj)) : nullptr;
        if (before) g_object_unref(before);
        // Keys typed into a password field are nobody's business.
        secure->store(focused && role(focused) == ATSPI_ROLE_PASSWORD_TEXT, std::memory_order_relaxed);
    }

    void focusEvent(AtspiAccessible* source, bool gained) {
        if (!source) return;
        if (gained) follow(source);
        else if (source == focused) follow(nullptr);
    }

    // Another application's window is active: the keyboard is its own. Its
    // focused element is looked up unless it is the one followed already,
    // since a field keeps its focus while its window is in the background and
    // no focus event need come when the window is back (nor for the focus
    // there already was when the program started).
    void activeChanged(std::optional<qint32> pid) {
        if (focused && pid && pidOf(focused) == *pid) return;
        Owned found;
        if (pid) {
            if (AtspiAccessible* app = appForPid(*pid)) found = focusedIn(app);
        }
        follow(found.p);
    }

    Result readSystemWide(Attr attr) {
        switch (attr) {
        case Attr::role: return {AXError::success, AXValue(QStringLiteral("AXSystemWide"))};
        case Attr::focusedApplication: {
            const auto p = focusedPid();
            AtspiAccessible* app = p ? appForPid(*p) : nullptr;
            if (!app) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(retain(app)))};
        }
        case Attr::focusedElement: {
            const auto p = focusedPid();
            AtspiAccessible* app = p ? appForPid(*p) : nullptr;
            if (!app) return {AXError::noValue, {}};
            Owned f = focusedIn(app);
            if (!f) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(std::move(f)))};
        }
        default:
            return {AXError::attributeUnsupported, {}};
        }
    }

    // Menu bars live inside a window here; the active window's first.
    Owned menuBarIn(AtspiAccessible* app, std::vector<Owned> windowsOfApp) {
        if (Owned active = activeWindow(app)) windowsOfApp.insert(windowsOfApp.begin(), std::move(active));
        for (Owned& w : windowsOfApp) {
            if (watch.unanswered) break;
            if (role(w.p) == ATSPI_ROLE_MENU_BAR) return std::move(w);
            if (Owned bar = findBelow(w.p, 4, 300, [this](AtspiAccessible* a) { return role(a) == ATSPI_ROLE_MENU_BAR; }))
                return bar;
        }
        return {};
    }

    Result readApplication(AtspiAccessible* app, Attr attr) {
        GError* err = nullptr;
        switch (attr) {
        case Attr::role: return {AXError::success, AXValue(QStringLiteral("AXApplication"))};
        case Attr::title: {
            QString name = takeString(watched([&] { return atspi_accessible_get_name(app, &err); }));
            if (err) return {errorFor(err, app), {}};
            return {AXError::success, AXValue(name)};
        }
        case Attr::parent: return {AXError::noValue, {}};
        case Attr::children:
        case Attr::windows: {
            auto list = children(app, &err, 200);
            if (err) return {errorFor(err, app), {}};
            AXValue::List values;
            for (Owned& w : list) values.emplace_back(wrap(std::move(w)));
            return {AXError::success, AXValue(std::move(values))};
        }
        case Attr::menuBar: {
            std::vector<Owned> windowsOfApp = children(app, &err, 50);
            if (err) return {errorFor(err, app), {}};
            Owned bar = menuBarIn(app, std::move(windowsOfApp));
            if (!bar) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(std::move(bar)))};
        }
        case Attr::focusedWindow: {
            Owned w = activeWindow(app);
            if (!w) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(std::move(w)))};
        }
        case Attr::focusedElement: {
            Owned f = focusedIn(app);
            if (!f) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(std::move(f)))};
        }
        default:
            return {AXError::attributeUnsupported, {}};
        }
    }

    Result read(AtspiAccessible* obj, Attr attr, std::atomic<int>* knownRole) {
        GError* err = nullptr;
        AtspiRole r;
        if (knownRole && knownRole->load() >= 0) {
            r = static_cast<AtspiRole>(knownRole->load());
        } else {
            r = role(obj, &err);
            if (err) return {errorFor(err, obj), {}};
            if (knownRole) knownRole->store(r);
        }
        if (r == ATSPI_ROLE_APPLICATION) return readApplication(obj, attr);

        switch (attr) {
        case Attr::role:
        case Attr::subrole: {
            const AtspiRoles::Mapped m = mapped(obj, r);
            if (attr == Attr::role) return {AXError::success, AXValue(m.role)};
            if (!m.subrole) return {AXError::noValue, {}};
            return {AXError::success, AXValue(*m.subrole)};
        }
        case Attr::roleDescription: {
            QString text = takeString(atspi_accessible_get_localized_role_name(obj, &err));
            if (err) return {errorFor(err, obj), {}};
            return {AXError::success, AXValue(text)};
        }
        case Attr::title: {
            QString name = takeString(watched([&] { return atspi_accessible_get_name(obj, &err); }));
            if (err) return {errorFor(err, obj), {}};
            return {AXError::success, AXValue(name)};
        }
        case Attr::description:
            // AT-SPI has one label (the name, read as the title) and one
            // longer text (the description, read as help).
            return {AXError::noValue, {}};
        case Attr::help: {
            QString text = takeString(watched([&] { return atspi_accessible_get_description(obj, &err); }));
            if (err) return {errorFor(err, obj), {}};
            if (text.isEmpty()) return {AXError::noValue, {}};
            return {AXError::success, AXValue(text)};
        }
        case Attr::value: return readValue(obj, r);
        case Attr::parent: {
            Owned parent = parentOf(obj, &err);
            if (err) return {errorFor(err, obj), {}};
            if (!parent) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(std::move(parent)))};
        }
        case Attr::children: {
            auto list = children(obj, &err);
            if (err) return {errorFor(err, obj), {}};
            AXValue::List values;
            values.reserve(list.size());
            for (Owned& c : list) values.emplace_back(wrap(std::move(c)));
            return {AXError::success, AXValue(std::move(values))};
        }
        case Attr::position:
        case Attr::size: {
            const auto rect = extents(obj, &err);
            if (err) return {errorFor(err, obj), {}};
            if (!rect) return {AXError::attributeUnsupported, {}};
            if (attr == Attr::position) return {AXError::success, AXValue(QPointF(rect->topLeft()))};
            return {AXError::success, AXValue(QSizeF(rect->size()))};
        }
        case Attr::window: {
            Owned w = windowOf(obj);
            if (!w) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(std::move(w)))};
        }
        case Attr::focused: {
            StateSet states(obj);
            return {AXError::success, AXValue(states.has(ATSPI_STATE_FOCUSED))};
        }
        case Attr::enabled: {
            StateSet states(obj);
            return {AXError::success, AXValue(states.has(ATSPI_STATE_ENABLED) || states.has(ATSPI_STATE_SENSITIVE))};
        }
        case Attr::identifier: {
            QString id = takeString(atspi_accessible_get_accessible_id(obj, &err));
            if (err) return {errorFor(err, obj), {}};
            if (id.isEmpty()) return {AXError::noValue, {}};
            return {AXError::success, AXValue(id)};
        }
        case Attr::domIdentifier:
        case Attr::domClassList: {
            GHashTable* attributes = atspi_accessible_get_attributes(obj, &err);
            if (err) {
                if (attributes) g_hash_table_unref(attributes);
                return {errorFor(err, obj), {}};
            }
            if (!attributes) return {AXError::noValue, {}};
            const char* key = attr == Attr::domIdentifier ? "id" : "class";
            const auto* raw = static_cast<const char*>(g_hash_table_lookup(attributes, key));
            const QString text = QString::fromUtf8(raw ? raw : "");
            g_hash_table_unref(attributes);
            if (text.isEmpty()) return {AXError::noValue, {}};
            if (attr == Attr::domIdentifier) return {AXError::success, AXValue(text)};
            AXValue::List classes;
            for (const QString& c : text.split(u' ', Qt::SkipEmptyParts)) classes.push_back(AXValue(c));
            return {AXError::success, AXValue(std::move(classes))};
        }
        case Attr::url: return readUrl(obj, r);
        case Attr::cmdChar:
        case Attr::cmdModifiers: {
            const auto key = menuKey(obj);
            if (!key) return {AXError::noValue, {}};
            if (attr == Attr::cmdChar) return {AXError::success, AXValue(key->commandCharacter)};
            return {AXError::success, AXValue(key->menuModifiers)};
        }
        case Attr::defaultButton: {
            Owned button = findBelow(obj, 12, 150, [this](AtspiAccessible* a) {
                if (role(a) != ATSPI_ROLE_PUSH_BUTTON) return false;
                StateSet s(a);
                return s.has(ATSPI_STATE_IS_DEFAULT);
            });
            if (!button) return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrap(std::move(button)))};
        }
        case Attr::editableAncestor: {
            Owned current = retain(obj);
            for (int step = 0; step < 20 && current && !watch.unanswered; ++step) {
                const AtspiRole cr = role(current.p);
                if (cr == ATSPI_ROLE_APPLICATION || cr == ATSPI_ROLE_FRAME || cr == ATSPI_ROLE_DIALOG ||
                    cr == ATSPI_ROLE_WINDOW) {
                    break;
                }
                StateSet s(current.p);
                if (s.has(ATSPI_STATE_EDITABLE)) return {AXError::success, AXValue(wrap(std::move(current)))};
                if (cr == ATSPI_ROLE_DOCUMENT_WEB) break;
                current = parentOf(current.p);
            }
            return {AXError::noValue, {}};
        }
        default:
            return {AXError::attributeUnsupported, {}};
        }
    }

    Result readValue(AtspiAccessible* obj, AtspiRole r) {
        // A password field's text is never read.
        if (r == ATSPI_ROLE_PASSWORD_TEXT) return {AXError::noValue, {}};
        GError* err = nullptr;
        if (Iface<AtspiText> text(atspi_accessible_get_text_iface(obj)); text) {
            const int count = atspi_text_get_character_count(text.p, &err);
            if (err) return {errorFor(err, obj), {}};
            QString value = takeString(atspi_text_get_text(text.p, 0, std::min(count, 4096), &err));
            if (err) return {errorFor(err, obj), {}};
            return {AXError::success, AXValue(value)};
        }
        if (Iface<AtspiValue> v(atspi_accessible_get_value_iface(obj)); v) {
            const double current = atspi_value_get_current_value(v.p, &err);
            if (err) return {errorFor(err, obj), {}};
            return {AXError::success, AXValue(current)};
        }
        if (r == ATSPI_ROLE_LABEL || r == ATSPI_ROLE_STATIC) {
            QString name = takeString(watched([&] { return atspi_accessible_get_name(obj, &err); }));
            if (err) return {errorFor(err, obj), {}};
            return {AXError::success, AXValue(name)};
        }
        return {AXError::noValue, {}};
    }

    Result readUrl(AtspiAccessible* obj, AtspiRole r) {
        GError* err = nullptr;
        QString text;
        if (r == ATSPI_ROLE_DOCUMENT_WEB) {
            Iface<AtspiDocument> document(atspi_accessible_get_document_iface(obj));
            if (!document) return {AXError::noValue, {}};
            char name[] = "DocURL";
            text = takeString(atspi_document_get_document_attribute_value(document.p, name, &err));
            if (err) return {errorFor(err, obj), {}};
        } else if (r == ATSPI_ROLE_LINK) {
            AtspiHyperlink* link = atspi_accessible_get_hyperlink(obj);
            if (!link) return {AXError::noValue, {}};
            text = takeString(atspi_hyperlink_get_uri(link, 0, &err));
            g_object_unref(link);
            if (err) return {errorFor(err, obj), {}};
        } else {
            return {AXError::attributeUnsupported, {}};
        }
        const QUrl url(text, QUrl::StrictMode);
        if (text.isEmpty() || !url.isValid()) return {AXError::noValue, {}};
        return {AXError::success, AXValue(url)};
    }

    std::optional<AtspiKeyBinding::MenuKey> menuKey(AtspiAccessible* obj) {
        Iface<AtspiAction> action(atspi_accessible_get_action_iface(obj));
        if (!action) return std::nullopt;
        const int n = watched([&] { return atspi_action_get_n_actions(action.p, nullptr); });
        for (int i = 0; i < n && i < 8 && !watch.unanswered; ++i) {
            GError* err = nullptr;
            const QString binding = takeString(watched([&] { return atspi_action_get_key_binding(action.p, i, &err); }));
            if (err) {
                g_error_free(err);
                continue;
            }
            if (auto key = AtspiKeyBinding::parse(binding)) return key;
        }
        return std::nullopt;
    }

    // The window of an application under a point: the one that matches the
    // top window of the process there, else the smallest that holds it.
    Owned windowAt(AtspiAccessible* app, qint32 pid, QPoint point) {
        const auto xBounds = windows.boundsAt ? windows.boundsAt(pid, QPointF(point)) : std::nullopt;
        Owned best;
        qint64 bestScore = -1;
        for (Owned& w : children(app, nullptr, 200)) {
            if (watch.unanswered) break;
            StateSet states(w.p);
            if (!states.has(ATSPI_STATE_SHOWING) || states.has(ATSPI_STATE_ICONIFIED)) continue;
            const auto rect = extents(w.p, nullptr);
            if (!rect || !rect->contains(point)) continue;
            const qint64 area = qint64(rect->width()) * rect->height();
            qint64 score;
            if (xBounds && xBounds->adjusted(-2, -2, 2, 2).contains(*rect)) score = (qint64(1) << 62) + area;
            else score = (qint64(1) << 61) - area;
            if (score > bestScore) {
                bestScore = score;
                best = std::move(w);
            }
        }
        return best;
    }

    Owned descend(Owned start, QPoint point) {
        Owned current = std::move(start);
        for (int depth = 0; depth < 64 && !watch.unanswered; ++depth) {
            Iface<AtspiComponent> component(atspi_accessible_get_component_iface(current.p));
            if (!component) break;
            GError* err = nullptr;
            Owned child(watched([&] {
                return atspi_component_get_accessible_at_point(component.p, point.x(), point.y(),
                                                               ATSPI_COORD_TYPE_SCREEN, &err);
            }));
            if (err) g_error_free(err);
            if (!child || child.p == current.p) break;
            current = std::move(child);
        }
        return current;
    }

    // One call of the properties interface of the accessibility bus's
    // launcher on the session bus; its reply, or nothing.
    DBusMessage* callStatus(const char* method, std::optional<bool> value) {
        if (!session) {
            DBusError error;
            dbus_error_init(&error);
            session = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
            dbus_error_free(&error);
            if (!session) return nullptr;
            dbus_connection_set_exit_on_disconnect(session, FALSE);
        }
        DBusMessage* call =
            dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", method);
        if (!call) return nullptr;
        const char* interface = "org.a11y.Status";
        const char* property = "IsEnabled";
        DBusMessageIter iter, variant;
        dbus_message_iter_init_append(call, &iter);
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &property);
        if (value) {
            dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
            dbus_bool_t on = *value ? TRUE : FALSE;
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &on);
            dbus_message_iter_close_container(&iter, &variant);
        }
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(session, call, 500, &error);
        dbus_message_unref(call);
        dbus_error_free(&error);
        return reply;
    }

    std::optional<bool> statusEnabled() {
        DBusMessage* reply = callStatus("Get", std::nullopt);
        if (!reply) return std::nullopt;
        std::optional<bool> result;
        DBusMessageIter iter, variant;
        if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&iter, &variant);
            if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t value = FALSE;
                dbus_message_iter_get_basic(&variant, &value);
                result = value != FALSE;
            }
        }
        dbus_message_unref(reply);
        return result;
    }

    bool enableStatus() {
        DBusMessage* reply = callStatus("Set", true);
        if (!reply) return false;
        const bool ok = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        dbus_message_unref(reply);
        return ok;
    }
};

namespace {

void onFocusEvent(AtspiEvent* event, void* data) {
    static_cast<LinuxAccessibility::State*>(data)->focusEvent(event->source, event->detail1 != 0);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace

LinuxAccessibility::LinuxAccessibility(std::shared_ptr<AtspiWorker> worker, Windows windows)
    : worker_(std::move(worker)), state_(std::make_shared<State>()) {
    state_->worker = worker_;
    state_->windows = std::move(windows);
    state_->secure = secureFocus_;
    systemWide_ = AXElement(std::make_shared<AtspiRef>(Kind::systemWide, worker_, nullptr, 0));
    if (!worker_->isReady()) return;
    worker_->post([state = state_] {
        state->listener = atspi_event_listener_new(onFocusEvent, state.get(), nullptr);
        GError* err = nullptr;
        if (!atspi_event_listener_register(state->listener, "object:state-changed:focused", &err)) {
            if (err) g_error_free(err);
        }
    });
}

LinuxAccessibility::~LinuxAccessibility() {
    // The worker-side state ends on the worker.
    worker_->post([state = std::move(state_)]() mutable { state.reset(); });
}

namespace {

int milliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    return static_cast<int>(std::min(seconds * 1000.0, 600000.0));
}

}  // namespace

AXError LinuxAccessibility::copyAttributeValue(const AXElement& element, const QString& attribute, AXValue& out) {
    out = {};
    const auto* r = element.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!worker_->isReady()) return AXError::apiDisabled;
    const Attr attr = attributeNamed(attribute);
    if (attr == Attr::unsupported) return AXError::attributeUnsupported;
    const int ms = milliseconds(r->timeout.load() >= 0 ? r->timeout.load() : globalTimeout_.load());
    auto result = ask<Result>(
        *worker_, ms, std::chrono::milliseconds(4 * ms + 250), [state = state_, element, attr]() -> Result {
            const auto* ref = element.as<AtspiRef>();
            Result result;
            if (ref->kind == Kind::systemWide) {
                result = state->readSystemWide(attr);
            } else if (AtspiAccessible* obj = state->target(*ref)) {
                result = state->read(obj, attr, ref->kind == Kind::object ? &ref->role : nullptr);
            } else {
                result = {AXError::cannotComplete, {}};
            }
            if (watch.unanswered) return {AXError::cannotComplete, {}};
            return result;
        });
    if (!result) return AXError::cannotComplete;
    if (result->first == AXError::success) out = std::move(result->second);
    return result->first;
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
    const int ms = milliseconds(r->timeout.load() >= 0 ? r->timeout.load() : globalTimeout_.load());
    auto result = ask<AXError>(
        *worker_, ms, std::chrono::milliseconds(4 * ms + 250), [state = state_, element]() -> AXError {
            AtspiAccessible* obj = state->target(*element.as<AtspiRef>());
            if (!obj) return AXError::cannotComplete;
            Iface<AtspiComponent> component(atspi_accessible_get_component_iface(obj));
            if (!component) return AXError::attributeUnsupported;
            GError* err = nullptr;
            const bool ok = atspi_component_grab_focus(component.p, &err);
            if (err) return state->errorFor(err, obj);
            return ok ? AXError::success : AXError::failure;
        });
    return result ? *result : AXError::cannotComplete;
}

AXError LinuxAccessibility::copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) {
    out = {};
    const auto* r = root.as<AtspiRef>();
    if (!r) return AXError::invalidUIElement;
    if (!worker_->isReady()) return AXError::apiDisabled;
    if (!std::isfinite(x) || !std::isfinite(y)) return AXError::failure;
    const int ms = milliseconds(r->timeout.load() >= 0 ? r->timeout.load() : globalTimeout_.load());
    const QPoint point(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    auto result = ask<std::pair<AXError, AXElement>>(
        *worker_, ms, std::chrono::milliseconds(8 * ms + 250),
        [state = state_, root, point]() -> std::pair<AXError, AXElement> {
            using Found = std::pair<AXError, AXElement>;
            const Found found = [&]() -> Found {
                const auto* ref = root.as<AtspiRef>();
                AtspiAccessible* app = nullptr;
                qint32 pid = 0;
                if (ref->kind == Kind::systemWide) {
                    const auto p = state->windows.pidAt ? state->windows.pidAt(QPointF(point)) : std::nullopt;
                    if (!p) return {AXError::noValue, {}};
                    pid = *p;
                    app = state->appForPid(pid);
                    if (!app) return {AXError::noValue, {}};
                } else {
                    AtspiAccessible* obj = state->target(*ref);
                    if (!obj) return {AXError::cannotComplete, {}};
                    GError* err = nullptr;
                    const AtspiRole role = state->role(obj, &err);
                    if (err) return {state->errorFor(err, obj), {}};
                    if (role != ATSPI_ROLE_APPLICATION) {
                        Owned found = state->descend(retain(obj), point);
                        return {AXError::success, state->wrap(std::move(found))};
                    }
                    app = obj;
                    pid = state->pidOf(app);
                }
                Owned window = state->windowAt(app, pid, point);
                if (!window) return {AXError::noValue, {}};
                return {AXError::success, state->wrap(state->descend(std::move(window), point))};
            }();
            if (watch.unanswered) return {AXError::cannotComplete, {}};
            return found;
        });
    if (!result) return AXError::cannotComplete;
    if (result->first == AXError::success) out = std::move(result->second);
    return result->first;
}

AXElement LinuxAccessibility::application(qint32 pid) {
    if (!worker_->isReady() || pid <= 0) {
        return AXElement(std::make_shared<AtspiRef>(Kind::pendingApplication, worker_, nullptr, pid));
    }
    const int ms = milliseconds(globalTimeout_.load());
    auto found = ask<AXElement>(*worker_, ms, std::chrono::milliseconds(8 * ms + 250), [state = state_, pid] {
        AtspiAccessible* app = state->appForPid(pid);
        return app ? state->wrap(retain(app)) : AXElement();
    });
    if (found && !found->isNull()) return *found;
    // Not (yet) on the accessibility bus: a handle that looks again each time.
    return AXElement(std::make_shared<AtspiRef>(Kind::pendingApplication, worker_, nullptr, pid));
}

AXElement LinuxAccessibility::systemWide() { return systemWide_; }

void LinuxAccessibility::activeApplicationChanged(std::optional<qint32> pid) {
    if (!worker_->isReady()) {
        secureFocus_->store(false);
        return;
    }
    worker_->post([state = state_, pid] {
        startWatch(150, SteadyClock::now() + std::chrono::milliseconds(500));
        state->activeChanged(pid);
    });
}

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
    const int ms = milliseconds(globalTimeout_.load());
    auto result = ask<qint32>(*worker_, ms, std::chrono::milliseconds(4 * ms + 250), [state = state_, element] {
        return state->pidOf(element.as<AtspiRef>()->object);
    });
    if (!result) return AXError::cannotComplete;
    if (*result <= 0) return AXError::failure;
    out = *result;
    return AXError::success;
}

bool LinuxAccessibility::isProcessTrusted(bool prompt) {
    if (!worker_->isReady()) return false;
    auto result = worker_->call<bool>(
        [state = state_, prompt]() -> bool {
            DBusConnection* bus = atspi_get_a11y_bus();
            if (!bus || !dbus_connection_get_is_connected(bus)) return false;
            auto enabled = state->statusEnabled();
            // Asking is switching the desktop's accessibility on, as an
            // assistive technology does; toolkits then publish their trees.
            if (prompt && enabled && !*enabled && state->enableStatus()) enabled = state->statusEnabled();
            return enabled.value_or(false);
        },
        std::chrono::milliseconds(2500));
    return result.value_or(false);
}

}  // namespace tipwell
