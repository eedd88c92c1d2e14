#pragma once
// An application's menu bar read into one dictionary from normalised item
// title to shortcut, and the engine's cache of recently read applications.

#include "model/Shortcut.h"
#include "platform/Accessibility.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tipwell {

class Clock;

// The one normalisation of menu titles, for titles read from menus and for
// names looked up alike: lower-cased, every "…" and "..." removed, spaces and
// tabs trimmed from both ends (in NFC).
QString menuTitleKey(const QString& title);

// Normalised title → the item's shortcut; an empty value is an item without
// a shortcut, a missing key no item of that title. Never holds an empty key.
using MenuShortcuts = QHash<QString, std::optional<Shortcut>>;

namespace AX {
// Where a walk of a menu bar stopped, to go on from later.
class MenuWalkState;
}  // namespace AX

struct MenuRead {
    MenuShortcuts shortcuts;
    // False when the application did not answer (in time) and the walk was
    // cut short.
    bool complete = true;
    // Titles whose items were switched off and showed no shortcut: GTK hides
    // the shortcut of an item that is off, so it is known once the item is on.
    QSet<QString> offWithout;
    // Menus of the menu bar that held no items: some applications (Thunar)
    // fill a menu only when it first opens, so what it holds is unknown yet.
    std::vector<AXElement> unfilled;
    // The elements of the items in `offWithout`.
    QHash<QString, AXElement> offItems;
    // What is left to read when the walk stopped at its deadline or at a
    // request the application did not answer; null once there is nothing
    // left. A read with something left is incomplete.
    std::shared_ptr<AX::MenuWalkState> rest;
    // The last part of the walk ended on a request the application did not
    // answer in time.
    bool stalled = false;
};

namespace AX {

// Limits of one walk of a menu bar.
struct MenuWalkLimits {
    // Every request waits at most this long for the application.
    double requestTimeout = 0.3;
    // One part of the walk ends here, so one slow application cannot hold
    // the engine queue for long; what was read so far is kept, marked
    // incomplete, and the walk can go on from there later.
    double deadline = 1.5;
    // Elements looked at, shared by the whole walk (at most budget - 1).
    int budget = 3000;
    // Menus nested deeper than this are not read.
    int maxDepth = 6;
    // Elements asked about in one round. An application works through
    // every request it was sent, also those whose answers came too late;
    // LibreOffice sent a few thousand at once stopped answering anything
    // for many seconds, clicks included.
    int batch = 8;
};

// Whether any of the menus, read empty before, holds items now, or any of
// the items, read off, is on; a few elements a round, none after a round
// left unanswered. Any thread.
bool menusChanged(const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems,
                  double requestTimeout = 0.3);
bool anyMenuFilled(const std::vector<AXElement>& menus, double requestTimeout = 0.3);

// For each item, its shortcut (which may be none) when it is on now;
// nothing while it is off or when it did not answer; a few items a round.
// Any thread.
std::vector<std::optional<std::optional<Shortcut>>> shortcutsOfItemsOn(const std::vector<AXElement>& items,
                                                                      double requestTimeout = 0.3);

// Walks the menu bar of a process. The walk stops at the first request the
// application does not complete and at the deadline; either makes the
// result incomplete and leaves the rest to go on with. Running out of
// budget does not. Any thread.
MenuRead menuShortcuts(qint32 pid, const MenuWalkLimits& limits = {});
// Goes on with the walk where `read` stopped, for one more part of at most
// `limits.deadline`, adding what it finds. Nothing when nothing is left.
void goOnReading(MenuRead& read, const MenuWalkLimits& limits = {});

}  // namespace AX

