// The keyboard focus, followed from focus and window events, and the
// settling of the focus before a key is judged.
#include "platform/linux/AtspiSession.h"

#include "platform/linux/KeyPrivacy.h"

#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <algorithm>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto LinuxAccessibility::State::attach(std::optional<QDBusConnection> bus, const QString& address) -> void {
    listener.reset();
    client.setBus(bus ? *bus : QDBusConnection(QString()), bus ? address : QString());
    apps.clear();
    pidByBus.clear();
    dialogButtons.clear();
    dialogPlaces.clear();
    gtk4ByBus.clear();
    bindingsListedByBus.clear();
    surfaceShift.clear();
    popovers.clear();
    defaultButtons = DefaultButtons();
    activatedWindow.reset();
    popupUnread = false;
    focused.reset();
    fruitlessWalk.reset();
    privacy->setSecure(false, Clock::now());
    privacy->setAvailable(bus.has_value());
    if (!bus) return;
    listener = std::make_unique<FocusListener>([this](const QDBusMessage& m) { focusEvent(m); },
                                               [this](const QDBusMessage& m) { windowActivated(m); });
    // Only the focus's changes: the bus daemon leaves out the rest, which
    // toolkits send whatever was registered for (LibreOffice some 200 a
    // second while a dialog opens and closes).
    bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                 {QStringLiteral("focused")}, QString(), listener.get(), SLOT(stateChanged(QDBusMessage)));
    // Toolkits send the events someone registered for.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration << QStringLiteral("object:state-changed:focused");
    bus->call(registration, QDBus::Block, 1000);
    bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate"),
                 listener.get(), SLOT(activated(QDBusMessage)));
    registration.setArguments({QStringLiteral("window:activate")});
    bus->call(registration, QDBus::Block, 1000);
    // Connected again: the focus is looked up, as no event tells of the one
    // there already is (at start the backend asks for it).
    if (std::exchange(attached, true) && windows.activePid) {
        client.beginTask(150, Clock::now() + 500ms, 0);
        activeChanged(windows.activePid());
    }
}

