#include "teach/Teach.h"

#include "engine/AX.h"
#include "engine/MenuReader.h"
#include "model/AXNames.h"
#include "model/KeyDisplay.h"
#include "model/ShortcutText.h"
#include "model/Text.h"
#include "platform/Platform.h"

#include <algorithm>

namespace tipwell::Teach {
namespace {

constexpr qsizetype maxLabelCharacters = 60;
constexpr qsizetype maxHintCharacters = 40;

// Roles whose elements, when they have no name of their own, are named by
// the labels of their parents (an icon inside a button).
const QSet<QString>& borrowedRoles() {
    static const QSet<QString> roles = {AXRole::image(), AXRole::staticText(), AXRole::unknown()};
    return roles;
}

const QString& staticText() {
    static const QString role = AXRole::staticText();
    return role;
}

// Readers give blank texts as absent; a blank text names nothing here either.
bool present(const std::optional<QString>& text) { return text && !Text::isBlank(*text); }

// A text that ends in its own shortcut ("Bold (⌘B)") without it, when
// something is left.
QString withoutWrittenShortcut(const QString& text) {
    const auto match = ShortcutText::find(text);
    return match && !match->label.isEmpty() ? match->label : text;
}

// "Inbox, 3 unread" is known as "Inbox".
QString cutAtComma(const QString& label) {
    const qsizetype comma = label.indexOf(QStringLiteral(", "));
    if (comma < 0) return label;
    const QString head = Text::trimSpacesTabs(label.left(comma));
    return head.isEmpty() ? label : head;
}

}  // namespace

const QSet<QString>& vagueRoles() {
    static const QSet<QString> roles = {AXRole::group(), AXRole::unknown(), AXRole::image(), AXRole::staticText()};
    return roles;
}

QString ownShortcutMessage() { return QStringLiteral("That's Tipwell's own shortcut. Press another one"); }

QString singleLetterMessage() { return QStringLiteral("A single letter would just type. Use Ctrl, Alt or Super"); }

Pick pick(const ElementInfo& info, MouseAction action, const QString& appName, const std::optional<QString>& siteHost,
          bool askable) {
    if (action != MouseAction::click && action != MouseAction::focusText) return Pick::ignore();

    QStringList candidates;
    for (const auto* name : {&info.title, &info.detail, &info.help}) {
        if (present(*name)) candidates.append(**name);
    }
    if (candidates.isEmpty() && borrowedRoles().contains(info.role)) {
        for (const QString& label : info.parentLabels) {
            if (!label.isEmpty()) candidates.append(label);
        }
    }
    std::optional<QString> role;
    if (!vagueRoles().contains(info.role)) role = info.role;
    if (candidates.isEmpty() && info.role == staticText() && present(info.textValue)) {
        candidates.append(*info.textValue);
        role = staticText();
    }
    const std::optional<QString> stableId = Rule::isStableId(info.domId) ? info.domId : std::nullopt;

    if (candidates.isEmpty() && !stableId) {
        if (info.textIsLong) return Pick::tooLong();
        return askable ? Pick::askToDescribe() : Pick::unnamed();
    }
    // A pack is kept per application: without an id there is nowhere to save.
    if (!info.bundleId || Text::isBlank(*info.bundleId)) return Pick::unnamed();

    const QString source = candidates.isEmpty() ? *stableId : candidates.first();
    const QString label = cutAtComma(withoutWrittenShortcut(source));
    if (Text::graphemeCount(label) > maxLabelCharacters) return Pick::tooLong();

    TeachTarget target;
    target.bundleId = *info.bundleId;
    target.appName = appName;
    target.role = role;
    target.label = label;
    target.domId = stableId;
    target.text = hintText(label, info.help);
    target.siteHost = siteHost;
    target.pid = info.pid;
    target.isTextBox = TextFocus::isTextBox(info.role, info.subrole);
    return Pick::of(std::move(target));
}

QString pickReason(const Pick& pick, const QString& asked) {
    switch (pick.kind) {
    case Pick::Kind::askToDescribe:
        // Chromium and Electron publish their pages' elements once accessibility
        // was on when they started, or when started with this switch.
        return asked + QStringLiteral(" shows Tipwell nothing yet. Restart it now that accessibility is on, or start "
                                      "it with --force-renderer-accessibility");
    case Pick::Kind::unnamed:
        return QStringLiteral(
            "This app doesn't tell the desktop what that is, so Tipwell can't learn it. Try a named button, or Esc");
    case Pick::Kind::tooLong:
        return QStringLiteral("That text is too long to recognise. Click a button or a short label");
    case Pick::Kind::ignore:
        return QStringLiteral("Click the button you want a shortcut for. Esc cancels.");
    case Pick::Kind::target:
        break;
    }
    return {};
}

QString hintText(const QString& label, const std::optional<QString>& help) {
    // An empty tooltip would leave the hint without any text.
    if (!help || Text::isBlank(*help)) return label;
    const QString candidate = withoutWrittenShortcut(*help);
    if (Text::graphemeCount(candidate) <= maxHintCharacters &&
        Text::nfc(Text::lowercased(candidate)) != Text::nfc(Text::lowercased(label))) {
        return candidate;
    }
    return label;
}

QList<Shortcut> reserved(const QString& mode, const std::optional<Shortcut>& teach) {
    QList<Shortcut> out;
    if (const auto parsed = Shortcut::parse(mode)) out.append(*parsed);
    if (teach) out.append(*teach);
    return out;
}

KeyVerdict judge(const Shortcut& shortcut, const QList<Shortcut>& reserved, bool targetIsTextBox) {
    if (shortcut.key == QStringLiteral("Esc") && shortcut.modifiers.isEmpty()) return KeyVerdict::cancel();
    const Shortcut pressed = shortcut.normalized();
    for (const Shortcut& own : reserved) {
        if (own.normalized() == pressed) return KeyVerdict::refuse(ownShortcutMessage());
    }
    if (targetIsTextBox && !pressed.modifiers.hasCommandLike()) return KeyVerdict::refuse(singleLetterMessage());
    return KeyVerdict::accept();
}

std::optional<QString> siteHost(bool browser, const std::optional<QUrl>& url) {
    if (!browser || !url) return std::nullopt;
    const QString host = url->host();
    if (host.isEmpty()) return std::nullopt;
    return Text::lowercased(host);
}

namespace {

// One read of a menu bar. Every request waits at most the per-request
// timeout and never past the overall deadline.
class MenuWalk {
public:
    MenuWalk(Accessibility& ax, Clock& clock, const AX::MenuWalkLimits& limits)
        : ax_(ax), clock_(clock), limits_(limits), start_(clock.uptime()), budget_(limits.budget) {}

