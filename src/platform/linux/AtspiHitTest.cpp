#include "platform/linux/AtspiHitTest.h"

#include "platform/linux/AtspiDialogButtons.h"
#include "platform/linux/AtspiFocus.h"
#include "platform/linux/WindowChoice.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <thread>

namespace tipwell {

using namespace AtspiDetail;
using namespace std::chrono_literals;

auto AtspiHitTest::placedByChildren(const AtspiObject& window) -> std::optional<QRect> {
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(window, 8); });
    if (!kids.ok()) return std::nullopt;
    session_.prefetch(kids.value, {AtspiRequest::state, AtspiRequest::extents});
    QRect united;
    for (const AtspiObject& k : kids.value) {
        const auto rect = session_.knownExtents(k);
        if (session_.showing(k) && rect && !unknownExtents(*rect)) united = united.united(*rect);
    }
    if (united.isEmpty()) return std::nullopt;
    return united;
}

auto AtspiHitTest::windowAt(const AtspiObject& app, QPoint point, const std::optional<QRect>& xBounds,
                           const QList<QRect>& beneath) -> std::optional<AtspiObject> {
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(app, 200); });
    if (!kids.ok()) return std::nullopt;
    session_.prefetch(kids.value, {AtspiRequest::state, AtspiRequest::extents});
    QList<std::pair<AtspiObject, QRect>> placed;
    QList<AtspiObject> unplaced;
    for (const AtspiObject& w : kids.value) {
        const auto s = session_.states(w);
        if (!s || !s->ok() || !has(s->value, ATSPI_STATE_SHOWING) || has(s->value, ATSPI_STATE_ICONIFIED))
            continue;
        const auto rect = session_.knownExtents(w);
        if (rect && !unknownExtents(*rect)) placed.append({w, *rect});
        else unplaced.append(w);
    }
    // Swing's frames say -1,-1 -1x-1 while their root panes know where they
    // are: such a window lies where its children do.
    for (const AtspiObject& w : unplaced.mid(0, 4)) {
        if (const auto rect = placedByChildren(w)) placed.append({w, *rect});
    }
    QList<QRect> rects;
    for (const auto& p : placed) rects.append(p.second);
    if (const auto chosen = chooseWindow(rects, point, xBounds, beneath)) return placed[*chosen].first;
    if (!xBounds || unplaced.size() != 1) return std::nullopt;
    // One window that nothing places, under the process's own X window at
    // the point: that window is where it lies.
    const bool placedLater =
        std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == unplaced.front(); });
    if (placedLater) return std::nullopt;
    return unplaced.front();
}

auto AtspiHitTest::childAt(const AtspiObject& node, QPoint point, int unknownLevels, int& budget,
                           const std::optional<QRect>& within) -> std::optional<AtspiObject> {
    if (budget <= 0 || session_.client.pastDeadline()) return std::nullopt;
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(node, 200); });
    if (kids.error == AXError::cannotComplete) session_.client.stoppedShort();
    if (!kids.ok() || kids.value.isEmpty()) return std::nullopt;
    budget -= static_cast<int>(kids.value.size());
    // Places first: only a child that may hold the point is asked whether
    // it shows (a toolbar's dozen buttons, one of them under the point).
    session_.prefetch(kids.value, {AtspiRequest::extents});
    QList<AtspiObject> candidates;
    for (const AtspiObject& k : kids.value) {
        const auto rect = session_.knownExtents(k);
        if (!rect || unknownExtents(*rect) || rect->contains(point)) candidates.append(k);
    }
    session_.prefetch(candidates, {AtspiRequest::state});
    QList<AtspiObject> unknown;
    QList<AtspiObject> under;
    for (const AtspiObject& k : candidates) {
        if (!session_.showing(k)) continue;
        const auto rect = session_.knownExtents(k);
        if (!rect || unknownExtents(*rect)) {
            unknown.append(k);
            continue;
        }
        if (within && !within->adjusted(-2, -2, 2, 2).contains(*rect)) continue;
        under.append(k);
    }
    // A child that names another parent may be placed from that parent:
    // Swing lists an open menu's items under the popup but places them from
    // the menu's title, an item higher than they show (the first one then
    // sticks out of the popup). Such places are believed only while every
    // child lies inside the node, as a GTK popover among its window's
    // children does.
    session_.prefetch(under, {AtspiRequest::parent});
    std::optional<bool> inside;
    for (const AtspiObject& k : under) {
        const auto p = session_.parent(k);
        if (p && p->ok() && !p->value.isNull() && !(p->value == node)) {
            if (!inside) inside = childrenInside(node, kids.value);
            if (!*inside) continue;
        }
        return k;
    }
    const auto role = session_.run<int>([&] { return session_.rawRole(node); });
    if (role.ok() && role.value == ATSPI_ROLE_PAGE_TAB_LIST) {
        // A tab's page may lie where its tab does not: every tab that shows.
        session_.prefetch(kids.value, {AtspiRequest::state});
        QList<AtspiObject> shown;
        for (const AtspiObject& k : kids.value) {
            if (session_.showing(k)) shown.append(k);
        }
        return pageAt(shown, point, budget, within);
    }
    if (unknownLevels <= 0) return std::nullopt;
    for (const AtspiObject& k : unknown.mid(0, 8)) {
        if (auto found = childAt(k, point, unknownLevels - 1, budget, within)) return found;
    }
    return std::nullopt;
}

