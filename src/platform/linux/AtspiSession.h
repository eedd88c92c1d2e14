#pragma once
// The accessibility bus as the parts of the backend share it on the worker
// thread: the client that sends the requests, what the window side tells,
// the applications and processes known, the places of dialog buttons read
// ahead, and the derivations every part builds on (role, states, parent,
// name, children, places). Only the backend's own files include it.

#include "platform/linux/LinuxAccessibility.h"

#include "platform/linux/AtspiClient.h"
#include "platform/linux/AtspiDetail.h"
#include "platform/linux/AtspiRoles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QSet>
#include <QObject>

#include <atspi/atspi-constants.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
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

class AtspiSession {
public:
    using Clock = AtspiDetail::Clock;
    template <class T> using Got = AtspiDetail::Got<T>;
    using Windows = LinuxAccessibility::Windows;

    explicit AtspiSession(QDBusConnection bus) : client(std::move(bus)) {}

    // Forgets the applications and everything read of them over a bus that
    // went away (the client is given the new one first).
    void reset();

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

    // The accessible name as assistive technologies read it: the name, else
    // the names of the labels that label it; `fromDescription` tells the
    // caller to fall back on the description. Trimmed: GTK pads the names of
    // menu items with spaces.
    struct Name {
        QString text;
        bool fromDescription = false;
    };

    AtspiClient client;

    Windows windows;

    std::shared_ptr<KeyPrivacy> privacy;

    std::unordered_map<qint32, AtspiObject> apps;

    QHash<QString, qint32> pidByBus;

    std::unique_ptr<FocusListener> listener;

    // By the dialog's X window.
    QHash<quint64, DialogPlaces> dialogPlaces;

    // GTK 4 places its elements from the origin of their own X window
    // (a popover's from the widget it points at) whatever is asked, and
    // flags them visible, never showing. Which applications are GTK 4, and
    // what turns the places of each one's last hit-tested window into the
    // screen's.
    QHash<QString, bool> gtk4ByBus;
    // Applications that have no Collection to match a rule against: their
    // children are asked one by one.
    QSet<QString> noCollection;

    QHash<QString, QPoint> surfaceShift;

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

    std::optional<Got<Name>> name(const AtspiObject& o);

    // The children, in order: at most `limit` of them.
    std::optional<Got<QList<AtspiObject>>> children(const AtspiObject& o, int limit = AtspiValues::maxItems);

    // Runs one derivation to its end (rounds between tries); a failure when
    // it cannot finish.
    template <class T, class F> Got<T> run(F derive) {
        auto got = client.resolve(derive);
        if (!got) return Got<T>::failed(AXError::cannotComplete);
        return *got;
    }

    // The children that show, in order, at most `limit`, in one request
    // where the application matches a rule (the ATK bridge does); failed
    // where it cannot, and then not asked of that application again.
    std::optional<Got<QList<AtspiObject>>> showingChildren(const AtspiObject& o, int limit);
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

    qint32 pidOfBus(const QString& bus);

    // The application object of a process, from the registry's list. The
    // bookkeeping of applications that left the bus goes with the list.
    std::optional<AtspiObject> appForPid(qint32 pid);

    // The top-level window an object lies in: the ancestor whose parent is the
    // application, when it reads as a window.
    std::optional<AtspiObject> windowOf(const AtspiObject& o);

    std::optional<QRect> knownExtents(const AtspiObject& o);

    bool showing(const AtspiObject& o);

    // Whether an application is GTK 4, from its toolkit's name and version.
    bool isGtk4(const AtspiObject& app);

    // Whether the application of a connection was found to be GTK 4.
    bool knownGtk4(const QString& bus) const { return gtk4ByBus.value(bus, false); }

    // A handle on an object; it carries the object's process when that is
    // known, so that asking for it needs no task.
    AXElement wrap(const AtspiObject& o) const;

    AXValue elements(const QList<AtspiObject>& list) const;

    // The places kept for a dialog.
    const DialogPlaces* placesOf(const AtspiObject& window) const;

    // An answer read as the dialog became active, while a press on one of
    // its buttons is being read.
    const AtspiAnswer* placedAnswer(const AtspiObject& o, AtspiRequest r, std::int64_t argument) const;
};

}  // namespace tipwell
