// A dialog's default and cancel buttons.
#include "platform/linux/AtspiSession.h"

#include "platform/linux/CancelWords.h"

#include <QTimer>

#include <algorithm>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto LinuxAccessibility::State::dialogButtonsOf(const AtspiObject& window) -> DialogButtons {
    const auto now = Clock::now();
    auto kept = dialogButtons.constFind(window);
    if (kept != dialogButtons.constEnd() && now - kept->at < dialogButtonsKept) return *kept;
    DialogButtons found{{}, now, true};
    if (const DialogPlaces* placed = placesOf(window)) {
        // Its buttons are known: only their states are asked again.
        QList<AtspiObject> objects;
        for (const PlacedButton& b : placed->buttons) objects.append(b.object);
        prefetch(objects, {AtspiRequest::state});
        for (const AtspiObject& o : objects) {
            const auto s = states(o);
            if (!s || !s->ok()) found.complete = false;
            found.buttons.append(DefaultButtons::Button{o, s && s->ok() ? s->value : 0});
        }
        if (found.complete) dialogButtons.insert(window, found);
        return found;
    }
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
    found.complete = !client.incomplete();
    if (!found.complete) return found;  // not kept: it may lack some
    if (dialogButtons.size() > 200) dialogButtons.clear();
    dialogButtons.insert(window, found);
    return found;
}

auto LinuxAccessibility::State::defaultButtonOf(const AtspiObject& window, bool atActivation)
    -> std::optional<AtspiObject> {
    const DialogButtons read = dialogButtonsOf(window);
    return defaultButtons.read(window, read.buttons, read.complete, atActivation);
}

auto LinuxAccessibility::State::isDialog(const AtspiObject& window) -> bool {
    return dialogOrNot(window).value_or(false);
}

auto LinuxAccessibility::State::dialogOrNot(const AtspiObject& window) -> std::optional<bool> {
    const auto m = run<AtspiRoles::Mapped>([&] { return mapped(window); });
    if (m.error == AXError::cannotComplete) return std::nullopt;
    return m.ok() && m.value.subrole == QLatin1String("AXDialog");
}

auto LinuxAccessibility::State::cancelButtonOf(const AtspiObject& window) -> std::optional<AtspiObject> {
    if (!isDialog(window)) return std::nullopt;
    const QSet<QString>& words = CancelWords::ofUser();
    if (const DialogPlaces* placed = placesOf(window)) {
        for (const PlacedButton& b : placed->buttons) {
            if (words.contains(CancelWords::key(b.name))) return b.object;
        }
        return std::nullopt;
    }
    const DialogButtons read = dialogButtonsOf(window);
    QList<AtspiObject> buttons;
    for (const auto& b : read.buttons) buttons.append(b.object);
    prefetch(buttons, {AtspiRequest::name});
    for (const AtspiObject& button : buttons) {
        const auto n = run<QString>([&] { return text(button, AtspiRequest::name); });
        if (n.ok() && words.contains(CancelWords::key(n.value))) return button;
    }
    return std::nullopt;
}

auto LinuxAccessibility::State::windowActivated(const QDBusMessage& message) -> void {
    const AtspiObject window{message.service(), message.path()};
    if (window.isNull() || isApplication(window)) return;
    fruitlessWalk.reset();
    if (!activatedWindow) QTimer::singleShot(0, listener.get(), [this] { readActivatedDialog(); });
    activatedWindow = window;
}

auto LinuxAccessibility::State::readActivatedDialog() -> void {
    const auto window = std::exchange(activatedWindow, std::nullopt);
    if (!window) return;
    client.beginTask(150, Clock::now() + 300ms, 0);
    auto dialog = dialogOrNot(*window);
    if (dialog == false) return;
    if (dialog) defaultButtonOf(*window, true);
    client.beginTask(placesRequest, Clock::now() + placesRead, 0);
    // An application busy making a large dialog may not even tell its role
    // in time: it is asked again with the places' longer wait. Its default
    // is then left to the press: a button may have the focus by now.
    if (!dialog) dialog = dialogOrNot(*window);
    if (dialog == false) return;
    if (!dialog || !placeDialogButtons(*window)) placeLater(*window, placesTries, !dialog);
}

auto LinuxAccessibility::State::placeLater(const AtspiObject& window, int tries, bool roleUnread) -> void {
    // Not yet where the window manager puts it, or its application busy.
    QTimer::singleShot(placesAgain, listener.get(), [this, window, tries, roleUnread] {
        client.beginTask(placesRequest, Clock::now() + placesRead, 0);
        bool unread = roleUnread;
        if (unread) {
            const auto dialog = dialogOrNot(window);
            if (dialog == false) return;
            unread = !dialog;
        }
        if ((unread || !placeDialogButtons(window)) && tries > 1) placeLater(window, tries - 1, unread);
    });
}

