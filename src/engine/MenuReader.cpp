#include "engine/MenuReader.h"

#include "engine/AX.h"
#include "model/AXNames.h"
#include "model/Text.h"
#include "platform/Platform.h"

#include <algorithm>

namespace tipwell {

QString menuTitleKey(const QString& title) {
    static const QString ellipsis(QChar(0x2026));
    static const QString dots = QStringLiteral("...");
    QString key = Text::lowercased(Text::nfc(title));
    key.remove(ellipsis);
    key.remove(dots);
    return Text::trimSpacesTabs(key);
}

namespace AX {

namespace {

using Row = std::vector<std::pair<AXError, AXValue>>;

const std::vector<QString>& attributeNames(bool withChildren) {
    static const std::vector<QString> without = [] {
        std::vector<QString> names = {AXAttribute::role(), AXAttribute::title()};
        const std::vector<QString>& keys = menuItemShortcutAttributes();
        names.insert(names.end(), keys.begin(), keys.end());
        names.push_back(AXAttribute::enabled());
        return names;
    }();
    static const std::vector<QString> with = [] {
        std::vector<QString> names = without;
        names.push_back(AXAttribute::children());
        return names;
    }();
    return withChildren ? with : without;
}

const std::pair<AXError, AXValue>& answer(const Row& row, const std::vector<QString>& names, const QString& name) {
    static const std::pair<AXError, AXValue> none{AXError::attributeUnsupported, {}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return row[i];
    }
    return none;
}

qsizetype validCount(const AXValue::List& list) {
    qsizetype n = 0;
    for (const AXValue& item : list) {
        const AXElement* child = item.element();
        if (child && !child->isNull()) ++n;
    }
    return n;
}

}  // namespace

// The walk as a stack of menus being read, each with the answers of the
// children asked about so far, so that it can stop anywhere and go on later
// from the element it stopped at.
class MenuWalkState {
public:
    MenuWalkState(AXElement bar, int budget) : bar_(std::move(bar)), budget_(budget) {}

    // Reads on until the walk ends, the deadline passes or the application
    // leaves a request unanswered; what it finds goes into `result`. True
    // when the walk has ended.
    bool run(Accessibility& ax, Clock& clock, const MenuWalkLimits& limits, MenuRead& result) {
        const double start = clock.uptime();
        const auto pastDeadline = [&] { return clock.uptime() - start >= limits.deadline; };
        result.stalled = false;
        if (!barRead_) {
            if (pastDeadline()) return false;
            AXValue value;
            const AXError error = ax.copyAttributeValue(bar_, AXAttribute::children(), value);
            if (error == AXError::cannotComplete) {
                result.stalled = true;
                return false;
            }
            barRead_ = true;
            const AXValue::List* list = error == AXError::success ? value.list() : nullptr;
            if (list) push(*list, 0);
        }
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next >= f.children.size()) {
                // A list longer than the budget ends the walk here.
                if (static_cast<qsizetype>(f.children.size()) < f.listed) return end();
                stack_.pop_back();
                continue;
            }
            if (budget_ - 1 <= 0) return end();
            if (pastDeadline()) return false;
            const bool deeper = f.depth + 1 <= limits.maxDepth;
            const std::vector<QString>& names = attributeNames(deeper);
            if (f.next < f.rowsFrom || f.next >= f.rowsFrom + f.rows.size()) {
                // The next few siblings at once: the application answers
                // them together instead of one question at a time.
                const std::size_t count = std::min<std::size_t>(std::max(1, limits.batch), f.children.size() - f.next);
                const std::vector<AXElement> asked(f.children.begin() + qsizetype(f.next),
                                                   f.children.begin() + qsizetype(f.next + count));
                for (const AXElement& child : asked) ax.setMessagingTimeout(child, limits.requestTimeout);
                f.rows = ax.copyAttributeValuesOfElements(asked, names);
                f.rowsFrom = f.next;
            }
            const std::size_t at = f.next - f.rowsFrom;
            const Row* row = at < f.rows.size() && f.rows[at].size() == names.size() ? &f.rows[at] : nullptr;
            if (!row || unanswered(*row)) {
                // Asked again when the walk goes on.
                f.rows.clear();
                result.stalled = true;
                return false;
            }
            const AXElement child = f.children[f.next];
            const int depth = f.depth;
            --budget_;
            ++f.next;
            // `f` may move once a menu is pushed.
            record(child, *row, names, result);
            if (!deeper) continue;
            const std::pair<AXError, AXValue>& kids = answer(*row, names, AXAttribute::children());
            if (depth == 0 && isEmptyMenu(*row, names, kids)) result.unfilled.push_back(child);
            const AXValue::List* list = kids.first == AXError::success ? kids.second.list() : nullptr;
            if (list) push(*list, depth + 1);
        }
        return end();
    }

private:
    struct Frame {
        std::vector<AXElement> children;
        qsizetype listed = 0;  // the children the application listed
        int depth = 0;
        std::size_t next = 0;  // the child to look at next
        std::vector<Row> rows;  // the answers of children from rowsFrom on
        std::size_t rowsFrom = 0;
    };

