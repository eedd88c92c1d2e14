#include "platform/linux/AtspiDialogButtons.h"

#include "model/AXNames.h"
#include "platform/linux/AtspiFocus.h"
#include "platform/linux/CancelWords.h"

#include <QTimer>

#include <algorithm>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto AtspiDialogButtons::dialogButtonsOf(const AtspiObject& window) -> DialogButtons {
    const auto now = Clock::now();
    auto kept = dialogButtons.constFind(window);
    if (kept != dialogButtons.constEnd() && now - kept->at < dialogButtonsKept) return *kept;
    // Where the buttons are is known (placed as the dialog became active, or
    // walked a little before): only their states are asked again, unless
    // one of them is gone.
    const AtspiSession::DialogPlaces* placed = session_.placesOf(window);
    const bool walkedLately = !placed && kept != dialogButtons.constEnd() && now - kept->walked < dialogButtonsWalkKept;
    if (placed || walkedLately) {
        QList<AtspiObject> known;
        if (placed) {
            for (const AtspiSession::PlacedButton& b : placed->buttons) known.append(b.object);
        } else {
            for (const DefaultButtons::Button& b : kept->buttons) known.append(b.object);
        }
        DialogButtons found{{}, now, placed ? now : kept->walked, true};
        session_.prefetch(known, {AtspiRequest::state});
        bool gone = false;
        for (const AtspiObject& o : known) {
            const auto s = session_.states(o);
            if (!s || !s->ok()) found.complete = false;
            if (s && (s->ok() ? has(s->value, ATSPI_STATE_DEFUNCT) : s->error != AXError::cannotComplete))
                gone = true;
            found.buttons.append(DefaultButtons::Button{o, s && s->ok() ? s->value : 0});
        }
        if (placed || !gone) {
            if (found.complete) dialogButtons.insert(window, found);
            return found;
        }
    }
    DialogButtons found{{}, now, now, true};
    session_.findBelow(
        window, defaultButtonDepth, defaultButtonBudget, {AtspiRequest::role, AtspiRequest::state},
        [&](const AtspiObject& o) {
            const auto r = session_.rawRole(o);
            if (r && r->ok() && r->value == ATSPI_ROLE_PUSH_BUTTON) {
                const auto s = session_.states(o);
                found.buttons.append(DefaultButtons::Button{o, s && s->ok() ? s->value : 0});
            }
            return false;
        },
        [&](const AtspiObject& o) {
            const auto r = session_.rawRole(o);
            return r && r->ok() && holdsDialogButtons(r->value);
        },
        true, 50);
    found.complete = !session_.client.incomplete();
    if (!found.complete) return found;  // not kept: it may lack some
    if (dialogButtons.size() > 200) dialogButtons.clear();
    dialogButtons.insert(window, found);
    return found;
}

auto AtspiDialogButtons::defaultButtonOf(const AtspiObject& window, bool atActivation)
-> std::optional<AtspiObject> {
    const DialogButtons read = dialogButtonsOf(window);
    return defaultButtons.read(window, read.buttons, read.complete, atActivation);
}

auto AtspiDialogButtons::isDialog(const AtspiObject& window) -> bool {
    return dialogOrNot(window).value_or(false);
}

auto AtspiDialogButtons::dialogOrNot(const AtspiObject& window) -> std::optional<bool> {
    const auto m = session_.run<AtspiRoles::Mapped>([&] { return session_.mapped(window); });
    if (m.error == AXError::cannotComplete) return std::nullopt;
    return m.ok() && m.value.subrole == AXRole::dialog();
}

auto AtspiDialogButtons::cancelButtonOf(const AtspiObject& window) -> std::optional<AtspiObject> {
    if (!isDialog(window)) return std::nullopt;
    const QSet<QString>& words = CancelWords::ofUser();
    if (const AtspiSession::DialogPlaces* placed = session_.placesOf(window)) {
        for (const AtspiSession::PlacedButton& b : placed->buttons) {
            if (words.contains(CancelWords::key(b.name))) return b.object;
        }
        return std::nullopt;
    }
    const DialogButtons read = dialogButtonsOf(window);
    QList<AtspiObject> buttons;
    for (const auto& b : read.buttons) buttons.append(b.object);
    session_.prefetch(buttons, {AtspiRequest::name});
    for (const AtspiObject& button : buttons) {
        const auto n = session_.run<QString>([&] { return session_.text(button, AtspiRequest::name); });
        if (n.ok() && words.contains(CancelWords::key(n.value))) return button;
    }
    return std::nullopt;
}

auto AtspiDialogButtons::windowActivated(const QDBusMessage& message) -> void {
    const AtspiObject window{message.service(), message.path()};
    if (window.isNull() || isApplication(window)) return;
    focus_.forgetFruitlessWalk();
    if (!activatedWindow) QTimer::singleShot(0, session_.listener.get(), [this] { readActivatedDialog(); });
    activatedWindow = window;
}

auto AtspiDialogButtons::readActivatedDialog() -> void {
    const auto window = std::exchange(activatedWindow, std::nullopt);
    if (!window) return;
    session_.client.beginTask(150, Clock::now() + 300ms, 0);
    auto dialog = dialogOrNot(*window);
    if (dialog == false) return;
    if (dialog) defaultButtonOf(*window, true);
    session_.client.beginTask(placesRequest, Clock::now() + placesRead, 0);
    // An application busy making a large dialog may not even tell its role
    // in time: it is asked again with the places' longer wait. Its default
    // is then left to the press: a button may have the focus by now.
    if (!dialog) dialog = dialogOrNot(*window);
    if (dialog == false) return;
    if (!dialog || !placeDialogButtons(*window)) placeLater(*window, placesTries, !dialog);
}

