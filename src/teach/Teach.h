#pragma once
// Every decision of teaching that needs nothing but its arguments: what a
// click designates and how it is named, which key presses are refused, which
// menu item already uses the keys, the texts the user reads, the rule that is
// saved and what the teach hot key does. Only menuItems asks another
// application.

#include "engine/MenuReader.h"
#include "model/ElementInfo.h"
#include "model/Rule.h"
#include "model/Shortcut.h"
#include "store/PackOverrides.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace tipwell {

// What is being taught.
struct TeachTarget {
    QString bundleId;
    QString appName;                  // as the caller chose it
    std::optional<QString> role;      // absent for a vague role
    QString label;                    // at most 60 characters
    std::optional<QString> domId;     // only a stable one
    QString text;                     // the hint text of the taught rule
    std::optional<QString> siteHost;  // lower-cased, only in a browser
    qint32 pid = 0;
    bool isTextBox = false;

    friend bool operator==(const TeachTarget&, const TeachTarget&) = default;
};

// The coordinator's teach state: waiting for the keys of a target, not
// teaching, or waiting for the click.
struct TeachStep {
    enum class Kind { keys, idle, click };
    Kind kind = Kind::idle;
    std::optional<TeachTarget> target;  // only for keys

    static TeachStep keys(TeachTarget target) { return {Kind::keys, std::move(target)}; }
    static TeachStep idle() { return {Kind::idle, std::nullopt}; }
    static TeachStep click() { return {Kind::click, std::nullopt}; }

    friend bool operator==(const TeachStep&, const TeachStep&) = default;
};

namespace Teach {

// The outcome of a teach click.
struct Pick {
    enum class Kind { target, askToDescribe, unnamed, tooLong, ignore };
    Kind kind = Kind::ignore;
    std::optional<TeachTarget> target;  // only for target

    static Pick of(TeachTarget target) { return {Kind::target, std::move(target)}; }
    static Pick askToDescribe() { return {Kind::askToDescribe, std::nullopt}; }
    static Pick unnamed() { return {Kind::unnamed, std::nullopt}; }
    static Pick tooLong() { return {Kind::tooLong, std::nullopt}; }
    static Pick ignore() { return {Kind::ignore, std::nullopt}; }

    friend bool operator==(const Pick&, const Pick&) = default;
};

// The verdict on a key pressed while the keys are awaited. judge never gives
// ignore; a caller that gets it does nothing.
struct KeyVerdict {
    enum class Kind { refuse, cancel, ignore, accept };
    Kind kind = Kind::ignore;
    QString message;  // only for refuse

    static KeyVerdict refuse(QString message) { return {Kind::refuse, std::move(message)}; }
    static KeyVerdict cancel() { return {Kind::cancel, {}}; }
    static KeyVerdict ignore() { return {Kind::ignore, {}}; }
    static KeyVerdict accept() { return {Kind::accept, {}}; }

    friend bool operator==(const KeyVerdict&, const KeyVerdict&) = default;
};

// What a press of the teach hot key does.
enum class Toggle { start, cancel, none };

// One item of an application's menus that has a shortcut.
struct MenuItem {
    QString title;  // exactly as the application shows it
    Shortcut shortcut;

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// Roles that say nothing about the element; never stored in a target.
const QSet<QString>& vagueRoles();

// The messages of a refused key.
QString ownShortcutMessage();
QString singleLetterMessage();

// What a teach click designates. Only a click and a focus into a text box
// are taught.
Pick pick(const ElementInfo& info, MouseAction action, const QString& appName, const std::optional<QString>& siteHost,
          bool askable);

// The bubble text for a pick that is not a target (empty for a target);
// `asked` is the application's display name.
QString pickReason(const Pick& pick, const QString& asked);

// The hint text of a taught element: a short tooltip that says more than the
// name, else the name.
QString hintText(const QString& label, const std::optional<QString>& help);

// The program's own hot keys that teaching refuses: the mode key's text when
// it parses, then the teach key.
QList<Shortcut> reserved(const QString& mode, const std::optional<Shortcut>& teach);

// Esc alone cancels; a reserved key or, for a text box, a key without ⌃, ⌥
// or ⌘ is refused; everything else is accepted.
KeyVerdict judge(const Shortcut& shortcut, const QList<Shortcut>& reserved, bool targetIsTextBox);

// The lower-cased host of the page, only in a browser and for an address
// with a host.
std::optional<QString> siteHost(bool browser, const std::optional<QUrl>& url);

// The menu items with shortcuts of a running application, titles as it shows
// them; of several items with the same normalised title only the first. The
// read is bounded by the limits' depth, budget and overall deadline and ends
// at the first request the application does not answer: what was read by
// then is the answer, since it only feeds the clash warning.
QList<MenuItem> menuItems(qint32 pid, const AX::MenuWalkLimits& limits = {});

// The title of another menu command that already uses the shortcut; the
// item that is the taught command itself is no clash. Of several, the one
// whose normalised title sorts first, as the menu spells it.
std::optional<QString> menuClash(const QList<MenuItem>& items, const Shortcut& shortcut, const QString& label);
std::optional<QString> menuClash(const QMap<QString, Shortcut>& menus, const Shortcut& shortcut, const QString& label);

// The informative text of the "Save this shortcut?" dialog, keys named as on
// Linux ("Ctrl+Shift+K").
QString confirmText(const TeachTarget& target, const Shortcut& shortcut, const std::optional<QString>& menuClash);

// The teach hot key's outcome: nothing while the confirm dialog is up,
// cancel while teaching, start otherwise.
Toggle toggle(bool teaching, bool confirming);

// The rule saved for a target: by its stable page id when it has one (then
// without the label, so a changing name does not matter), else by its label.
Rule taughtRule(const TeachTarget& target, const Shortcut& shortcut);

// The notice after a successful save: the site stands in for the
// application on a web page. Keys named as on Linux.
QString savedNotice(const TeachTarget& target, const Shortcut& shortcut);

// Forgets every edit of the rule with this id in a pack's overrides: a newly
// taught rule is not switched off, rebound or hidden by an earlier edit of an
// identical rule.
void forgetEdits(PackOverride& entry, const QString& ruleId);

}  // namespace Teach
}  // namespace tipwell