auto AtspiHitTest::childrenInside(const AtspiObject& node, const QList<AtspiObject>& kids) -> bool {
    const auto own = session_.run<QRect>([&] { return session_.extents(node); });
    if (!own.ok() || unknownExtents(own.value)) return false;
    const QRect bounds = own.value.adjusted(-2, -2, 2, 2);
    // Only a child placed outside counts, if it shows.
    QList<AtspiObject> outside;
    for (const AtspiObject& k : kids) {
        const auto rect = session_.knownExtents(k);
        if (rect && !unknownExtents(*rect) && !bounds.contains(*rect)) outside.append(k);
    }
    session_.prefetch(outside, {AtspiRequest::state});
    return std::none_of(outside.begin(), outside.end(), [&](const AtspiObject& k) { return session_.showing(k); });
}

auto AtspiHitTest::popoverAt(const AtspiObject& window, QPoint point) -> std::optional<AtspiObject> {
    // A window lists its hidden popovers too, most of its children: only
    // the ones that show are asked where they are. The application picks
    // them out itself where it can, in one request instead of one a child.
    QList<AtspiObject> shown;
    const auto picked = session_.run<QList<AtspiObject>>([&] { return session_.showingChildren(window, 200); });
    if (picked.ok()) {
        shown = picked.value;
    } else if (picked.error == AXError::cannotComplete || picked.error == AXError::invalidUIElement) {
        // Unanswered, or gone: asking child by child would only wait again.
        return std::nullopt;
    } else {
        const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(window, 200); });
        if (!kids.ok()) return std::nullopt;
        session_.prefetch(kids.value, {AtspiRequest::state});
        for (const AtspiObject& k : kids.value) {
            if (session_.showing(k)) shown.append(k);
        }
    }
    session_.prefetch(shown, {AtspiRequest::extents});
    QList<AtspiObject> under;
    for (const AtspiObject& k : shown) {
        const auto rect = session_.knownExtents(k);
        if (rect && !unknownExtents(*rect) && rect->contains(point)) under.append(k);
    }
    session_.prefetch(under, {AtspiRequest::parent});
    for (const AtspiObject& k : under) {
        const auto p = session_.parent(k);
        if (p && p->ok() && !p->value.isNull() && !(p->value == window)) return k;
    }
    return std::nullopt;
}

