#pragma once
// What a click carries through the system: the element read from the
// accessibility tree, the gesture, and the hint produced for it.

#include "model/AXElement.h"
#include "model/AXNames.h"
#include "model/DerivedCache.h"
#include "model/Shortcut.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tipwell {

enum class MouseAction { click, doubleClick, rightClick, drag, focusWindow, focusMonitor, focusText };

namespace MouseActions {
// The stored name ("click", "doubleClick", ...).
QString name(MouseAction action);
// Exactly one of the seven names, case-sensitively.
std::optional<MouseAction> fromName(const QString& name);
}  // namespace MouseActions

// The element's label forms for rule matching; built by Rule::matches.
struct ElementMatchForms;

// Every member has an initializer so that designated initialisation may name
// only the fields it needs (and the compiler does not warn about the rest).
struct ElementInfo {
    QString role = AXRole::unknown();
    std::optional<QString> subrole{};
    std::optional<QString> title{};
    std::optional<QString> detail{};
    std::optional<QString> help{};
    QStringList parentLabels{};
    std::optional<QString> textValue{};
    bool textIsLong = false;
    std::optional<QString> domId{};
    std::optional<QString> bundleId{};
    std::optional<QString> appName{};
    qint32 pid = 0;
    QStringList ancestorRoles{};
    QStringList ancestorSubroles{};
    double clickTime = 0;
    QStringList nearbyButtons{};
    QStringList ancestorIds{};
    QStringList domClasses{};
    std::optional<Shortcut> shortcut{};
    bool isDefaultButton = false;
    bool isCancelButton = false;
    std::optional<QString> targetBundleId{};
    std::optional<AXElement> webArea{};

    // Filled by Rule::matches so that the labels are normalised once per
    // element, not once per rule. Never set by hand.
    DerivedCache<ElementMatchForms> matchCache{};

    // title, detail and help that are present (non-empty), else parentLabels.
    QStringList labels() const;
    // role, subrole, title and appName that are present, joined by " · ".
    QString summary() const;
    // What the element is, in the words a Linux desktop uses ("Toggle
    // button", "Menu"), its title and its application, joined by " · ": the
    // inspector's bubble, for people who do not know the role names.
    QString described() const;
    // A starting point for a rule, as the inspector shows it.
    QString ruleSnippet() const;
};

struct Hint {
    QUuid id = QUuid::createUuid();
    QString keys{};
    QString text{};
    std::optional<QString> appName{};
    std::optional<Shortcut> shortcut{};
    QString key{};
    std::optional<int> minRepeats{};
    int withinDays = 1;

    // No ⌘, ⌥ or ⌃ in keys (⇧ does not count).
    bool isPlainKey() const;

    friend bool operator==(const Hint& a, const Hint& b) {
        return a.id == b.id && a.keys == b.keys && a.text == b.text && a.appName == b.appName &&
               a.shortcut == b.shortcut && a.key == b.key && a.minRepeats == b.minRepeats &&
               a.withinDays == b.withinDays;
    }
};

namespace TextFocus {
// "AXTextField", "AXTextArea", "AXComboBox", "AXSearchField".
const QSet<QString>& roles();
bool isTextBox(const QString& role, const std::optional<QString>& subrole);
bool isSearch(const QString& role, const std::optional<QString>& subrole, const QStringList& labels);
}  // namespace TextFocus

}  // namespace tipwell
