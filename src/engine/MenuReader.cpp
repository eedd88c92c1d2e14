#include "engine/MenuReader.h"

#include "engine/AX.h"
#include "model/Text.h"
#include "platform/Platform.h"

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

const QString kMenuBar = QStringLiteral("AXMenuBar");
const QString kChildren = QStringLiteral("AXChildren");
const QString kRole = QStringLiteral("AXRole");
const QString kTitle = QStringLiteral("AXTitle");
const QString kMenuItem = QStringLiteral("AXMenuItem");
const QString kMenuBarItem = QStringLiteral("AXMenuBarItem");
const QString kEnabled = QStringLiteral("AXEnabled");

class Walk {
public:
    Walk(Accessibility& ax, Clock& clock, const MenuWalkLimits& limits)
        : ax_(ax), clock_(clock), limits_(limits), start_(clock.uptime()), budget_(limits.budget) {}

    // The children of the menu bar, walked at depth 0.
    void node(const AXElement& element, int depth) {
        if (depth > limits_.maxDepth || stopped() || pastDeadline()) return;
        AXValue value;
        const AXError error = ax_.copyAttributeValue(element, kChildren, value);
        walkChildren(error, value, depth);
    }

    MenuRead result;

private:
    using Row = std::vector<std::pair<AXError, AXValue>>;

    // Every child's role, title, shortcut, switch and (when it is walked in
    // turn) children are asked of all siblings at once: the application
    // answers them together instead of one question at a time.
    void walkChildren(AXError error, const AXValue& value, int depth) {
        if (error == AXError::cannotComplete) {
            interrupt();
            return;
        }
        const AXValue::List* list = error == AXError::success ? value.list() : nullptr;
        if (!list) return;
        std::vector<AXElement> children;
        for (const AXValue& item : *list) {
            const AXElement* child = item.element();
            if (!child || child->isNull()) continue;
            // Only what the budget lets the walk look at.
            if (static_cast<qsizetype>(children.size()) >= budget_ - 1) break;
            children.push_back(*child);
        }
        const bool deeper = depth + 1 <= limits_.maxDepth;
        const std::vector<QString>& names = attributeNames(deeper);
        for (const AXElement& child : children) ax_.setMessagingTimeout(child, limits_.requestTimeout);
        const std::vector<Row> rows =
            children.empty() ? std::vector<Row>{} : ax_.copyAttributeValuesOfElements(children, names);

        for (std::size_t i = 0;; ++i) {
            if (i >= children.size()) {
                // A list longer than the budget ends the walk here.
                if (children.size() < static_cast<std::size_t>(validCount(*list))) {
                    --budget_;
                    exhausted_ = true;
                }
                return;
            }
            if (--budget_ <= 0) {
                exhausted_ = true;
                return;
            }
            if (pastDeadline()) return;
            const Row* row = i < rows.size() && rows[i].size() == names.size() ? &rows[i] : nullptr;
            if (!row) {
                interrupt();
                return;
            }
            if (!visit(children[i], *row, names)) return;
            if (!deeper) continue;
            if (stopped() || pastDeadline()) return;
            const std::pair<AXError, AXValue>& kids = answer(*row, names, kChildren);
            if (depth == 0 && isEmptyMenu(*row, names, kids)) result.unfilled.push_back(children[i]);
            walkChildren(kids.first, kids.second, depth + 1);
            if (stopped()) return;
        }
    }

    static bool isEmptyMenu(const Row& row, const std::vector<QString>& names,
                            const std::pair<AXError, AXValue>& kids) {
        const auto& role = answer(row, names, kRole);
        const AXValue::List* list = kids.first == AXError::success ? kids.second.list() : nullptr;
        return role.first == AXError::success && role.second.string() && *role.second.string() == kMenuBarItem &&
               list && list->empty();
    }

    static qsizetype validCount(const AXValue::List& list) {
        qsizetype n = 0;
        for (const AXValue& item : list) {
            const AXElement* child = item.element();
            if (child && !child->isNull()) ++n;
        }
        return n;
    }