auto AtspiHitTest::pageAt(const QList<AtspiObject>& tabs, QPoint point, int& budget,
                          const std::optional<QRect>& within) -> std::optional<AtspiObject> {
    // A notebook's page lies below its tab, which GTK places where its
    // label is (or nowhere while the tabs are hidden); every tab shows, but
    // only the page on view does.
    std::vector<AtspiObject> holders(tabs.begin(), tabs.begin() + std::min<qsizetype>(tabs.size(), 32));
    if (holders.empty() || budget <= 0 || session_.client.pastDeadline()) return std::nullopt;
    QList<AtspiObject> pages;
    for (const QList<AtspiObject>& list : session_.childrenOfAll(holders, 4)) pages.append(list);
    budget -= static_cast<int>(pages.size());
    session_.prefetch(pages, {AtspiRequest::state, AtspiRequest::extents});
    for (const AtspiObject& page : pages) {
        if (!session_.showing(page)) continue;
        const auto rect = session_.knownExtents(page);
        if (!rect || unknownExtents(*rect) || !rect->contains(point)) continue;
        if (within && !within->adjusted(-2, -2, 2, 2).contains(*rect)) continue;
        return page;
    }
    return std::nullopt;
}

auto AtspiHitTest::answerHolds(const AtspiObject& child, const AtspiObject& asked, QPoint point)
-> bool {
    const auto s = session_.states(child);
    if (s && s->ok() && !session_.showing(child)) return false;
    const auto rect = session_.extents(child);
    if (!rect || !rect->ok() || unknownExtents(rect->value) || rect->value.adjusted(-2, -2, 2, 2).contains(point))
        return true;
    // Placed from another parent, its place cannot tell (Swing's menu items).
    const auto p = session_.parent(child);
    return !(p && p->ok() && p->value == asked);
}

auto AtspiHitTest::shownAncestor(const AtspiObject& child, const AtspiObject& asked, QPoint point)
-> AtspiObject {
    // Chromium answers a point on a tab with the tab's title text, which it
    // keeps hidden below the tab.
    AtspiObject current = child;
    for (int up = 0; up < 8 && !session_.client.pastDeadline(); ++up) {
        const auto p = session_.run<AtspiObject>([&] { return session_.parent(current); });
        if (!p.ok() || p.value.isNull() || p.value == asked || isApplication(p.value)) break;
        current = p.value;
        session_.prefetch({current}, {AtspiRequest::state, AtspiRequest::extents});
        const auto rect = session_.knownExtents(current);
        if (session_.showing(current) && rect && !unknownExtents(*rect) && rect->adjusted(-2, -2, 2, 2).contains(point))
            return current;
    }
    return asked;
}

auto AtspiHitTest::isMenuTitle(const AtspiObject& o) -> bool {
    const auto r = session_.run<int>([&] { return session_.rawRole(o); });
    if (!r.ok() || r.value != ATSPI_ROLE_MENU) return false;
    const auto p = session_.run<AtspiObject>([&] { return session_.parent(o); });
    if (!p.ok() || p.value.isNull()) return false;
    const auto pr = session_.run<int>([&] { return session_.rawRole(p.value); });
    return pr.ok() && (pr.value == ATSPI_ROLE_MENU_BAR || pr.value == ATSPI_ROLE_MENU);
}

