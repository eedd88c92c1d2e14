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
const QString kEnabled = QStringLiteral("AXEnabled");

class Walk {
public:
    Walk(Accessibility& ax, Clock& clock, const MenuWalkLimits& limits)
        : ax_(ax), clock_(clock), limits_(limits), start_(clock.uptime()), budget_(limits.budget) {}

    void node(const AXElement& element, int depth) {
        if (depth > limits_.maxDepth || stopped() || pastDeadline()) return;
        AXValue value;
        const AXError error = ax_.copyAttributeValue(element, kChildren, value);
        if (error == AXError::cannotComplete) {
            interrupt();
            return;
        }
        const AXValue::List* list = error == AXError::success ? value.list() : nullptr;
        if (!list) return;
        for (const AXValue& item : *list) {
            const AXElement* child = item.element();
            if (!child || child->isNull()) continue;
            if (--budget_ <= 0) {
                exhausted_ = true;
                return;
            }
            if (pastDeadline()) return;
            ax_.setMessagingTimeout(*child, limits_.requestTimeout);
            if (!visit(*child)) return;
            node(*child, depth + 1);
            if (stopped()) return;
        }
    }

    MenuRead result;

private:
    // Records the item when it is a titled menu item; false when the
    // application stopped answering.
    bool visit(const AXElement& child) {
        AXValue role;
        AXError error = ax_.copyAttributeValue(child, kRole, role);
        if (error == AXError::cannotComplete) return interrupt();
        if (error != AXError::success || !role.string() || *role.string() != kMenuItem) return true;
        AXValue title;
        error = ax_.copyAttributeValue(child, kTitle, title);
        if (error == AXError::cannotComplete) return interrupt();
        if (error != AXError::success || !title.string() || title.string()->isEmpty()) return true;
        const QString key = menuTitleKey(title.string()->left(maxStringLength));
        // A title of only dots or blanks names nothing a lookup could mean.
        if (key.isEmpty()) return true;
        bool notCompleted = false;
        const std::optional<Shortcut> shortcut = menuItemShortcut(child, &notCompleted);
        if (notCompleted) return interrupt();
        if (!shortcut) {
            AXValue enabled;
            error = ax_.copyAttributeValue(child, kEnabled, enabled);
            if (error == AXError::cannotComplete) return interrupt();
            if (error == AXError::success && enabled.boolean() && !*enabled.boolean()) result.offWithout.insert(key);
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
    entries_.removeIf([&](const QHash<qint32, Entry>::iterator& entry) { return !fresh(entry.value()); });
    return read(pid).shortcuts;
}

MenuCache::Entry& MenuCache::read(qint32 pid) {
    MenuRead read = reader_ ? reader_(pid) : MenuRead{};
    return *entries_.insert(
        pid, Entry{clock_.uptime(), read.complete, std::move(read.shortcuts), std::move(read.offWithout)});
}

std::optional<std::optional<Shortcut>> MenuCache::itemByKey(const QString& key, qint32 pid) {
    if (key.isEmpty()) return std::nullopt;
    const MenuShortcuts* shortcuts = &menu(pid);
    auto it = shortcuts->constFind(key);
    if (it == shortcuts->constEnd()) return std::nullopt;
    if (!it->has_value()) {
        const auto entry = entries_.constFind(pid);
        if (entry != entries_.constEnd() && entry->offWithout.contains(key) &&
            clock_.uptime() - entry->built >= incompleteSeconds) {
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