    static const std::vector<QString>& attributeNames(bool withChildren) {
        static const std::vector<QString> without = [] {
            std::vector<QString> names = {kRole, kTitle};
            const std::vector<QString>& keys = menuItemShortcutAttributes();
            names.insert(names.end(), keys.begin(), keys.end());
            names.push_back(kEnabled);
            return names;
        }();
        static const std::vector<QString> with = [] {
            std::vector<QString> names = without;
            names.push_back(kChildren);
            return names;
        }();
        return withChildren ? with : without;
    }

    static const std::pair<AXError, AXValue>& answer(const Row& row, const std::vector<QString>& names,
                                                     const QString& name) {
        static const std::pair<AXError, AXValue> none{AXError::attributeUnsupported, {}};
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return row[i];
        }
        return none;
    }

    // Records the item when it is a titled menu item; false when the
    // application stopped answering.
    bool visit(const AXElement& element, const Row& row, const std::vector<QString>& names) {
        const auto& role = answer(row, names, kRole);
        if (role.first == AXError::cannotComplete) return interrupt();
        if (role.first != AXError::success || !role.second.string() || *role.second.string() != kMenuItem) return true;
        const auto& title = answer(row, names, kTitle);
        if (title.first == AXError::cannotComplete) return interrupt();
        if (title.first != AXError::success || !title.second.string() || title.second.string()->isEmpty()) return true;
        const QString key = menuTitleKey(title.second.string()->left(maxStringLength));
        // A title of only dots or blanks names nothing a lookup could mean.
        if (key.isEmpty()) return true;
        bool notCompleted = false;
        const std::optional<Shortcut> shortcut = menuItemShortcut(
            [&](const QString& attribute, AXValue& out) {
                const auto& a = answer(row, names, attribute);
                if (a.first == AXError::success) out = a.second;
                return a.first;
            },
            &notCompleted);
        if (notCompleted) return interrupt();
        if (!shortcut) {
            const auto& enabled = answer(row, names, kEnabled);
            if (enabled.first == AXError::cannotComplete) return interrupt();
            if (enabled.first == AXError::success && enabled.second.boolean() && !*enabled.second.boolean()) {
                result.offWithout.insert(key);
                result.offItems.insert(key, element);
            }
        }
        auto it = result.shortcuts.find(key);
        if (it == result.shortcuts.end()) result.shortcuts.insert(key, shortcut);
        else if (!it->has_value() && shortcut) *it = shortcut;  // the first item with a shortcut wins
        return true;
    }

    bool interrupt() {
        result.complete = false;
        interrupted_ = true;
        return false;
    }

    bool pastDeadline() {
        if (clock_.uptime() - start_ < limits_.deadline) return false;
        interrupt();
        return true;
    }

    bool stopped() const { return interrupted_ || exhausted_; }

    Accessibility& ax_;
    Clock& clock_;
    const MenuWalkLimits& limits_;
    const double start_;
    int budget_;
    bool interrupted_ = false;
    bool exhausted_ = false;
};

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
    // Both questions of every element in one round.
    const auto rows = ax.copyAttributeValuesOfElements(all, {kChildren, kEnabled});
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
    std::vector<QString> names = {kEnabled};
    const std::vector<QString>& keys = menuItemShortcutAttributes();
    names.insert(names.end(), keys.begin(), keys.end());
    const auto rows = ax.copyAttributeValuesOfElements(items, names);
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
    const AXError error = ax.copyAttributeValue(app, kMenuBar, bar);
    const AXElement* barElement = error == AXError::success ? bar.element() : nullptr;
    if (!barElement || barElement->isNull()) {
        MenuRead empty;
        empty.complete = error != AXError::cannotComplete;
        return empty;
    }
    Walk walk(ax, *platform.clock, limits);
    ax.setMessagingTimeout(*barElement, limits.requestTimeout);
    walk.node(*barElement, 0);
    return std::move(walk.result);
}

}  // namespace AX

const MenuShortcuts& MenuCache::menu(qint32 pid) {
    static const MenuShortcuts none;
    if (pid <= 0) return none;  // no process to ask
    const double now = clock_.uptime();
    const auto fresh = [now](const Entry& entry) {
        return now - entry.built < (entry.complete ? completeSeconds : incompleteSeconds);
    };
    auto it = entries_.find(pid);
    if (it != entries_.end() && fresh(*it)) return it->shortcuts;
    // Before a read, whatever is too old to be used goes: processes come and
    // go, and the cache would otherwise keep every one ever asked about.
    // The process's own old entry stays until the read replaces it: it knows
    // the shortcuts of items that may be off now.
    entries_.removeIf(
        [&](const QHash<qint32, Entry>::iterator& entry) { return entry.key() != pid && !fresh(entry.value()); });
    return read(pid).shortcuts;
}