    void push(const AXValue::List& list, int depth) {
        Frame f;
        f.depth = depth;
        f.listed = validCount(list);
        for (const AXValue& item : list) {
            const AXElement* child = item.element();
            if (!child || child->isNull()) continue;
            // Only what the budget lets the walk look at.
            if (static_cast<qsizetype>(f.children.size()) >= budget_ - 1) break;
            f.children.push_back(*child);
        }
        stack_.push_back(std::move(f));
    }

    bool end() {
        stack_.clear();
        return true;
    }

    // Any answer the application did not complete in time.
    static bool unanswered(const Row& row) {
        return std::any_of(row.begin(), row.end(),
                           [](const auto& a) { return a.first == AXError::cannotComplete; });
    }

    static bool isEmptyMenu(const Row& row, const std::vector<QString>& names,
                            const std::pair<AXError, AXValue>& kids) {
        const auto& role = answer(row, names, AXAttribute::role());
        const AXValue::List* list = kids.first == AXError::success ? kids.second.list() : nullptr;
        return role.first == AXError::success && role.second.string() &&
               *role.second.string() == AXRole::menuBarItem() && list && list->empty();
    }

    // Records the item when it is a titled menu item (every answer of its
    // row is in).
    static void record(const AXElement& element, const Row& row, const std::vector<QString>& names,
                       MenuRead& result) {
        const auto& role = answer(row, names, AXAttribute::role());
        if (role.first != AXError::success || !role.second.string() || *role.second.string() != AXRole::menuItem())
            return;
        const auto& title = answer(row, names, AXAttribute::title());
        if (title.first != AXError::success || !title.second.string() || title.second.string()->isEmpty()) return;
        const QString key = menuTitleKey(title.second.string()->left(maxStringLength));
        // A title of only dots or blanks names nothing a lookup could mean.
        if (key.isEmpty()) return;
        const std::optional<Shortcut> shortcut = menuItemShortcut([&](const QString& attribute, AXValue& out) {
            const auto& a = answer(row, names, attribute);
            if (a.first == AXError::success) out = a.second;
            return a.first;
        });
        if (!shortcut) {
            const auto& enabled = answer(row, names, AXAttribute::enabled());
            if (enabled.first == AXError::success && enabled.second.boolean() && !*enabled.second.boolean()) {
                result.offWithout.insert(key);
                result.offItems.insert(key, element);
            }
        }
        auto it = result.shortcuts.find(key);
        if (it == result.shortcuts.end()) result.shortcuts.insert(key, shortcut);
        else if (!it->has_value() && shortcut) *it = shortcut;  // the first item with a shortcut wins
    }

    const AXElement bar_;
    bool barRead_ = false;
    int budget_;
    std::vector<Frame> stack_;
};

