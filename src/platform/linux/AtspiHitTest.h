#pragma once
// The element at a screen point: the application's window there, popups
// first, then down through the window's elements.

#include "platform/linux/AtspiSession.h"

namespace tipwell {

class AtspiFocus;
class AtspiDialogButtons;

class AtspiHitTest {
public:
    using AtspiRef = AtspiDetail::AtspiRef;
    using Windows = LinuxAccessibility::Windows;

    AtspiHitTest(AtspiSession& session, AtspiFocus& focus, AtspiDialogButtons& dialogs)
        : session_(session), focus_(focus), dialogs_(dialogs) {}

    // The popover last found under a popup window of a GTK 4 application.
    struct Popover {
        QRect popup;
        AtspiObject object;
    };

    // Where a window whose own extents are unknown lies: where its showing
    // children are.
    std::optional<QRect> placedByChildren(const AtspiObject& window);

    // The window of an application under a point: the one that matches the
    // top window of the process there, else the smallest that holds it;
    // none when it is one of the process's X windows `beneath` the top one.
    std::optional<AtspiObject> windowAt(const AtspiObject& app, QPoint point, const std::optional<QRect>& xBounds,
                                        const QList<QRect>& beneath = {});

    // Among the children of `node`, the one under the point: by its extents,
    // else inside a child whose extents are unknown (a notebook page, a
    // viewport), up to `unknownLevels` levels down.
    std::optional<AtspiObject> childAt(const AtspiObject& node, QPoint point, int unknownLevels, int& budget,
                                       const std::optional<QRect>& within = std::nullopt);

    // Every showing child of `node` that tells its place lies inside it.
    bool childrenInside(const AtspiObject& node, const QList<AtspiObject>& kids);

    // A GTK popover open over a window at the point: it is listed among the
    // window's children but names the widget it points at as its parent.
    // The window's own answer there is the page beneath.
    std::optional<AtspiObject> popoverAt(const AtspiObject& window, QPoint point);

    // Whether the application's answer `child`, for a point asked of
    // `asked`, can lie under the point: it shows, and its place (when it is
    // placed from `asked`) holds the point.
    bool answerHolds(const AtspiObject& child, const AtspiObject& asked, QPoint point);

    // What a click there reaches when the answer `child` does not hold: its
    // nearest ancestor below `asked` that shows and holds the point, else
    // `asked`.
    AtspiObject shownAncestor(const AtspiObject& child, const AtspiObject& asked, QPoint point);

    // A menu's title in a menu bar or another menu: its items show in a
    // popup beside it, never under a point on the title (Swing places them
    // from the title, over it).
    bool isMenuTitle(const AtspiObject& o);

    // Among a notebook's tabs, the page on view under the point.
    std::optional<AtspiObject> pageAt(const QList<AtspiObject>& tabs, QPoint point, int& budget,
                                      const std::optional<QRect>& within);

    // The deepest object under the point, from `start` down: the
    // application's own answers first; where it has none, the children by
    // their extents.
    AtspiObject descend(AtspiObject current, QPoint point);

    // Under a popup window (a menu, a list) of the application: the popup's
    // element at the point. Popups are top-level objects of the application,
    // or (menus attached to a menu bar or a widget) lie below the object that
    // has the focus while they are open.
    std::optional<AtspiObject> inPopup(const AtspiObject& app, qint32 pid, QPoint point, const QRect& bounds);

    std::pair<AXError, std::optional<AtspiObject>> hitTest(const AtspiRef& root, QPoint point);

    // The hit test in a GTK 4 application, from the X window under the point.
    std::pair<AXError, std::optional<AtspiObject>> gtk4HitTest(const AtspiObject& app, QPoint point,
                                                               const Windows::TopWindow& top);

    // The application's window of an X window's size.
    std::optional<AtspiObject> gtk4Window(const AtspiObject& app, QSize size, quint64 client);

    // The popover shown in a popup window, `popup` given in the places of
    // the application's window: it is placed where the widget it points at
    // is, with the popup's size, so it is looked for around the popup's
    // edges.
    std::optional<AtspiObject> gtk4Popover(const AtspiObject& window, const QRect& popup);

    // The last hit test met a popup on top whose tree it could not read.
    bool popupWasUnread() const { return popupUnread; }
    // Forgets the popovers found over a bus that went away.
    void reset() {
        popovers.clear();
        popupUnread = false;
    }

private:
    // The last hit test met a popup on top whose tree it could not read
    // (not yet there, or the focus not yet inside it).
    bool popupUnread = false;

    QHash<QString, Popover> popovers;

    AtspiSession& session_;
    AtspiFocus& focus_;
    AtspiDialogButtons& dialogs_;
};

}  // namespace tipwell
