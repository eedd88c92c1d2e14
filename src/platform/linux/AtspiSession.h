#pragma once
// What the accessibility backend keeps on its worker thread, shared by the
// files that read attributes, test hits, follow the focus and read a
// dialog's buttons. Only those files include it.

#include "platform/linux/LinuxAccessibility.h"

#include "platform/linux/AtspiClient.h"
#include "platform/linux/AtspiDetail.h"
#include "platform/linux/AtspiRoles.h"
#include "platform/linux/DefaultButtons.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>

#include <atspi/atspi-constants.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace tipwell {

class KeyPrivacy;

// Receives focus and window activation events on the worker.
class FocusListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QDBusMessage&)>;
    FocusListener(Handler focus, Handler activation) : focus_(std::move(focus)), activation_(std::move(activation)) {}
public Q_SLOTS:
    void stateChanged(const QDBusMessage& message) { focus_(message); }
    void activated(const QDBusMessage& message) { activation_(message); }

private:
    Handler focus_;
    Handler activation_;
};

struct LinuxAccessibility::State {
    using Clock = AtspiDetail::Clock;
    using Attr = AtspiDetail::Attr;
    using Result = AtspiDetail::Result;
    using AtspiRef = AtspiDetail::AtspiRef;
    template <class T> using Got = AtspiDetail::Got<T>;

    AtspiClient client;
    Windows windows;
    std::shared_ptr<KeyPrivacy> privacy;
    std::unordered_map<qint32, AtspiObject> apps;
    QHash<QString, qint32> pidByBus;
    std::optional<AtspiObject> focused;
    // The window last walked for the focus without finding it, and when.
    struct FruitlessWalk {
        AtspiObject window;
        Clock::time_point at;
    };
    std::optional<FruitlessWalk> fruitlessWalk;
    std::unique_ptr<FocusListener> listener;
    std::optional<QDBusConnection> session;
    QString sessionName;
    // Each window's dialog buttons as last read, a little while.
    struct DialogButtons {
        QList<DefaultButtons::Button> buttons;  // push buttons, the last ones first
        Clock::time_point at;
        bool complete = true;
    };
    // The last hit test met a popup on top whose tree it could not read
    // (not yet there, or the focus not yet inside it).
    bool popupUnread = false;
    QHash<AtspiObject, DialogButtons> dialogButtons;
    // A dialog's push buttons and where they lay as it became active, kept
    // with its X window: a press there later needs no request to find the
    // button (a busy application answers a hit test down to it only after
    // it has hidden the dialog on the release). What was read of the buttons
    // and the elements above them then answers the reading of a press on
    // one, for a little while.
    struct PlacedButton {
        AtspiObject object;
        QRect place;  // the screen's coordinates
        QString name;
    };
    struct DialogPlaces {
        AtspiObject window;
        QRect xBounds;  // its X window's place then
        QList<PlacedButton> buttons;
        QHash<std::pair<AtspiObject, int>, AtspiAnswer> answers;  // by object and request
        // Until when the answers serve (a press on a button of it); the
        // states, as they were before any button was pressed, serve only
        // the read that found the button there (its scope).
        Clock::time_point serveUntil;
        std::uint64_t pressScope = 0;
    };
    // By the dialog's X window.
    QHash<quint64, DialogPlaces> dialogPlaces;
    // GTK 4 places its elements from the origin of their own X window
    // (a popover's from the widget it points at) whatever is asked, and
    // flags them visible, never showing. Which applications are GTK 4, and
    // what turns the places of each one's last hit-tested window into the
    // screen's.
    QHash<QString, bool> gtk4ByBus;
    // Applications served by at-spi2-atk (GTK 2 and 3, LibreOffice's GTK
    // face), whose GetActions lists every binding GetKeyBinding would answer.
    QHash<QString, bool> bindingsListedByBus;
    QHash<QString, QPoint> surfaceShift;
    // The popover last found under a popup window of a GTK 4 application.
    struct Popover {
        QRect popup;
        AtspiObject object;
    };
    QHash<QString, Popover> popovers;
    DefaultButtons defaultButtons;
    // The window last activated, whose dialog buttons are to be read.
    std::optional<AtspiObject> activatedWindow;
    // The latest key moment a settling of the focus is under way for.
    std::optional<Clock::time_point> settling;
    // Connected to the bus before: a connection now is a reconnection.
    bool attached = false;

    explicit State(QDBusConnection bus) : client(std::move(bus)) {}
    ~State() {
        if (session) QDBusConnection::disconnectFromBus(sessionName);
    }

    // A new connection to the accessibility bus, or none while the bus is
    // down. Applications and their objects are named anew on a new bus: all
    // that was read over the old one goes, and the events are asked for again.
    void attach(std::optional<QDBusConnection> bus, const QString& address);

    // ----- the derivations: each answers, or notes what it needs and answers nothing -----

    const AtspiAnswer* ask(const AtspiObject& o, AtspiRequest r, std::int64_t argument = 0);

