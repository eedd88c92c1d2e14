#pragma once
// Keyboard use of a window whose controls paint themselves: a ring in the
// window's own colour around the control that has focus (only when focus
// came from the keyboard, as a browser's :focus-visible), Enter acting as
// Space on a focused button, and Up/Down stepping between the rows of a
// list to the same control of the next row. Also the roles a screen reader
// needs for widgets Qt would call plain panes or labels. Main thread only.

#include <QAccessible>
#include <QColor>
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace tipwell {

class KeyboardFocus : public QObject {
public:
    // Installs the focus handling on `window` (once; later calls only change
    // the colour) and returns it.
    static KeyboardFocus* install(QWidget* window, const QColor& ring);
    static KeyboardFocus* of(const QWidget* window);

    // `row` is one row of a list: Up and Down move to its neighbours.
    static void markRow(QWidget* row);
    // The corner radius of the ring around `control` (default: a capsule
    // for a short control, 8 otherwise).
    static void setRingRadius(QWidget* control, double radius);
    // Gives `widget` focus from the keyboard's side, so its ring shows, and
    // scrolls it into view.
    static void focus(QWidget* widget);
    // The first control of `within` that takes Tab focus, in focus order.
    static QWidget* firstControl(QWidget* within);
    // Puts the controls of `rows`, in order, right after `before` in the Tab
    // order: rows made after the page's later controls would otherwise be
    // reached after them.
    static void chainAfter(QWidget* before, const QList<QWidget*>& rows);

    // The widget the ring is drawn around now (none while hidden).
    QWidget* ringTarget() const;
    QRect ringGeometry() const;

    // What the application-wide watcher hands over: a focus arrival, a key
    // or a movement in this window; true when the event was used up.
    bool handle(QWidget* widget, QEvent* event);

private:
    KeyboardFocus(QWidget* window, const QColor& ring);
    void follow(QWidget* now, Qt::FocusReason reason);
    void place();
    bool stepRow(QWidget* from, bool down);

    QWidget* window_;
    QWidget* ring_;
    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> watched_;
    bool keyboard_ = false;
};

namespace AccessibleRoles {
// What a screen reader calls `widget` ("heading", "list", "list item",
// "grouping"): a role Qt does not give the widget's class. The name stays
// the widget's accessible name, or a label's text.
void set(QWidget* widget, QAccessible::Role role);
// `button` opens and closes a part of the page: a button that says whether
// it is expanded, and tells a screen reader when that changes.
void setDisclosure(QAbstractButton* button);
// Announces `widget` once, as news the user did not ask for: from then on
// it is a notification.
void announce(QWidget* widget);
// `widget` has the role of its class again.
void clear(QWidget* widget);
}  // namespace AccessibleRoles

}  // namespace tipwell
