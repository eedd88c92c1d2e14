#include "platform/linux/AtspiFocus.h"

#include "platform/linux/KeyPrivacy.h"

#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <algorithm>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto AtspiFocus::activeWindow(const AtspiObject& app) -> std::optional<AtspiObject> {
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(app, 200); });
    if (!kids.ok()) return std::nullopt;
    session_.prefetch(kids.value, {AtspiRequest::state});
    std::optional<AtspiObject> first;
    for (const AtspiObject& w : kids.value) {
        const auto s = session_.states(w);
        if (!s || !s->ok()) continue;
        if (has(s->value, ATSPI_STATE_ACTIVE)) return w;
        if (!first && has(s->value, ATSPI_STATE_SHOWING)) first = w;
    }
    return first;
}

auto AtspiFocus::hasFocusNow(const AtspiObject& o) -> bool {
    const auto s = session_.run<std::uint64_t>([&] { return session_.states(o); });
    return s.ok() && has(s.value, ATSPI_STATE_FOCUSED) && !has(s.value, ATSPI_STATE_DEFUNCT);
}

auto AtspiFocus::followedStillThere() -> bool {
    if (!focused) return false;
    const auto s = session_.run<std::uint64_t>([&] { return session_.states(*focused); });
    return s.ok() && !has(s.value, ATSPI_STATE_DEFUNCT);
}

auto AtspiFocus::focusedIn(const AtspiObject& app) -> std::optional<AtspiObject> {
    if (focused && focused->bus == app.bus && followedStillThere()) return focused;
    const auto window = activeWindow(app);
    if (!window) return std::nullopt;
    if (hasFocusNow(*window)) return window;
    // No window of the application is active (the focus is in another
    // application, or in a dialog its toolkit has not yet marked active):
    // the focus is in none of them, and a walk of the first that shows
    // (hundreds of elements in LibreOffice) would find nothing.
    const auto s = session_.states(*window);
    if (!s || !s->ok() || !has(s->value, ATSPI_STATE_ACTIVE)) return std::nullopt;
    if (activeElsewhere(app, *window)) return std::nullopt;
    // Walked a moment ago in vain: a window still marked active while a
    // dialog of it opens (LibreOffice's Save) has no focus to find, and the
    // focus that comes next comes with an event.
    const auto now = Clock::now();
    if (fruitlessWalk && fruitlessWalk->window == *window && now - fruitlessWalk->at < fruitlessWalkKept)
        return std::nullopt;
    const auto found = session_.findBelow(
        *window, 30, focusWalkBudget, {AtspiRequest::state, AtspiRequest::role},
        [&](const AtspiObject& o) {
            const auto s = session_.states(o);
            return s && s->ok() && has(s->value, ATSPI_STATE_FOCUSED);
        },
        [&](const AtspiObject& o) {
            const auto s = session_.states(o);
            if (!s || !s->ok() || !has(s->value, ATSPI_STATE_SHOWING)) return false;
            const auto r = session_.rawRole(o);
            return !r || !r->ok() || !holdsNoUnseenFocus(r->value);
        });
    if (found || session_.client.incomplete()) fruitlessWalk.reset();
    else fruitlessWalk = FruitlessWalk{*window, now};
    return found;
}

auto AtspiFocus::activeElsewhere(const AtspiObject& app, const AtspiObject& window) -> bool {
    if (!session_.windows.activeTitle) return false;
    const auto title = session_.windows.activeTitle();
    if (!title || title->isEmpty()) return false;
    const auto own = session_.run<QString>([&] { return session_.text(window, AtspiRequest::name); });
    if (!own.ok() || own.value == *title) return false;
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(app, 200); });
    if (!kids.ok()) return false;
    session_.prefetch(kids.value, {AtspiRequest::name});
    return std::any_of(kids.value.cbegin(), kids.value.cend(), [&](const AtspiObject& w) {
        const auto n = session_.text(w, AtspiRequest::name);
        return w != window && n && n->ok() && n->value == *title;
    });
}

auto AtspiFocus::focusedPid() -> std::optional<qint32> {
    if (followedStillThere()) {
        const qint32 p = session_.pidOfBus(focused->bus);
        if (p > 0 && !processGone(p)) return p;
    }
    if (session_.windows.activePid) return session_.windows.activePid();
    return std::nullopt;
}

auto AtspiFocus::follow(std::optional<AtspiObject> o) -> void {
    focused = std::move(o);
    bool secure = false;
    if (focused) {
        const auto r = session_.run<int>([&] { return session_.rawRole(*focused); });
        // Keys typed into a password field are nobody's business.
        secure = r.ok() && r.value == ATSPI_ROLE_PASSWORD_TEXT;
    }
    session_.privacy->setSecure(secure, Clock::now());
}

auto AtspiFocus::focusEvent(const QDBusMessage& message) -> void {
    const QVariantList args = message.arguments();
    if (args.isEmpty() || args.constFirst().toString() != QLatin1String("focused")) return;
    const AtspiObject source{message.service(), message.path()};
    if (source.isNull()) return;
    const bool gained = args.size() > 1 && args.at(1).toInt() != 0;
    fruitlessWalk.reset();
    session_.client.beginTask(150, Clock::now() + 300ms, 0);
    if (gained) {
        follow(source);
    } else if (focused == source) {
        follow(std::nullopt);
    }
}

auto AtspiFocus::activeChanged(std::optional<qint32> pid) -> void {
    if (focused && pid && session_.pidOfBus(focused->bus) == *pid) return;
    std::optional<AtspiObject> found;
    if (pid) {
        if (const auto app = session_.appForPid(*pid)) found = focusedIn(*app);
    }
    follow(found);
}

auto AtspiFocus::settle(Clock::time_point typedAt, QObject* context) -> void {
    if (session_.privacy->settledPast(typedAt)) return;
    if (settling && *settling >= typedAt) return;
    settling = typedAt;
    pingAfter(typedAt + keyHandled, context);
}

auto AtspiFocus::pingAfter(Clock::time_point when, QObject* context) -> void {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    if (wait.count() <= 0) {
        ping(context);
        return;
    }
    QTimer::singleShot(wait, Qt::PreciseTimer, context, [this, context, when] { pingAfter(when, context); });
}

auto AtspiFocus::ping(QObject* context) -> void {
    const Clock::time_point sentAt = Clock::now();
    QSet<QString> targets;
    if (focused) targets.insert(focused->bus);
    if (session_.windows.activePid) {
        session_.client.beginTask(150, sentAt + 300ms, 0);
        if (const auto active = session_.windows.activePid()) {
            if (const auto app = session_.appForPid(*active)) targets.insert(app->bus);
        }
    }
    auto done = [this, sentAt] {
        session_.privacy->settle(sentAt - keyHandled);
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
        auto* watcher = new QDBusPendingCallWatcher(session_.client.bus().asyncCall(ping, 500), context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                         [watcher, outstanding, done] {
                             watcher->deleteLater();
                             // An error answer orders the events just as well.
                             if (--*outstanding == 0) done();
                         });
    }
}

}  // namespace tipwell