    // One answer decoded: nothing while it is still to come, the request's
    // error when it failed, `failure` when it does not decode.
    template <typename T, typename Decode>
    std::optional<Got<T>> answer(const AtspiObject& o, AtspiRequest r, Decode decode, std::int64_t argument = 0) {
        const AtspiAnswer* a = ask(o, r, argument);
        if (!a) return std::nullopt;
        if (!a->ok()) return Got<T>::failed(AtspiDetail::errorOf(*a));
        const auto value = decode(a);
        if (!value) return Got<T>::failed(AXError::failure);
        return Got<T>{AXError::success, static_cast<T>(*value)};
    }

    std::optional<Got<int>> rawRole(const AtspiObject& o);

    std::optional<Got<std::uint64_t>> states(const AtspiObject& o);

    // The parent; a null object when there is none.
    std::optional<Got<AtspiObject>> parent(const AtspiObject& o);

    std::optional<Got<QString>> text(const AtspiObject& o, AtspiRequest r, std::int64_t argument = 0);

    // Where an object lies on the screen (a GTK 4 object's place shifted by
    // its window's origin).
    std::optional<Got<QRect>> extents(const AtspiObject& o);
    // The place as the application tells it.
    std::optional<Got<QRect>> rawExtents(const AtspiObject& o);

    std::optional<Got<AtspiRoles::Mapped>> mapped(const AtspiObject& o);

    // The accessible name as assistive technologies read it: the name, else
    // the names of the labels that label it; `fromDescription` tells the
    // caller to fall back on the description. Trimmed: GTK pads the names of
    // menu items with spaces.
    struct Name {
        QString text;
        bool fromDescription = false;
    };
    std::optional<Got<Name>> name(const AtspiObject& o);

    // The children, in order: at most `limit` of them.
    std::optional<Got<QList<AtspiObject>>> children(const AtspiObject& o, int limit = AtspiValues::maxItems);

    // ----- running derivations -----

    // Runs one derivation to its end (rounds between tries); a failure when
    // it cannot finish.
    template <class T, class F> Got<T> run(F derive) {
        auto got = client.resolve(derive);
        if (!got) return Got<T>::failed(AXError::cannotComplete);
        return *got;
    }

    // The children of each object, fetched together.
    std::vector<QList<AtspiObject>> childrenOfAll(const std::vector<AtspiObject>& objects, int limit);

    // Asks the same requests of every object, in one round.
    void prefetch(const QList<AtspiObject>& objects, std::initializer_list<AtspiRequest> requests);

    // Breadth first below `root`, level by level (the requests of one level go
    // out together): the first element `match` accepts, after `wanted` was
    // fetched for it; below the elements `into` accepts. At most `budget`
    // elements and `maxDepth` levels; children from the last when `fromEnd`.
    template <class Match, class Into>
    std::optional<AtspiObject> findBelow(const AtspiObject& root, int maxDepth, int budget,
                                         std::initializer_list<AtspiRequest> wanted, Match match, Into into,
                                         bool fromEnd = false, int perNode = 200) {
        std::vector<AtspiObject> level{root};
        for (int depth = 1; depth <= maxDepth && !level.empty() && budget > 0; ++depth) {
            if (client.pastDeadline()) break;
            const auto lists = childrenOfAll(level, perNode);
            QList<AtspiObject> candidates;
            for (const auto& list : lists) {
                for (qsizetype i = 0; i < list.size() && budget > 0; ++i) {
                    candidates.append(fromEnd ? list[list.size() - 1 - i] : list[i]);
                    --budget;
                }
            }
            prefetch(candidates, wanted);
            std::vector<AtspiObject> next;
            for (const AtspiObject& c : candidates) {
                if (match(c)) return c;
                if (into(c)) next.push_back(c);
            }
            level = std::move(next);
        }
        return std::nullopt;
    }

    // ----- applications and processes -----

    qint32 pidOfBus(const QString& bus);

    // The application object of a process, from the registry's list. The
    // bookkeeping of applications that left the bus goes with the list.
    std::optional<AtspiObject> appForPid(qint32 pid);

    // ----- windows and hit tests -----

    // The top-level window an object lies in: the ancestor whose parent is the
    // application, when it reads as a window.
    std::optional<AtspiObject> windowOf(const AtspiObject& o);

    std::optional<QRect> knownExtents(const AtspiObject& o);

    bool showing(const AtspiObject& o);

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

    // ----- GTK 4 -----

    // Whether an application is GTK 4, from its toolkit's name and version.
    bool isGtk4(const AtspiObject& app);
    // Whether the application of a connection was found to be GTK 4.
    bool knownGtk4(const QString& bus) const { return gtk4ByBus.value(bus, false); }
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

    // ----- focus -----

    std::optional<AtspiObject> activeWindow(const AtspiObject& app);

    bool hasFocusNow(const AtspiObject& o);

    // The element followed from focus events keeps the focus until another
    // event says otherwise (an open GTK menu has it without the focused
    // state); it only has to be there still.
    bool followedStillThere();

    std::optional<AtspiObject> focusedIn(const AtspiObject& app);

    // The X server has another window of the application active than the
    // one its toolkit still marks so (a dialog it has just opened): the
    // latter holds no focus, and the dialog's comes with an event.
    bool activeElsewhere(const AtspiObject& app, const AtspiObject& window);