auto AtspiHitTest::descend(AtspiObject current, QPoint point) -> AtspiObject {
    int budget = hitTestBudget;
    // The element whose own answer `current` is.
    std::optional<AtspiObject> askedOf;
    for (int depth = 0; depth < 64 && !session_.client.pastDeadline(); ++depth) {
        // GTK 4 answers in its window's places, whatever is asked.
        const QPoint asked = point - session_.surfaceShift.value(current.bus);
        const std::int64_t at = AtspiClient::packPoint(asked.x(), asked.y());
        // Asked along, in the same round: whether there are children to
        // look at when the application finds none, what a reading of the
        // element's ancestors asks next, and whether the application's
        // answer lies under the point at all.
        session_.ask(current, AtspiRequest::childCount);
        session_.ask(current, AtspiRequest::role);
        session_.ask(current, AtspiRequest::parent);
        if (askedOf) {
            session_.ask(current, AtspiRequest::state);
            session_.ask(current, AtspiRequest::extents);
        }
        const auto child = session_.run<AtspiObject>([&]() -> std::optional<Got<AtspiObject>> {
            const AtspiAnswer* a = session_.ask(current, AtspiRequest::accessibleAtPoint, at);
            if (!a) return std::nullopt;
            if (!a->ok()) return Got<AtspiObject>::failed(errorOf(*a));
            return Got<AtspiObject>{AXError::success, AtspiValues::object(a).value_or(AtspiObject())};
        });
        // Swing answers with a tab's page, hidden or below the tab, for a
        // point on the tab itself.
        if (askedOf && !answerHolds(current, *askedOf, point)) return shownAncestor(current, *askedOf, point);
        if (isMenuTitle(current)) return current;
        if (child.ok() && !child.value.isNull() && !(child.value == current)) {
            // GTK answers a notebook tab's page for a point on the tab
            // itself: the page is taken only where it shows and holds the
            // point.
            const auto role = session_.run<int>([&] { return session_.rawRole(current); });
            if (role.ok() && role.value == ATSPI_ROLE_PAGE_TAB) {
                session_.prefetch({child.value}, {AtspiRequest::state, AtspiRequest::extents});
                const auto rect = session_.knownExtents(child.value);
                if (!session_.showing(child.value) || !rect || !rect->contains(point)) break;
            }
            askedOf = current;
            current = child.value;
            continue;
        }
        askedOf.reset();
        if (child.error == AXError::cannotComplete) {
            // Unanswered (now, or earlier in this read): the way down ends
            // above the element.
            session_.client.stoppedShort();
            break;
        }
        std::optional<AtspiObject> next = childAt(current, point, 2, budget);
        if (!next) break;
        current = *next;
    }
    return current;
}

auto AtspiHitTest::inPopup(const AtspiObject& app, qint32 pid, QPoint point, const QRect& bounds)
-> std::optional<AtspiObject> {
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(app, 200); });
    if (kids.ok()) {
        session_.prefetch(kids.value, {AtspiRequest::state, AtspiRequest::extents, AtspiRequest::role});
        for (const AtspiObject& w : kids.value) {
            const auto rect = session_.knownExtents(w);
            if (!session_.showing(w) || !rect || !rect->contains(point)) continue;
            if (!bounds.adjusted(-2, -2, 2, 2).contains(*rect)) continue;
            // Chromium's menus are frames of their own, each the very size
            // of the popup's X window.
            const bool fills = rect->adjusted(-2, -2, 2, 2).contains(bounds);
            const auto r = session_.rawRole(w);
            if (fills || (r && r->ok() && isPopupRole(r->value))) return descend(w, point);
        }
    }
    if (!focus_.followed() || session_.pidOfBus(focus_.followed()->bus) != pid) return std::nullopt;
    // Only a focus inside a menu or list leads into the popup: from
    // anywhere else, what fits in the popup's bounds lies beneath it.
    const auto focusRole = session_.run<int>([&] { return session_.rawRole(*focus_.followed()); });
    if (!focusRole.ok() || !insidePopupRole(focusRole.value)) return std::nullopt;
    int budget = hitTestBudget;
    AtspiObject node = *focus_.followed();
    for (int up = 0; up < 3 && !node.isNull() && !isApplication(node); ++up) {
        if (auto found = childAt(node, point, 1, budget, bounds)) return descend(*found, point);
        const auto p = session_.run<AtspiObject>([&] { return session_.parent(node); });
        if (!p.ok()) break;
        node = p.value;
    }
    return std::nullopt;
}

