#pragma once
// Readers over the accessibility interface and the window list: which
// application's window is under the pointer, which element is there, which
// element a click acts on, and what that element is. Every failure gives an
// empty answer; nothing is logged. Every walk is bounded, so a hung or hostile
// application cannot stall the caller for long.

#include "model/ElementInfo.h"
#include "model/Shortcut.h"
#include "platform/Accessibility.h"
#include "platform/WindowServer.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tipwell::AX {

// Longest string taken from another process (UTF-16 units, 4 KiB of text).
inline constexpr qsizetype maxStringLength = 4096;
// Most children taken from one element.
inline constexpr qsizetype maxChildren = 1000;
// Messaging timeouts: every request, and the probe of the Dock.
inline constexpr double requestTimeout = Accessibility::defaultMessagingTimeout;
inline constexpr double dockProbeTimeout = 0.25;
// The whole read of one press or one release: past it the click ends in
// nothing, and the next one is not held up.
inline constexpr double clickReadDeadline = 0.3;
// A click its application left unanswered by then is read again, off the
// event tap's thread, until this long after its release, each request
// waiting up to lateRequestTimeout: a busy application's hint comes late
// rather than never, and one that does not answer at all costs no click
// but its own.
inline constexpr double lateReadDeadline = 2.0;
inline constexpr double lateRequestTimeout = 0.4;
// The reads of one look at an element or at the focus, made at one moment:
// they share their answers, and each request keeps its own timeout (the
// scope's deadline lies far beyond them).
inline constexpr double oneLookDeadline = 60.0;

// What lies under a screen point.
struct Under {
    enum class Kind { app, ours, noWindow };
    Kind kind = Kind::noWindow;
    qint32 pid = 0;  // for app

    static Under app(qint32 pid) { return {Kind::app, pid}; }
    static Under ours() { return {Kind::ours, 0}; }
    static Under noWindow() { return {Kind::noWindow, 0}; }
    friend bool operator==(const Under&, const Under&) = default;
};

// Roles a click acts on.
const QSet<QString>& targets();

// The system-wide element, with the short messaging timeout that every
// request then uses.
AXElement systemWide();

// Attribute readers.
std::optional<QString> string(const AXElement& element, const QString& attribute);
std::optional<qint64> number(const AXElement& element, const QString& attribute);
std::optional<AXElement> element(const AXElement& element, const QString& attribute);
QList<AXElement> children(const AXElement& element);
std::optional<QRectF> frame(const AXElement& element);
std::optional<QUrl> url(const AXElement& element);
// "AXRole", empty when unreadable.
QString role(const AXElement& element);
std::optional<qint32> pid(const AXElement& element);

// Tree and focus helpers.
Under windowOwner(QPointF at);
bool bubbleCovers(const QList<WindowInfo>& windows, QPointF at);
// `unanswered`, when given, tells whether the application left the hit test
// unanswered (rather than having nothing there).
std::optional<AXElement> element(QPointF at, bool* unanswered = nullptr);
AXElement actionable(const AXElement& element, QPointF at);
std::optional<AXElement> target(const AXElement& near, QPointF at);
ElementInfo read(const AXElement& element);
QStringList buttons(const AXElement& over);
QStringList pageIds(const AXElement& above, int levels);
QStringList pageClasses(const AXElement& of, int levels);
bool isInSheet(const AXElement& element);
std::optional<quint32> display(const AXElement& element);
std::optional<AXElement> window(const AXElement& element);
std::optional<AXElement> focusedElement();
std::optional<AXElement> focusedWindow();
std::optional<AXElement> textField(const AXElement& from);
bool same(const std::optional<AXElement>& a, const std::optional<AXElement>& b);
bool isTyping();

// The shortcut a menu item shows.
std::optional<Shortcut> menuItemShortcut(const AXElement& item, bool* notCompleted = nullptr);
// The same from answers already read: `read` gives an attribute's answer.
// Only the attributes the shortcut needs are asked for, in order; an answer
// of cannotComplete ends the reading with no shortcut and sets `notCompleted`.
using MenuItemReader = std::function<AXError(const QString& attribute, AXValue& out)>;
std::optional<Shortcut> menuItemShortcut(const MenuItemReader& read, bool* notCompleted = nullptr);
// The attributes menuItemShortcut may read.
const std::vector<QString>& menuItemShortcutAttributes();

// Whether a point lies in a rectangle (left and top edges in, right and bottom
// edges out).
inline bool contains(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
           point.y() < rect.top() + rect.height();
}

}  // namespace tipwell::AX