    // Sets the element's timeout for the next `requests` requests to a
    // share of what is left; false once nothing is.
    bool ready(const AXElement& element, int requests = 1) {
        const double left = limits_.deadline - (clock_.uptime() - start_);
        if (stopped_ || !(left > 0)) return stop();
        ax_.setMessagingTimeout(element, std::min(limits_.requestTimeout, left / requests));
        return true;
    }

    void walk(const AXElement& element, int depth) {
        if (depth > limits_.maxDepth || !ready(element)) return;
        AXValue value;
        const AXError error = ax_.copyAttributeValue(element, AXAttribute::children(), value);
        if (error == AXError::cannotComplete) return void(stop());
        const AXValue::List* list = error == AXError::success ? value.list() : nullptr;
        if (!list) return;
        qsizetype taken = 0;
        for (const AXValue& item : *list) {
            if (taken++ >= AX::maxChildren) return;
            const AXElement* child = item.element();
            if (!child || child->isNull()) continue;
            if (--budget_ <= 0) return void(stop());
            if (!record(*child)) return;
            walk(*child, depth + 1);
            if (stopped_) return;
        }
    }

    QList<MenuItem> items;

private:
    // Keeps the child when it is a titled menu item with a shortcut; false
    // when the read has to end.
    bool record(const AXElement& child) {
        if (!ready(child)) return false;
        AXValue role;
        AXError error = ax_.copyAttributeValue(child, AXAttribute::role(), role);
        if (error == AXError::cannotComplete) return stop();
        if (error != AXError::success || !role.string() || *role.string() != AXRole::menuItem()) return true;
        if (!ready(child)) return false;
        AXValue title;
        error = ax_.copyAttributeValue(child, AXAttribute::title(), title);
        if (error == AXError::cannotComplete) return stop();
        if (error != AXError::success || !title.string() || title.string()->isEmpty()) return true;
        // A shortcut takes up to four reads.
        if (!ready(child, 4)) return false;
        bool notCompleted = false;
        const std::optional<Shortcut> shortcut = AX::menuItemShortcut(child, &notCompleted);
        if (notCompleted) return stop();
        if (!shortcut) return true;
        const QString shown = title.string()->left(AX::maxStringLength);
        const QString key = menuTitleKey(shown);
        if (!seen_.contains(key)) {
            seen_.insert(key);
            items.append({shown, *shortcut});
        }
        return true;
    }