auto LinuxAccessibility::State::activeWindow(const AtspiObject& app) -> std::optional<AtspiObject> {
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

auto LinuxAccessibility::State::hasFocusNow(const AtspiObject& o) -> bool {
    const auto s = run<std::uint64_t>([&] { return states(o); });
    return s.ok() && has(s.value, ATSPI_STATE_FOCUSED) && !has(s.value, ATSPI_STATE_DEFUNCT);
}

auto LinuxAccessibility::State::followedStillThere() -> bool {
    if (!focused) return false;
    const auto s = run<std::uint64_t>([&] { return states(*focused); });
    return s.ok() && !has(s.value, ATSPI_STATE_DEFUNCT);
}

auto LinuxAccessibility::State::focusedIn(const AtspiObject& app) -> std::optional<AtspiObject> {
    if (focused && focused->bus == app.bus && followedStillThere()) return focused;
    const auto window = activeWindow(app);
    if (!window) return std::nullopt;
    if (hasFocusNow(*window)) return window;
    // No window of the application is active (the focus is in another
    // application, or in a dialog its toolkit has not yet marked active):
    // the focus is in none of them, and a walk of the first that shows
    // (hundreds of elements in LibreOffice) would find nothing.
    const auto s = states(*window);
    if (!s || !s->ok() || !has(s->value, ATSPI_STATE_ACTIVE)) return std::nullopt;
    if (activeElsewhere(app, *window)) return std::nullopt;
    // Walked a moment ago in vain: a window still marked active while a
    // dialog of it opens (LibreOffice's Save) has no focus to find, and the
    // focus that comes next comes with an event.
    const auto now = Clock::now();
    if (fruitlessWalk && fruitlessWalk->window == *window && now - fruitlessWalk->at < fruitlessWalkKept)
        return std::nullopt;
    const auto found = findBelow(
        *window, 30, focusWalkBudget, {AtspiRequest::state, AtspiRequest::role},
        [&](const AtspiObject& o) {
            const auto s = states(o);
            return s && s->ok() && has(s->value, ATSPI_STATE_FOCUSED);
        },
        [&](const AtspiObject& o) {
            const auto s = states(o);
            if (!s || !s->ok() || !has(s->value, ATSPI_STATE_SHOWING)) return false;
            const auto r = rawRole(o);
            return !r || !r->ok() || !holdsNoUnseenFocus(r->value);
        });
    if (found || client.incomplete()) fruitlessWalk.reset();
    else fruitlessWalk = FruitlessWalk{*window, now};
    return found;
}

auto LinuxAccessibility::State::activeElsewhere(const AtspiObject& app, const AtspiObject& window) -> bool {
    if (!windows.activeTitle) return false;
    const auto title = windows.activeTitle();
    if (!title || title->isEmpty()) return false;
    const auto own = run<QString>([&] { return text(window, AtspiRequest::name); });
    if (!own.ok() || own.value == *title) return false;
    const auto kids = run<QList<AtspiObject>>([&] { return children(app, 200); });
    if (!kids.ok()) return false;
    prefetch(kids.value, {AtspiRequest::name});
    return std::any_of(kids.value.cbegin(), kids.value.cend(), [&](const AtspiObject& w) {
        const auto n = text(w, AtspiRequest::name);
        return w != window && n && n->ok() && n->value == *title;
    });
}

auto LinuxAccessibility::State::focusedPid() -> std::optional<qint32> {
    if (followedStillThere()) {
        const qint32 p = pidOfBus(focused->bus);
        if (p > 0 && !processGone(p)) return p;
    }
    if (windows.activePid) return windows.activePid();
    return std::nullopt;
}

auto LinuxAccessibility::State::follow(std::optional<AtspiObject> o) -> void {
    focused = std::move(o);
    bool secure = false;
    if (focused) {
        const auto r = run<int>([&] { return rawRole(*focused); });
        // Keys typed into a password field are nobody's business.
        secure = r.ok() && r.value == ATSPI_ROLE_PASSWORD_TEXT;
    }
    privacy->setSecure(secure, Clock::now());
}

auto LinuxAccessibility::State::focusEvent(const QDBusMessage& message) -> void {
    const QVariantList args = message.arguments();
    if (args.isEmpty() || args.constFirst().toString() != QLatin1String("focused")) return;
    const AtspiObject source{message.service(), message.path()};
    if (source.isNull()) return;
    const bool gained = args.size() > 1 && args.at(1).toInt() != 0;
    fruitlessWalk.reset();
    client.beginTask(150, Clock::now() + 300ms, 0);
    if (gained) {
        follow(source);
    } else if (focused == source) {
        follow(std::nullopt);
    }
}

auto LinuxAccessibility::State::activeChanged(std::optional<qint32> pid) -> void {
    if (focused && pid && pidOfBus(focused->bus) == *pid) return;
    std::optional<AtspiObject> found;
    if (pid) {
        if (const auto app = appForPid(*pid)) found = focusedIn(*app);
    }
    follow(found);
}

auto LinuxAccessibility::State::settle(Clock::time_point typedAt, QObject* context) -> void {
    if (privacy->settledPast(typedAt)) return;
    if (settling && *settling >= typedAt) return;
    settling = typedAt;
    pingAfter(typedAt + keyHandled, context);
}

auto LinuxAccessibility::State::pingAfter(Clock::time_point when, QObject* context) -> void {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    if (wait.count() <= 0) {
        ping(context);
        return;
    }
    QTimer::singleShot(wait, Qt::PreciseTimer, context, [this, context, when] { pingAfter(when, context); });
}

auto LinuxAccessibility::State::ping(QObject* context) -> void {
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


}  // namespace tipwell
