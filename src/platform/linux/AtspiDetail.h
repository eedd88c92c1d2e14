#pragma once
// The accessibility backend's vocabulary on its worker: object handles,
// what a derivation found, the roles' families and the limits of its reads.
// Only the backend's own files include it.

#include "platform/linux/AtspiClient.h"
#include "platform/linux/LinuxAccessibility.h"

#include <QRect>
#include <QString>

#include <atspi/atspi-constants.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <utility>

namespace tipwell {

namespace AtspiDetail {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline const QString appRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// Every application's root object has this path on its own connection.
inline bool isApplication(const AtspiObject& o) { return o.path == appRootPath; }

inline AtspiObject registryRoot() {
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

// The attribute a name asks for; `unsupported` for a name not known here.
Attr attributeNamed(const QString& name);

using Result = std::pair<AXError, AXValue>;

// What one derivation found: a value, or the error that ended it.
template <class T> struct Got {
    AXError error = AXError::success;
    T value{};
    bool ok() const { return error == AXError::success; }
    static Got failed(AXError e) { return Got{e, T{}}; }
};

inline AXError errorOf(const AtspiAnswer& a) {
    switch (a.status) {
    case AtspiAnswer::Status::ok: return AXError::success;
    case AtspiAnswer::Status::unanswered: return AXError::cannotComplete;
    case AtspiAnswer::Status::gone: return AXError::invalidUIElement;
    case AtspiAnswer::Status::unsupported: return AXError::attributeUnsupported;
    case AtspiAnswer::Status::failed: return AXError::failure;
    }
    return AXError::failure;
}

inline bool has(std::uint64_t states, AtspiStateType s) { return (states >> s) & 1u; }

// Extents that say nothing about where the object is: toolkits report
// -1,-1 (or the smallest integers) for objects they do not place.
inline bool unknownExtents(const QRect& r) {
    return r.width() <= 0 || r.height() <= 0 || r.x() <= -1000000 || r.y() <= -1000000 ||
           (r.x() == -1 && r.y() == -1);
}

inline bool processGone(qint32 pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// Roles whose objects may hold a window's dialog buttons.
inline bool holdsDialogButtons(int role) {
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

inline bool isPopupRole(int role) {
    return role == ATSPI_ROLE_POPUP_MENU || role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_WINDOW ||
           role == ATSPI_ROLE_TOOL_TIP || role == ATSPI_ROLE_LIST || role == ATSPI_ROLE_LIST_BOX ||
           role == ATSPI_ROLE_COMBO_BOX;
}

// Roles of what lies inside an open menu or list popup: the focus there says
// the popup's tree is in reach below it.
inline bool insidePopupRole(int role) {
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

// Roles below which no element can hold the focus unannounced: a control's
// own parts, and menus, whose items take the focus only while open, with a
// focus event. A walk for the focus does not go into them.
inline bool holdsNoUnseenFocus(int role) {
    switch (role) {
    case ATSPI_ROLE_MENU_BAR:
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_POPUP_MENU:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_ICON:
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_SEPARATOR:
    case ATSPI_ROLE_SCROLL_BAR:
    case ATSPI_ROLE_STATUS_BAR:
    case ATSPI_ROLE_TOOL_TIP:
        return true;
    default:
        return false;
    }
}

// A walk of a window for the focus is looked at among this many elements at
// most; one that found none is not walked again for this long unless a
// focus event or an activation comes first (the looks after a click follow
// each other within a second).
constexpr int focusWalkBudget = 400;
constexpr auto fruitlessWalkKept = 1s;

// How long the reading of a window's dialog buttons is kept: for the press's
// and the release's reading of one click.
constexpr auto dialogButtonsKept = 1s;
// The buttons a walk of a window found are taken as its buttons for this
// long, their states asked at each reading: the walk is a few dozen
// requests, and a window's buttons change far less often than it is
// clicked. A button gone makes the walk again at once.
constexpr auto dialogButtonsWalkKept = 10s;
// A press on a dialog button placed as its dialog became active is read
// from what was read then for this long: past the moment its application
// hides the dialog, until the click's late reading ends.
constexpr auto placedButtonsServe = 3s;
// A dialog whose places could not be read as it became active is read again
// this much later, a few times.
constexpr auto placesAgain = 500ms;
constexpr int placesTries = 3;
// How long one reading of a dialog's places may take, and each of its
// requests (milliseconds): a busy application answers late, and a click
// right then is read late as well.
constexpr auto placesRead = 1s;
constexpr int placesRequest = 400;
// The buttons of one dialog whose reading is kept for such a press.
constexpr int placedButtonsRead = 12;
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

}  // namespace AtspiDetail

}  // namespace tipwell