MenuCache::Entry& MenuCache::read(qint32 pid) {
    MenuRead read = reader_ ? reader_(pid) : MenuRead{};
    const double now = clock_.uptime();
    // An item that is off shows no shortcut, though it still has the one it
    // showed while it was on.
    if (const auto old = entries_.constFind(pid); old != entries_.constEnd()) {
        for (auto it = read.offItems.begin(); it != read.offItems.end();) {
            const auto before = old->shortcuts.constFind(it.key());
            const auto after = read.shortcuts.find(it.key());
            if (before == old->shortcuts.constEnd() || !before->has_value() || after == read.shortcuts.end() ||
                after->has_value()) {
                ++it;
                continue;
            }
            *after = *before;
            read.offWithout.remove(it.key());
            it = read.offItems.erase(it);
        }
    }
    std::vector<AXElement> offItems;
    std::vector<QString> offKeys;
    for (auto it = read.offItems.cbegin(); it != read.offItems.cend(); ++it) {
        offItems.push_back(it.value());
        offKeys.push_back(it.key());
    }
    return *entries_.insert(pid, Entry{now, read.complete, std::move(read.shortcuts), std::move(read.offWithout),
                                       std::move(read.unfilled), std::move(offItems), std::move(offKeys), now});
}

void MenuCache::refreshOffItems(qint32 pid) {
    const auto it = entries_.find(pid);
    if (it == entries_.end() || it->offItems.empty() || !onItems_) return;
    Entry& entry = *it;
    const std::vector<std::optional<std::optional<Shortcut>>> found = onItems_(entry.offItems);
    std::vector<AXElement> stillOff;
    std::vector<QString> stillOffKeys;
    for (std::size_t i = 0; i < entry.offItems.size() && i < entry.offKeys.size(); ++i) {
        const QString& key = entry.offKeys[i];
        if (i < found.size() && found[i]) {
            entry.offWithout.remove(key);
            const auto shortcut = entry.shortcuts.find(key);
            if (shortcut != entry.shortcuts.end() && !shortcut->has_value()) *shortcut = *found[i];
            continue;
        }
        stillOff.push_back(entry.offItems[i]);
        stillOffKeys.push_back(key);
    }
    entry.offItems = std::move(stillOff);
    entry.offKeys = std::move(stillOffKeys);
}

bool MenuCache::changedSince(Entry& entry) {
    if ((entry.unfilled.empty() && entry.offItems.empty()) || !changeCheck_) return false;
    const double now = clock_.uptime();
    if (now - entry.checked < checkSeconds) return false;
    entry.checked = now;
    return changeCheck_(entry.unfilled, entry.offItems);
}

std::optional<std::optional<Shortcut>> MenuCache::itemByKey(const QString& key, qint32 pid) {
    if (key.isEmpty()) return std::nullopt;
    const MenuShortcuts* shortcuts = &menu(pid);
    auto it = shortcuts->constFind(key);
    if (it == shortcuts->constEnd()) {
        // Not there, unless in a menu that was empty when read and has
        // been opened since.
        const auto entry = entries_.find(pid);
        if (entry == entries_.end() || entry->unfilled.empty() || !changedSince(*entry)) return std::nullopt;
        shortcuts = &read(pid).shortcuts;
        it = shortcuts->constFind(key);
        if (it == shortcuts->constEnd()) return std::nullopt;
    }
    if (!it->has_value()) {
        // Off when read: read again once it may be on, or is.
        const auto entry = entries_.find(pid);
        if (entry != entries_.end() && entry->offWithout.contains(key) &&
            (clock_.uptime() - entry->built >= incompleteSeconds || changedSince(*entry))) {
            shortcuts = &read(pid).shortcuts;
            it = shortcuts->constFind(key);
            if (it == shortcuts->constEnd()) return std::nullopt;
        }
    }
    return *it;
}

std::optional<std::optional<Shortcut>> MenuCache::menuItem(const QString& title, qint32 pid) {
    return itemByKey(menuTitleKey(title), pid);
}

}  // namespace tipwell