namespace {

// One part of a walk: the read is complete once nothing is left.
void walkOn(MenuRead& read, const MenuWalkLimits& limits) {
    if (!read.rest) return;
    const Platform& platform = Platform::current();
    if (read.rest->run(*platform.accessibility, *platform.clock, limits, read)) read.rest.reset();
    read.complete = !read.rest;
}

}  // namespace

namespace {

// The rows of many elements, a few elements a round; after a round the
// application left unanswered the rest is not asked (cannotComplete).
std::vector<Row> rowsInRounds(Accessibility& ax, const std::vector<AXElement>& elements,
                              const std::vector<QString>& names) {
    constexpr std::size_t perRound = 8;
    std::vector<Row> rows;
    rows.reserve(elements.size());
    const Row unanswered(names.size(), Row::value_type{AXError::cannotComplete, {}});
    bool stalled = false;
    for (std::size_t from = 0; from < elements.size(); from += perRound) {
        const std::size_t to = std::min(elements.size(), from + perRound);
        if (stalled) {
            rows.insert(rows.end(), to - from, unanswered);
            continue;
        }
        std::vector<Row> round = ax.copyAttributeValuesOfElements(
            std::vector<AXElement>(elements.begin() + qsizetype(from), elements.begin() + qsizetype(to)), names);
        round.resize(to - from, unanswered);
        for (Row& row : round) {
            stalled = stalled || std::any_of(row.begin(), row.end(),
                                             [](const auto& a) { return a.first == AXError::cannotComplete; });
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace

bool anyMenuFilled(const std::vector<AXElement>& menus, double requestTimeout) {
    return menusChanged(menus, {}, requestTimeout);
}

bool menusChanged(const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems,
                  double requestTimeout) {
    std::vector<AXElement> all = emptyMenus;
    all.insert(all.end(), offItems.begin(), offItems.end());
    if (all.empty()) return false;
    Accessibility& ax = *Platform::current().accessibility;
    for (const AXElement& e : all) ax.setMessagingTimeout(e, requestTimeout);
    // Both questions of each element together.
    const auto rows = rowsInRounds(ax, all, {AXAttribute::children(), AXAttribute::enabled()});
    for (std::size_t i = 0; i < rows.size() && i < all.size(); ++i) {
        if (rows[i].size() != 2) continue;
        if (i < emptyMenus.size()) {
            const AXValue::List* list = rows[i][0].first == AXError::success ? rows[i][0].second.list() : nullptr;
            if (list && !list->empty()) return true;
        } else {
            // On now, or gone: Thunar makes a menu's items anew each time
            // it opens.
            const auto& on = rows[i][1];
            if (on.first == AXError::invalidUIElement) return true;
            if (on.first == AXError::success && on.second.boolean() && *on.second.boolean()) return true;
        }
    }
    return false;
}

std::vector<std::optional<std::optional<Shortcut>>> shortcutsOfItemsOn(const std::vector<AXElement>& items,
                                                                      double requestTimeout) {
    std::vector<std::optional<std::optional<Shortcut>>> found(items.size());
    if (items.empty()) return found;
    Accessibility& ax = *Platform::current().accessibility;
    for (const AXElement& e : items) ax.setMessagingTimeout(e, requestTimeout);
    std::vector<QString> names = {AXAttribute::enabled()};
    const std::vector<QString>& keys = menuItemShortcutAttributes();
    names.insert(names.end(), keys.begin(), keys.end());
    const auto rows = rowsInRounds(ax, items, names);
    for (std::size_t i = 0; i < rows.size() && i < items.size(); ++i) {
        if (rows[i].size() != names.size()) continue;
        const auto& on = rows[i][0];
        if (on.first != AXError::success || !on.second.boolean() || !*on.second.boolean()) continue;
        bool notCompleted = false;
        const std::optional<Shortcut> shortcut = menuItemShortcut(
            [&](const QString& attribute, AXValue& out) {
                for (std::size_t n = 1; n < names.size(); ++n) {
                    if (names[n] != attribute) continue;
                    if (rows[i][n].first == AXError::success) out = rows[i][n].second;
                    return rows[i][n].first;
                }
                return AXError::attributeUnsupported;
            },
            &notCompleted);
        if (!notCompleted) found[i] = shortcut;
    }
    return found;
}

MenuRead menuShortcuts(qint32 pid, const MenuWalkLimits& limits) {
    const Platform& platform = Platform::current();
    Accessibility& ax = *platform.accessibility;
    const AXElement app = ax.application(pid);
    if (app.isNull()) return {};
    ax.setMessagingTimeout(app, limits.requestTimeout);

    AXValue bar;
    const AXError error = ax.copyAttributeValue(app, AXAttribute::menuBar(), bar);
    const AXElement* barElement = error == AXError::success ? bar.element() : nullptr;
    if (!barElement || barElement->isNull()) {
        MenuRead empty;
        empty.complete = error != AXError::cannotComplete;
        empty.stalled = !empty.complete;
        return empty;
    }
    ax.setMessagingTimeout(*barElement, limits.requestTimeout);
    MenuRead read;
    read.rest = std::make_shared<MenuWalkState>(*barElement, limits.budget);
    walkOn(read, limits);
    return read;
}

void goOnReading(MenuRead& read, const MenuWalkLimits& limits) { walkOn(read, limits); }

}  // namespace AX

namespace {

// A walk that has something left is read on, not read again, while young.
bool fresh(const MenuRead& read, double age) {
    return age < (read.complete || read.rest ? MenuCache::completeSeconds : MenuCache::incompleteSeconds);
}

}  // namespace

const MenuShortcuts& MenuCache::menu(qint32 pid) {
    static const MenuShortcuts none;
    if (pid <= 0) return none;  // no process to ask
    const double now = clock_.uptime();
    auto it = entries_.find(pid);
    if (it != entries_.end() && fresh(it->read, now - it->built)) return it->read.shortcuts;
    // Before a read, whatever is too old to be used goes: processes come and
    // go, and the cache would otherwise keep every one ever asked about.
    // The process's own old entry stays until the read replaces it: it knows
    // the shortcuts of items that may be off now.
    entries_.removeIf([&](const QHash<qint32, Entry>::iterator& entry) {
        return entry.key() != pid && !fresh(entry->read, now - entry->built);
    });
    return read(pid).read.shortcuts;
}

MenuCache::Entry& MenuCache::read(qint32 pid) {
    MenuRead read = reader_ ? reader_(pid) : MenuRead{};
    const double now = clock_.uptime();
    // An item that is off shows no shortcut, though it still has the one it
    // showed while it was on.
    if (const auto old = entries_.constFind(pid); old != entries_.constEnd()) {
        const MenuShortcuts& known = old->read.shortcuts;
        for (auto it = read.offItems.begin(); it != read.offItems.end();) {
            const auto before = known.constFind(it.key());
            const auto after = read.shortcuts.find(it.key());
            if (before == known.constEnd() || !before->has_value() || after == read.shortcuts.end() ||
                after->has_value()) {
                ++it;
                continue;
            }
            *after = *before;
            read.offWithout.remove(it.key());
            it = read.offItems.erase(it);
        }
    }
    Entry& entry = *entries_.insert(pid, Entry{now, std::move(read), now, now, 0});
    schedule(entry, now);
    return entry;
}

void MenuCache::schedule(Entry& entry, double now) {
    if (!entry.read.stalled) {
        entry.rest = 0;
        entry.due = now;
        return;
    }
    entry.rest = entry.rest <= 0 ? restSeconds : std::min(entry.rest * 2, restMaxSeconds);
    entry.due = now + entry.rest;
}

void MenuCache::walkOn(Entry& entry) {
    if (!entry.read.rest || !continuer_ || clock_.uptime() < entry.due) return;
    continuer_(entry.read);
    schedule(entry, clock_.uptime());
}

std::optional<double> MenuCache::goOnAfter(qint32 pid) {
    const auto it = entries_.find(pid);
    if (it == entries_.end() || !it->read.rest || !continuer_) return std::nullopt;
    const double now = clock_.uptime();
    if (!fresh(it->read, now - it->built)) return std::nullopt;
    return std::max(0.0, it->due - now);
}

bool MenuCache::goOn(qint32 pid) {
    if (!goOnAfter(pid)) return false;
    Entry& entry = *entries_.find(pid);
    walkOn(entry);
    return entry.read.rest != nullptr;
}

void MenuCache::refreshOffItems(qint32 pid, const QString& title) {
    const auto it = entries_.find(pid);
    const QString key = menuTitleKey(title);
    if (it == entries_.end() || key.isEmpty() || !it->read.offItems.contains(key) || !onItems_) return;
    MenuRead& read = it->read;
    const std::vector<std::optional<std::optional<Shortcut>>> found = onItems_({read.offItems.value(key)});
    if (found.empty() || !found.front()) return;
    read.offWithout.remove(key);
    read.offItems.remove(key);
    const auto shortcut = read.shortcuts.find(key);
    if (shortcut != read.shortcuts.end() && !shortcut->has_value()) *shortcut = *found.front();
}

bool MenuCache::changedSince(Entry& entry, const std::vector<AXElement>& emptyMenus,
                             const std::vector<AXElement>& offItems) {
    if ((emptyMenus.empty() && offItems.empty()) || !changeCheck_) return false;
    const double now = clock_.uptime();
    if (now - entry.checked < checkSeconds) return false;
    entry.checked = now;
    return changeCheck_(emptyMenus, offItems);
}

std::optional<std::optional<Shortcut>> MenuCache::itemByKey(const QString& key, qint32 pid) {
    if (key.isEmpty()) return std::nullopt;
    const MenuShortcuts* shortcuts = &menu(pid);
    auto it = shortcuts->constFind(key);
    if (it == shortcuts->constEnd()) {
        const auto entry = entries_.find(pid);
        if (entry == entries_.end()) return std::nullopt;
        if (entry->read.rest) {
            // Not read yet, perhaps: the walk goes on for a part first.
            walkOn(*entry);
            it = entry->read.shortcuts.constFind(key);
            if (it == entry->read.shortcuts.constEnd()) return std::nullopt;
        } else {
            // Not there, unless in a menu that was empty when read and has
            // been opened since.
            if (!changedSince(*entry, entry->read.unfilled, {})) return std::nullopt;
            shortcuts = &read(pid).read.shortcuts;
            it = shortcuts->constFind(key);
            if (it == shortcuts->constEnd()) return std::nullopt;
        }
    }
    if (!it->has_value()) {
        // Off when read: read again once it is on or gone, asking the item
        // itself; only an item that cannot be asked is read again by the
        // entry's age. A walk with something left goes on first, never
        // starting over. A whole walk is hundreds of requests (over a
        // thousand in mousepad), and an item that stays off would show no
        // shortcut in it either.
        const auto entry = entries_.find(pid);
        if (entry != entries_.end() && !entry->read.rest && entry->read.offWithout.contains(key)) {
            std::vector<AXElement> offItem;
            if (const auto item = entry->read.offItems.constFind(key); item != entry->read.offItems.cend())
                offItem.push_back(*item);
            const bool askable = !offItem.empty() && changeCheck_;
            if (askable ? changedSince(*entry, {}, offItem) : clock_.uptime() - entry->built >= incompleteSeconds) {
                shortcuts = &read(pid).read.shortcuts;
                it = shortcuts->constFind(key);
                if (it == shortcuts->constEnd()) return std::nullopt;
            }
        }
    }
    return *it;
}

std::optional<std::optional<Shortcut>> MenuCache::menuItem(const QString& title, qint32 pid) {
    return itemByKey(menuTitleKey(title), pid);
}

}  // namespace tipwell