auto AtspiDialogButtons::placeLater(const AtspiObject& window, int tries, bool roleUnread) -> void {
    // Not yet where the window manager puts it, or its application busy.
    QTimer::singleShot(placesAgain, session_.listener.get(), [this, window, tries, roleUnread] {
        session_.client.beginTask(placesRequest, Clock::now() + placesRead, 0);
        bool unread = roleUnread;
        if (unread) {
            const auto dialog = dialogOrNot(window);
            if (dialog == false) return;
            unread = !dialog;
        }
        if ((unread || !placeDialogButtons(window)) && tries > 1) placeLater(window, tries - 1, unread);
    });
}

auto AtspiDialogButtons::placeDialogButtons(const AtspiObject& window) -> bool {
    // GTK 4 places its elements from its own window's origin: not kept.
    if (!session_.windows.topWindowAt || !session_.windows.topWindowNow || session_.knownGtk4(window.bus)) return false;
    const qint32 pid = session_.pidOfBus(window.bus);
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
    session_.prefetch(asked, kept);
    QSet<AtspiObject> seen(asked.begin(), asked.end());
    QList<AtspiObject> level;
    const auto climb = [&](const QList<AtspiObject>& from) {
        QList<AtspiObject> next;
        for (const AtspiObject& o : from) {
            if (o == window) continue;
            const auto p = session_.parent(o);
            if (!p || !p->ok() || p->value.isNull() || isApplication(p->value) || seen.contains(p->value)) continue;
            seen.insert(p->value);
            next.append(p->value);
        }
        return next;
    };
    level = climb(buttons);
    for (int depth = 0; depth < 16 && !level.isEmpty() && !session_.client.pastDeadline(); ++depth) {
        session_.prefetch(level, kept);
        asked.append(level);
        level = climb(level);
    }
    if (session_.client.incomplete() || !level.isEmpty()) return false;

    const auto place = session_.knownExtents(window);
    if (!place || unknownExtents(*place)) return false;
    const auto top = session_.windows.topWindowAt(QPointF(place->center()), pid);
    // Its own X window: in the same place (give or take the window
    // manager's frame) and under the same title, not the window beneath it.
    if (!top || top->popup || !top->bounds.adjusted(-2, -2, 2, 2).contains(*place)) return false;
    const QMargins frame(place->left() - top->bounds.left(), place->top() - top->bounds.top(),
                         top->bounds.right() - place->right(), top->bounds.bottom() - place->bottom());
    if (frame.left() > 16 || frame.right() > 16 || frame.bottom() > 16 || frame.top() > 48) return false;
    const auto title = session_.windows.titleOf ? session_.windows.titleOf(top->client) : std::nullopt;
    const auto name = session_.text(window, AtspiRequest::name);
    if (!title || !name || !name->ok() || *title != name->value) return false;

    AtspiSession::DialogPlaces places{window, top->bounds, {}, {}, {}};
    for (const AtspiObject& b : buttons) {
        const auto rect = session_.knownExtents(b);
        const auto n = session_.text(b, AtspiRequest::name);
        if (!session_.showing(b) || !rect || unknownExtents(*rect) || !place->contains(*rect)) continue;
        places.buttons.append(AtspiSession::PlacedButton{b, *rect, n && n->ok() ? n->value : QString()});
    }
    if (places.buttons.isEmpty()) return false;
    for (const AtspiObject& o : asked) {
        for (AtspiRequest r : kept) {
            if (const AtspiAnswer* a = session_.client.known(o, r); a && a->ok())
                places.answers.insert({o, static_cast<int>(r)}, *a);
        }
    }
    if (session_.dialogPlaces.size() > 50) session_.dialogPlaces.clear();
    session_.dialogPlaces.insert(top->client, std::move(places));
    return true;
}

auto AtspiDialogButtons::placedButtonAt(const Windows::TopWindow& top, const AtspiObject& app, QPoint point)
-> std::optional<AtspiObject> {
    auto it = session_.dialogPlaces.find(top.client);
    if (it == session_.dialogPlaces.end() || top.popup) return std::nullopt;
    if (it->window.bus != app.bus || it->xBounds != top.bounds) {
        // Moved, resized, or another window now: its places say nothing.
        session_.dialogPlaces.erase(it);
        return std::nullopt;
    }
    const auto button = std::find_if(it->buttons.cbegin(), it->buttons.cend(),
                                     [&](const AtspiSession::PlacedButton& b) { return b.place.contains(point); });
    if (button == it->buttons.cend()) return std::nullopt;
    // The windows as they are this moment: one that went a moment ago may
    // not have been heard of yet.
    const auto& windows = session_.windows;
    const auto now = windows.topWindowNow ? windows.topWindowNow(QPointF(point), top.pid) : std::nullopt;
    if (!now || now->client != top.client || now->bounds != top.bounds || now->popup) return std::nullopt;
    it->serveUntil = Clock::now() + placedButtonsServe;
    it->pressScope = session_.client.scope();
    return button->object;
}

}  // namespace tipwell