// The menus of recently read processes, on the monotonic clock: a complete
// read is reused for 120 seconds, an incomplete one for 5; older entries are
// dropped at the next read. A read that stopped with something left goes on
// from there instead of starting again: at a lookup that does not find its
// title, and whenever the engine asks it to (goOn). An application that
// left a request unanswered is let be for a while first. Used on the engine
// queue only, so it has no lock.
class MenuCache {
public:
    using Reader = std::function<MenuRead(qint32 pid)>;
    // Whether menus read empty hold items now, or items read off are on.
    using ChangeCheck =
        std::function<bool(const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems)>;
    // The shortcuts of items that are on now, as AX::shortcutsOfItemsOn.
    using OnItemsCheck =
        std::function<std::vector<std::optional<std::optional<Shortcut>>>(const std::vector<AXElement>& items)>;
    // Goes on with a read that has something left, as AX::goOnReading.
    using Continuer = std::function<void(MenuRead& read)>;

    static constexpr double completeSeconds = 120.0;
    static constexpr double incompleteSeconds = 5.0;
    // Menus read empty and items read off are asked again at most this
    // often, when a lookup meets them.
    static constexpr double checkSeconds = 1.0;
    // After a part of a walk that the application left unanswered, the walk
    // waits this long before it goes on, twice as long after each further
    // such part, up to restMaxSeconds: a busy application catches up with
    // what it was sent before it is asked more.
    static constexpr double restSeconds = 1.0;
    static constexpr double restMaxSeconds = 16.0;

    MenuCache(Clock& clock, Reader reader, ChangeCheck changeCheck = {}, OnItemsCheck onItems = {},
              Continuer continuer = {})
        : clock_(clock),
          reader_(std::move(reader)),
          changeCheck_(std::move(changeCheck)),
          onItems_(std::move(onItems)),
          continuer_(std::move(continuer)) {}

    // The menu dictionary of a process, read anew when the entry is stale.
    const MenuShortcuts& menu(qint32 pid);
    // Nothing when the process has no item of that title (an empty title
    // names none), else the item's shortcut, which may be empty.
    std::optional<std::optional<Shortcut>> menuItem(const QString& title, qint32 pid);
    // The item for a name already normalised with menuTitleKey. An item
    // read without a shortcut while it was off is read again once it is on
    // or gone (an item that cannot be asked: once the entry is as old as an
    // incomplete one may be); a title not found
    // while menus were empty, once one of them holds items, or while the
    // walk has something left, once the walk went on.
    std::optional<std::optional<Shortcut>> itemByKey(const QString& key, qint32 pid);

    // The item of that title, read off without a shortcut, gets its shortcut
    // when it is on now, with no read of the menus. Asked as a press on a
    // control begins: what the control does (a Print button opening its
    // dialog) may switch the item off again before the release. Nothing is
    // asked when no entry holds such an item; only that one item is asked
    // (LibreOffice has well over a hundred items off at a time).
    void refreshOffItems(qint32 pid, const QString& title);

    // Seconds until the walk of the process's menus may go on (0: now);
    // nothing when it has nothing left.
    std::optional<double> goOnAfter(qint32 pid);
    // Goes on with the walk for one part when it may now; true when
    // something is still left after that.
    bool goOn(qint32 pid);

    void clear() { entries_.clear(); }
    // Processes with an entry.
    qsizetype size() const { return entries_.size(); }
    void setReader(Reader reader) { reader_ = std::move(reader); }

private:
    struct Entry {
        double built = 0;
        MenuRead read;
        double checked = 0;
        // When the walk may go on, and how long it rested after its last
        // unanswered part.
        double due = 0;
        double rest = 0;
    };
    Entry& read(qint32 pid);
    // One more part of the entry's walk, when due.
    void walkOn(Entry& entry);
    // After a part of a walk: when the next may come.
    void schedule(Entry& entry, double now);
    // Whether one of the menus read empty was filled, or the item read off
    // is on, since; at most once a second.
    bool changedSince(Entry& entry, const std::vector<AXElement>& emptyMenus,
                      const std::vector<AXElement>& offItems);
    Clock& clock_;
    Reader reader_;
    ChangeCheck changeCheck_;
    OnItemsCheck onItems_;
    Continuer continuer_;
    QHash<qint32, Entry> entries_;
};

}  // namespace tipwell
