#pragma once
// An application's menu bar read into one dictionary from normalised item
// title to shortcut, and the engine's cache of recently read applications.

#include "model/Shortcut.h"
#include "platform/Accessibility.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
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
};

namespace AX {

// Limits of one walk of a menu bar.
struct MenuWalkLimits {
    // Every request waits at most this long for the application.
    double requestTimeout = 0.3;
    // The whole walk ends here, so one slow application cannot hold the
    // engine queue for long; what was read so far is kept, marked incomplete.
    double deadline = 1.5;
    // Elements looked at, shared by the whole walk (at most budget - 1).
    int budget = 3000;
    // Menus nested deeper than this are not read.
    int maxDepth = 6;
};

// Whether any of the menus, read empty before, holds items now, or any of
// the items, read off, is on: one round of requests. Any thread.
bool menusChanged(const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems,
                  double requestTimeout = 0.3);
bool anyMenuFilled(const std::vector<AXElement>& menus, double requestTimeout = 0.3);

// For each item, its shortcut (which may be none) when it is on now;
// nothing while it is off or when it did not answer: one round of requests.
// Any thread.
std::vector<std::optional<std::optional<Shortcut>>> shortcutsOfItemsOn(const std::vector<AXElement>& items,
                                                                      double requestTimeout = 0.3);

// Walks the menu bar of a process. The walk ends at the first request the
// application does not complete and at the deadline; either makes the
// result incomplete. Running out of budget does not. Any thread.
MenuRead menuShortcuts(qint32 pid, const MenuWalkLimits& limits = {});

}  // namespace AX

// The menus of recently read processes, on the monotonic clock: a complete
// read is reused for 120 seconds, an incomplete one for 5; older entries are
// dropped at the next read. Used on the engine queue only, so it has no lock.
class MenuCache {
public:
    using Reader = std::function<MenuRead(qint32 pid)>;
    // Whether menus read empty hold items now, or items read off are on.
    using ChangeCheck =
        std::function<bool(const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems)>;
    // The shortcuts of items that are on now, as AX::shortcutsOfItemsOn.
    using OnItemsCheck =
        std::function<std::vector<std::optional<std::optional<Shortcut>>>(const std::vector<AXElement>& items)>;

    static constexpr double completeSeconds = 120.0;
    static constexpr double incompleteSeconds = 5.0;
    // Menus read empty and items read off are asked again at most this
    // often, when a lookup meets them.
    static constexpr double checkSeconds = 1.0;

    MenuCache(Clock& clock, Reader reader, ChangeCheck changeCheck = {}, OnItemsCheck onItems = {})
        : clock_(clock), reader_(std::move(reader)), changeCheck_(std::move(changeCheck)), onItems_(std::move(onItems)) {}

    // The menu dictionary of a process, read anew when the entry is stale.
    const MenuShortcuts& menu(qint32 pid);
    // Nothing when the process has no item of that title (an empty title
    // names none), else the item's shortcut, which may be empty.
    std::optional<std::optional<Shortcut>> menuItem(const QString& title, qint32 pid);
    // The item for a name already normalised with menuTitleKey. An item
    // read without a shortcut while it was off is read again once it is on
    // or the entry is as old as an incomplete one may be; a title not found
    // while menus were empty, once one of them holds items.
    std::optional<std::optional<Shortcut>> itemByKey(const QString& key, qint32 pid);

    // Items of the process read off without a shortcut that are on now get
    // theirs, in one round of requests and with no read of the menus. Asked
    // as a press on a control begins: what the control does (a Print button
    // opening its dialog) may switch the item off again before the release.
    // Nothing is asked when no entry holds such an item.
    void refreshOffItems(qint32 pid);

    void clear() { entries_.clear(); }
    // Processes with an entry.
    qsizetype size() const { return entries_.size(); }
    void setReader(Reader reader) { reader_ = std::move(reader); }

private:
    struct Entry {
        double built = 0;
        bool complete = true;
        MenuShortcuts shortcuts;
        QSet<QString> offWithout;
        std::vector<AXElement> unfilled;
        std::vector<AXElement> offItems;
        std::vector<QString> offKeys;  // the title of each of offItems
        double checked = 0;
    };
    Entry& read(qint32 pid);
    // Whether a menu read empty was filled, or an item read off is on, since.
    bool changedSince(Entry& entry);
    Clock& clock_;
    Reader reader_;
    ChangeCheck changeCheck_;
    OnItemsCheck onItems_;
    QHash<qint32, Entry> entries_;
};

}  // namespace tipwell