    std::optional<qint32> focusedPid();

    // The element with the keyboard focus is now `o` (nothing: none known).
    void follow(std::optional<AtspiObject> o);

    void focusEvent(const QDBusMessage& message);

    // Another application's window is active: the keyboard is its own. Its
    // focused element is looked up unless it is the one followed already,
    // since a field keeps its focus while its window is in the background and
    // no focus event need come when the window is back (nor for the focus
    // there already was when the program started).
    void activeChanged(std::optional<qint32> pid);

    // Keys typed up to `typedAt` are judged once the applications that may
    // have moved the focus for them have answered a request sent after they
    // had time to handle those keys: their focus events came before the
    // answer.
    void settle(Clock::time_point typedAt, QObject* context);

    void pingAfter(Clock::time_point when, QObject* context);

    void ping(QObject* context);

    // ----- attributes -----

    Result readSystemWide(Attr attr);

    // A handle on an object; it carries the object's process when that is
    // known, so that asking for it needs no task.
    AXElement wrap(const AtspiObject& o) const;

    AXValue elements(const QList<AtspiObject>& list) const;

    // What is known of an object, and of up to `ancestors` of its ancestors,
    // without a request: the attributes a read scope keeps, worked out from
    // the answers the scope has, for the asking thread to keep as well.
    struct Known {
        AXElement element;
        Attr attr;
        Result result;
    };
    std::vector<Known> knownAbout(const AtspiObject& o, int ancestors);

    // Menu bars live inside a window here; the active window's first.
    std::optional<AtspiObject> menuBarIn(const AtspiObject& app);

    // A window's push buttons where dialog buttons can be (containers, the
    // last children first), among a few dozen elements, with their states;
    // a complete reading is kept for the window a little while.
    DialogButtons dialogButtonsOf(const AtspiObject& window);

    // The default of a window, from a reading of its buttons before any was
    // pressed where the present one cannot be believed; `atActivation`: read
    // as the window became active.
    std::optional<AtspiObject> defaultButtonOf(const AtspiObject& window, bool atActivation = false);

    // Whether a window is a dialog (a file chooser, an alert, …).
    bool isDialog(const AtspiObject& window);
    // The same, nothing when its application did not tell in time.
    std::optional<bool> dialogOrNot(const AtspiObject& window);

    // The button of a dialog that Esc presses: toolkits mark none, so it is
    // the push button named with the toolkit's word for cancel or close.
    std::optional<AtspiObject> cancelButtonOf(const AtspiObject& window);

    // A dialog's default button is known from before any of its buttons is
    // pressed: read as its window becomes active, after what is queued (the
    // keys' verdicts and clicks come first).
    void windowActivated(const QDBusMessage& message);

    void readActivatedDialog();

    // Reads where a dialog's buttons lie and what a press on one will ask,
    // and keeps it with the dialog's X window; false when the dialog's X
    // window could not be told or its buttons not all be read.
    bool placeDialogButtons(const AtspiObject& window);
    // The same a little later, up to `tries` times until it is read;
    // `roleUnread`: whether the window is a dialog is asked first.
    void placeLater(const AtspiObject& window, int tries, bool roleUnread = false);
    // The button kept for a point in the top window there, when the window
    // is the dialog it was read in, in the same place.
    std::optional<AtspiObject> placedButtonAt(const Windows::TopWindow& top, const AtspiObject& app, QPoint point);
    // The places kept for a dialog.
    const DialogPlaces* placesOf(const AtspiObject& window) const;
    // An answer read as the dialog became active, while a press on one of
    // its buttons is being read.
    const AtspiAnswer* placedAnswer(const AtspiObject& o, AtspiRequest r, std::int64_t argument) const;

    std::optional<Result> menuKey(const AtspiObject& o, Attr attr);
    // Whether the application of a connection lists its actions' key
    // bindings with them (nothing while its toolkit is being asked).
    std::optional<bool> bindingsListed(const QString& bus);

    std::optional<Result> value(const AtspiObject& o);

    std::optional<Result> url(const AtspiObject& o);

    std::optional<Result> applicationAttribute(const AtspiObject& app, Attr attr);

    // One attribute of an object; nothing while requests are still needed
    // (they have been noted). Walks over several objects run to their end
    // here, with rounds of their own.
    std::optional<Result> attribute(const AtspiObject& o, Attr attr);

    // Several attributes of one object, the requests of each round together.
    std::vector<Result> attributes(const AtspiRef& ref, const std::vector<Attr>& attrs);

    // The same attributes of several elements, every request of every
    // element sent in the same rounds.
    std::vector<std::vector<Result>> attributesOf(const std::vector<const AtspiRef*>& refs,
                                                  const std::vector<Attr>& attrs);

    // ----- the desktop's accessibility switch -----

    std::optional<QDBusConnection> sessionBus();

    QDBusMessage statusCall(const QString& method, std::optional<bool> value);

    std::optional<bool> statusEnabled();

    bool enableStatus();
};

}  // namespace tipwell