    bool stop() {
        stopped_ = true;
        return false;
    }

    Accessibility& ax_;
    Clock& clock_;
    const AX::MenuWalkLimits& limits_;
    const double start_;
    int budget_;
    bool stopped_ = false;
    QSet<QString> seen_;
};

}  // namespace

QList<MenuItem> menuItems(qint32 pid, const AX::MenuWalkLimits& limits) {
    if (pid <= 0) return {};
    const Platform& platform = Platform::current();
    Accessibility& ax = *platform.accessibility;
    MenuWalk walk(ax, *platform.clock, limits);
    const AXElement app = ax.application(pid);
    if (app.isNull() || !walk.ready(app)) return {};
    AXValue bar;
    if (ax.copyAttributeValue(app, AXAttribute::menuBar(), bar) != AXError::success) return {};
    const AXElement* barElement = bar.element();
    if (!barElement || barElement->isNull()) return {};
    walk.walk(*barElement, 0);
    return std::move(walk.items);
}

std::optional<QString> menuClash(const QList<MenuItem>& items, const Shortcut& shortcut, const QString& label) {
    const Shortcut taught = shortcut.normalized();
    const QString labelKey = menuTitleKey(label);
    struct Clash {
        QString key;
        QString title;
    };
    QList<Clash> clashes;
    for (const MenuItem& item : items) {
        if (item.shortcut.normalized() != taught) continue;
        const QString key = menuTitleKey(item.title);
        if (key != labelKey) clashes.append({key, item.title});
    }
    if (clashes.isEmpty()) return std::nullopt;
    std::stable_sort(clashes.begin(), clashes.end(),
                     [](const Clash& a, const Clash& b) { return Text::codePointLess(a.key, b.key); });
    return clashes.first().title;
}

std::optional<QString> menuClash(const QMap<QString, Shortcut>& menus, const Shortcut& shortcut, const QString& label) {
    QList<MenuItem> items;
    for (auto it = menus.cbegin(); it != menus.cend(); ++it) items.append({it.key(), it.value()});
    return menuClash(items, shortcut, label);
}

QString confirmText(const TeachTarget& target, const Shortcut& shortcut, const std::optional<QString>& menuClash) {
    const QString keys = KeyDisplay::inlineText(shortcut);
    QString text = QStringLiteral("Click “") + target.label + QStringLiteral("” in ") + target.appName +
                   QStringLiteral(" → ") + keys;
    if (menuClash) {
        text += QStringLiteral("\n\nHeads up: ") + keys + QStringLiteral(" is “") + *menuClash +
                QStringLiteral("” in ") + target.appName + QStringLiteral("'s menus.");
    }
    return text;
}

Toggle toggle(bool teaching, bool confirming) {
    if (confirming) return Toggle::none;
    return teaching ? Toggle::cancel : Toggle::start;
}

Rule taughtRule(const TeachTarget& target, const Shortcut& shortcut) {
    Rule rule;
    rule.role = target.role;
    if (target.domId)
        rule.domId = target.domId;
    else
        rule.label = target.label;
    rule.keys = shortcut.spaced();
    rule.text = target.text;
    return rule;
}

QString savedNotice(const TeachTarget& target, const Shortcut& shortcut) {
    return QStringLiteral("Saved ") + KeyDisplay::inlineText(shortcut) + QStringLiteral(" for “") + target.label +
           QStringLiteral("” in ") + target.siteHost.value_or(target.appName);
}

void forgetEdits(PackOverride& entry, const QString& ruleId) {
    entry.keys.remove(ruleId);
    entry.off.remove(ruleId);
    entry.deleted.remove(ruleId);
}

}  // namespace tipwell::Teach