auto AtspiHitTest::hitTest(const AtspiRef& root, QPoint point)
-> std::pair<AXError, std::optional<AtspiObject>> {
    std::optional<AtspiObject> app;
    qint32 pid = 0;
    std::optional<Windows::TopWindow> top;
    if (root.kind == Kind::systemWide) {
        top = session_.windows.topWindowAt ? session_.windows.topWindowAt(QPointF(point), std::nullopt) : std::nullopt;
        if (!top || !top->pid) return {AXError::noValue, std::nullopt};
        pid = *top->pid;
        app = session_.appForPid(pid);
    } else if (root.kind == Kind::pendingApplication) {
        pid = root.pid;
        app = session_.appForPid(pid);
    } else if (!isApplication(root.object)) {
        return {AXError::success, descend(root.object, point)};
    } else {
        app = root.object;
        pid = session_.pidOfBus(app->bus);
    }
    if (!app) return {root.kind == Kind::systemWide ? AXError::noValue : AXError::cannotComplete, std::nullopt};
    if (root.kind != Kind::systemWide)
        top = session_.windows.topWindowAt ? session_.windows.topWindowAt(QPointF(point), pid) : std::nullopt;
    popupUnread = false;
    if (top) {
        if (const auto placed = dialogs_.placedButtonAt(*top, *app, point)) return {AXError::success, placed};
    }
    if (top && session_.isGtk4(*app)) return gtk4HitTest(*app, point, *top);
    if (top && top->popup) {
        if (auto found = inPopup(*app, pid, point, top->bounds)) return {AXError::success, found};
        // A popup is on top here: the click is on it, never on the window
        // beneath. Its tree may come a moment after it shows.
        popupUnread = true;
        return {AXError::noValue, std::nullopt};
    }
    const auto window = windowAt(*app, point, top ? std::optional<QRect>(top->bounds) : std::nullopt,
                                 top ? top->beneath : QList<QRect>());
    if (!window) return {AXError::noValue, std::nullopt};
    // Qt shows its popups as windows of their own, never among a window's
    // children: looking there would ask every child's state and place.
    const auto toolkit = session_.client.toolkitOf(window->bus);
    const bool popovers = !toolkit || toolkit->trimmed().compare(QLatin1String("Qt"), Qt::CaseInsensitive) != 0;
    const AtspiObject found =
        descend((popovers ? popoverAt(*window, point) : std::nullopt).value_or(*window), point);
    // Firefox swaps its Reload and Stop buttons as a page starts or ends
    // loading: the one swapped out lingers nameless a moment.
    const auto s = session_.run<std::uint64_t>([&] { return session_.states(found); });
    if (s.ok() && has(s.value, ATSPI_STATE_DEFUNCT)) return {AXError::noValue, std::nullopt};
    return {AXError::success, found};
}

auto AtspiHitTest::gtk4Window(const AtspiObject& app, QSize size, quint64 client)
-> std::optional<AtspiObject> {
    const auto kids = session_.run<QList<AtspiObject>>([&] { return session_.children(app, 200); });
    if (!kids.ok()) return std::nullopt;
    session_.prefetch(kids.value, {AtspiRequest::state, AtspiRequest::extents});
    // Its place is its own origin; its size leaves out the X window's
    // client-side border or shadow.
    QList<AtspiObject> best;
    int bestMiss = INT_MAX;
    for (const AtspiObject& w : kids.value) {
        const auto s = session_.states(w);
        if (!s || !s->ok() || has(s->value, ATSPI_STATE_ICONIFIED) ||
            !(has(s->value, ATSPI_STATE_SHOWING) || has(s->value, ATSPI_STATE_VISIBLE)))
            continue;
        const auto rect = session_.rawExtents(w);
        if (!rect || !rect->ok() || unknownExtents(rect->value)) continue;
        const int dw = size.width() - rect->value.width();
        const int dh = size.height() - rect->value.height();
        if (dw < 0 || dh < 0 || dw + dh > bestMiss) continue;
        if (dw + dh < bestMiss) best.clear();
        bestMiss = dw + dh;
        best.push_back(w);
    }
    if (best.size() < 2) return best.empty() ? std::nullopt : std::optional(best.front());
    // Windows of one size (a second editor window): the one named as the X
    // window's title, else the active one.
    session_.prefetch(best, {AtspiRequest::name});
    if (const auto title = session_.windows.titleOf ? session_.windows.titleOf(client) : std::nullopt) {
        for (const AtspiObject& w : best) {
            const auto name = session_.run<QString>([&] { return session_.text(w, AtspiRequest::name); });
            if (name.ok() && name.value == *title) return w;
        }
    }
    for (const AtspiObject& w : best) {
        const auto s = session_.states(w);
        if (s && s->ok() && has(s->value, ATSPI_STATE_ACTIVE)) return w;
    }
    return best.front();
}