auto LinuxAccessibility::State::placeDialogButtons(const AtspiObject& window) -> bool {
    // GTK 4 places its elements from its own window's origin: not kept.
    if (!windows.topWindowAt || !windows.topWindowNow || knownGtk4(window.bus)) return false;
    const qint32 pid = pidOfBus(window.bus);
    if (pid <= 0) return false;
    const DialogButtons read = dialogButtonsOf(window);
    if (!read.complete || read.buttons.isEmpty()) return false;
    QList<AtspiObject> buttons;
    for (const auto& b : read.buttons) {
        if (buttons.size() < placedButtonsRead) buttons.append(b.object);
    }
    // What reading a press on one asks of the button, and of each element
    // above it up to the window, is asked now, a level at a time.
    // Their states too: as they were before any was pressed, which is
    // what the default button is told from.
    const std::initializer_list<AtspiRequest> kept = {
        AtspiRequest::role,         AtspiRequest::name,       AtspiRequest::description, AtspiRequest::parent,
        AtspiRequest::relations,    AtspiRequest::accessibleId, AtspiRequest::attributes, AtspiRequest::state,
        AtspiRequest::extents};
    QList<AtspiObject> asked = buttons;
    asked.append(window);
    prefetch(asked, kept);
    QSet<AtspiObject> seen(asked.begin(), asked.end());
    QList<AtspiObject> level;
    const auto climb = [&](const QList<AtspiObject>& from) {
        QList<AtspiObject> next;
        for (const AtspiObject& o : from) {
            if (o == window) continue;
            const auto p = parent(o);
            if (!p || !p->ok() || p->value.isNull() || isApplication(p->value) || seen.contains(p->value)) continue;
            seen.insert(p->value);
            next.append(p->value);
        }
        return next;
    };
    level = climb(buttons);
    for (int depth = 0; depth < 16 && !level.isEmpty() && !client.pastDeadline(); ++depth) {
        prefetch(level, kept);
        asked.append(level);
        level = climb(level);
    }
    if (client.incomplete() || !level.isEmpty()) return false;

    const auto place = knownExtents(window);
    if (!place || unknownExtents(*place)) return false;
    const auto top = windows.topWindowAt(QPointF(place->center()), pid);
    // Its own X window: in the same place (give or take the window
    // manager's frame) and under the same title, not the window beneath it.
    if (!top || top->popup || !top->bounds.adjusted(-2, -2, 2, 2).contains(*place)) return false;
    const QMargins frame(place->left() - top->bounds.left(), place->top() - top->bounds.top(),
                         top->bounds.right() - place->right(), top->bounds.bottom() - place->bottom());
    if (frame.left() > 16 || frame.right() > 16 || frame.bottom() > 16 || frame.top() > 48) return false;
    const auto title = windows.titleOf ? windows.titleOf(top->client) : std::nullopt;
    const auto name = text(window, AtspiRequest::name);
    if (!title || !name || !name->ok() || *title != name->value) return false;

    DialogPlaces places{window, top->bounds, {}, {}, {}};
    for (const AtspiObject& b : buttons) {
        const auto rect = knownExtents(b);
        const auto n = text(b, AtspiRequest::name);
        if (!showing(b) || !rect || unknownExtents(*rect) || !place->contains(*rect)) continue;
        places.buttons.append(PlacedButton{b, *rect, n && n->ok() ? n->value : QString()});
    }
    if (places.buttons.isEmpty()) return false;
    for (const AtspiObject& o : asked) {
        for (AtspiRequest r : kept) {
            if (const AtspiAnswer* a = client.known(o, r); a && a->ok())
                places.answers.insert({o, static_cast<int>(r)}, *a);
        }
    }
    if (dialogPlaces.size() > 50) dialogPlaces.clear();
    dialogPlaces.insert(top->client, std::move(places));
    return true;
}

auto LinuxAccessibility::State::placedButtonAt(const Windows::TopWindow& top, const AtspiObject& app, QPoint point)
    -> std::optional<AtspiObject> {
    auto it = dialogPlaces.find(top.client);
    if (it == dialogPlaces.end() || top.popup) return std::nullopt;
    if (it->window.bus != app.bus || it->xBounds != top.bounds) {
        // Moved, resized, or another window now: its places say nothing.
        dialogPlaces.erase(it);
        return std::nullopt;
    }
    const auto button = std::find_if(it->buttons.cbegin(), it->buttons.cend(),
                                     [&](const PlacedButton& b) { return b.place.contains(point); });
    if (button == it->buttons.cend()) return std::nullopt;
    // The windows as they are this moment: one that went a moment ago may
    // not have been heard of yet.
    const auto now = windows.topWindowNow ? windows.topWindowNow(QPointF(point), top.pid) : std::nullopt;
    if (!now || now->client != top.client || now->bounds != top.bounds || now->popup) return std::nullopt;
    it->serveUntil = Clock::now() + placedButtonsServe;
    it->pressScope = client.scope();
    return button->object;
}

auto LinuxAccessibility::State::placesOf(const AtspiObject& window) const -> const DialogPlaces* {
    for (const DialogPlaces& p : dialogPlaces) {
        if (p.window == window) return &p;
    }
    return nullptr;
}

auto LinuxAccessibility::State::placedAnswer(const AtspiObject& o, AtspiRequest r, std::int64_t argument) const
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