auto AtspiHitTest::gtk4Popover(const AtspiObject& window, const QRect& popup)
-> std::optional<AtspiObject> {
    // The widget a popover points at lies by one of the popup's edges.
    const QRect outer = popup.adjusted(-48, -48, 48, 48);
    const QRect inner = popup.adjusted(48, 48, -48, -48);
    const auto near = [&](const AtspiObject& o) {
        const auto rect = session_.rawExtents(o);
        if (!rect || !rect->ok() || unknownExtents(rect->value)) return true;
        return rect->value.intersects(outer) && !inner.contains(rect->value);
    };
    const auto isPopover = [&](const AtspiObject& o) {
        const auto r = session_.rawRole(o);
        if (!r || !r->ok()) return false;
        if (r->value != ATSPI_ROLE_MENU && r->value != ATSPI_ROLE_POPUP_MENU && r->value != ATSPI_ROLE_DIALOG &&
            r->value != ATSPI_ROLE_WINDOW)
            return false;
        const auto rect = session_.rawExtents(o);
        if (!rect || !rect->ok()) return false;
        return std::abs(rect->value.width() - popup.width()) <= 2 &&
               std::abs(rect->value.height() - popup.height()) <= 2;
    };
    return session_.findBelow(window, 24, 400, {AtspiRequest::role, AtspiRequest::extents}, isPopover, near);
}

auto AtspiHitTest::gtk4HitTest(const AtspiObject& app, QPoint point, const Windows::TopWindow& top)
-> std::pair<AXError, std::optional<AtspiObject>> {
    const auto place = session_.windows.placeOf ? session_.windows.placeOf(top.client) : std::nullopt;
    if (!place) return {AXError::noValue, std::nullopt};
    if (!top.popup) {
        const auto window = gtk4Window(app, place->size(), top.client);
        if (!window) return {AXError::noValue, std::nullopt};
        session_.surfaceShift.insert(app.bus, place->topLeft());
        return {AXError::success, descend(*window, point)};
    }
    // A popover: its own X window, over the application's window.
    const auto owner = top.owner && session_.windows.placeOf ? session_.windows.placeOf(top.owner) : std::nullopt;
    if (!owner) return {AXError::noValue, std::nullopt};
    const auto window = gtk4Window(app, owner->size(), top.owner);
    if (!window) return {AXError::noValue, std::nullopt};
    std::optional<AtspiObject> popover;
    const auto kept = popovers.constFind(app.bus);
    if (kept != popovers.constEnd() && kept->popup == *place) {
        const auto rect = session_.run<QRect>([&] { return session_.rawExtents(kept->object); });
        if (rect.ok() && rect.value.size() == place->size()) popover = kept->object;
    }
    if (!popover) popover = gtk4Popover(*window, place->translated(-owner->topLeft()));
    if (!popover) {
        popupUnread = true;
        return {AXError::noValue, std::nullopt};
    }
    popovers.insert(app.bus, Popover{*place, *popover});
    const auto rect = session_.run<QRect>([&] { return session_.rawExtents(*popover); });
    if (!rect.ok()) return {AXError::noValue, std::nullopt};
    session_.surfaceShift.insert(app.bus, place->topLeft() - rect.value.topLeft());
    // Its elements' own answers are the window's beneath: down by their
    // places alone.
    int budget = hitTestBudget;
    AtspiObject current = *popover;
    std::vector<AtspiObject> path{current};
    for (int depth = 0; depth < 32 && !session_.client.pastDeadline(); ++depth) {
        const auto next = childAt(current, point, 2, budget);
        if (!next) break;
        current = *next;
        path.push_back(current);
    }
    // An item's key is the label beside it: read along, while the popover
    // is sure to answer, for the reading of the item that follows.
    path.erase(path.begin(), path.end() - std::min<std::ptrdiff_t>(2, std::ssize(path)));
    QList<AtspiObject> labels;
    for (const QList<AtspiObject>& kids : session_.childrenOfAll(path, 4)) labels.append(kids);
    session_.prefetch(labels, {AtspiRequest::name});
    return {AXError::success, current};
}

}  // namespace tipwell
