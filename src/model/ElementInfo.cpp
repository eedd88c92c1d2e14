#include "model/ElementInfo.h"

#include "model/AXNames.h"
#include "model/ShortcutText.h"
#include "model/Text.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>

namespace tipwell {

namespace MouseActions {

namespace {
struct NamedAction {
    MouseAction action;
    const char16_t* name;
};
constexpr std::array<NamedAction, 7> kActions = {{
    {MouseAction::click, u"click"},
    {MouseAction::doubleClick, u"doubleClick"},
    {MouseAction::rightClick, u"rightClick"},
    {MouseAction::drag, u"drag"},
    {MouseAction::focusWindow, u"focusWindow"},
    {MouseAction::focusMonitor, u"focusMonitor"},
    {MouseAction::focusText, u"focusText"},
}};
}  // namespace

QString name(MouseAction action) {
    for (const NamedAction& entry : kActions) {
        if (entry.action == action) return QString::fromUtf16(entry.name);
    }
    return QStringLiteral("click");
}

std::optional<MouseAction> fromName(const QString& name) {
    for (const NamedAction& entry : kActions) {
        if (QStringView(entry.name) == name) return entry.action;
    }
    return std::nullopt;
}

}  // namespace MouseActions

namespace {

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// A value as a JSON string literal, quotes included. Slashes stay as they are.
QString jsonString(const QString& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // ["..."] -> "..."
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A comment line must stay one line, whatever the element's texts hold.
QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u' ';
            break;
        case u'\n': case u'\v': case u'\f': case 0x85: case 0x2028: case 0x2029:
            out += u' ';
            break;
        default:
            out += QChar(c);
        }
    }
    return out;
}

QString item(const QString& key, const QString& value) {
    return u'"' + key + QStringLiteral("\": ") + jsonString(value);
}

}  // namespace

QStringList ElementInfo::labels() const {
    QStringList out;
    if (present(title)) out.append(*title);
    if (present(detail)) out.append(*detail);
    if (present(help)) out.append(*help);
    if (out.isEmpty()) return parentLabels;
    return out;
}

QString ElementInfo::summary() const {
    QStringList parts;
    if (!role.isEmpty()) parts.append(role);
    if (present(subrole)) parts.append(*subrole);
    if (present(title)) parts.append(*title);
    if (present(appName)) parts.append(*appName);
    return parts.join(QStringLiteral(" · "));
}

QString ElementInfo::described() const {
    // By subrole first: a toggle button is a check box by role.
    static const QHash<QString, QString> bySubrole = {
        {AXRole::toggle(), QStringLiteral("Toggle button")},           {AXRole::tabButton(), QStringLiteral("Tab")},
        {AXRole::secureTextField(), QStringLiteral("Password field")}, {AXRole::dialog(), QStringLiteral("Dialog")},
        {AXRole::outlineRow(), QStringLiteral("Tree item")},
    };
    static const QHash<QString, QString> byRole = {
        {AXRole::button(), QStringLiteral("Button")},
        {AXRole::menuButton(), QStringLiteral("Menu button")},
        {AXRole::popUpButton(), QStringLiteral("Drop-down list")},
        {AXRole::comboBox(), QStringLiteral("Combo box")},
        {AXRole::checkBox(), QStringLiteral("Check box")},
        {AXRole::radioButton(), QStringLiteral("Radio button")},
        {AXRole::menuBar(), QStringLiteral("Menu bar")},
        {AXRole::menuBarItem(), QStringLiteral("Menu")},
        {AXRole::menu(), QStringLiteral("Menu")},
        {AXRole::menuItem(), QStringLiteral("Menu item")},
        {AXRole::textField(), QStringLiteral("Text field")},
        {AXRole::textArea(), QStringLiteral("Text area")},
        {AXRole::dateField(), QStringLiteral("Date field")},
        {AXRole::incrementor(), QStringLiteral("Spin button")},
        {AXRole::slider(), QStringLiteral("Slider")},
        {AXRole::scrollBar(), QStringLiteral("Scroll bar")},
        {AXRole::scrollArea(), QStringLiteral("Scrolled area")},
        {AXRole::progressIndicator(), QStringLiteral("Progress bar")},
        {AXRole::levelIndicator(), QStringLiteral("Level bar")},
        {AXRole::staticText(), QStringLiteral("Text")},
        {AXRole::heading(), QStringLiteral("Heading")},
        {AXRole::link(), QStringLiteral("Link")},
        {AXRole::image(), QStringLiteral("Image")},
        {AXRole::list(), QStringLiteral("List")},
        {AXRole::row(), QStringLiteral("List item")},
        {AXRole::table(), QStringLiteral("Table")},
        {AXRole::cell(), QStringLiteral("Table cell")},
        {AXRole::outline(), QStringLiteral("Tree")},
        {AXRole::tabGroup(), QStringLiteral("Tab bar")},
        {AXRole::toolbar(), QStringLiteral("Toolbar")},
        {AXRole::splitGroup(), QStringLiteral("Split pane")},
        {AXRole::ruler(), QStringLiteral("Ruler")},
        {AXRole::helpTag(), QStringLiteral("Tooltip")},
        {AXRole::webArea(), QStringLiteral("Web page")},
        {AXRole::group(), QStringLiteral("Area")},
        {AXRole::window(), QStringLiteral("Window")},
        {AXRole::application(), QStringLiteral("Application")},
    };
    QString what = present(subrole) ? bySubrole.value(*subrole) : QString();
    if (what.isEmpty()) what = byRole.value(role, QStringLiteral("Element"));
    QStringList parts{what};
    if (present(title)) parts.append(*title);
    if (present(appName)) parts.append(*appName);
    return parts.join(QStringLiteral(" · "));
}

QString ElementInfo::ruleSnippet() const {
    QString out = QStringLiteral("// ") + (present(bundleId) ? oneLine(*bundleId) : QStringLiteral("unknown app"));
    if (present(help)) out += QStringLiteral("\n// tooltip: ") + oneLine(*help);
    if (present(detail)) out += QStringLiteral("\n// description: ") + oneLine(*detail);

    QStringList items;
    items.append(item(QStringLiteral("role"), role));
    if (present(subrole)) items.append(item(QStringLiteral("subrole"), *subrole));
    if (present(title)) {
        items.append(item(QStringLiteral("title"), *title));
    } else {
        const QStringList all = labels();
        if (!all.isEmpty()) {
            QString label = all.first();
            if (const auto match = ShortcutText::find(label); match && !match->label.isEmpty()) {
                label = match->label;
            }
            items.append(item(QStringLiteral("label"), label));
        }
    }
    if (!ancestorRoles.isEmpty()) items.append(item(QStringLiteral("inside"), ancestorRoles.first()));
    items.append(item(QStringLiteral("keys"), QString()));
    items.append(item(QStringLiteral("text"), QString()));

    out += QStringLiteral("\n{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
    return out;
}

bool Hint::isPlainKey() const {
    for (QChar c : keys) {
        if (c == u'⌘' || c == u'⌥' || c == u'⌃') return false;
    }
    return true;
}

namespace TextFocus {

const QSet<QString>& roles() {
    static const QSet<QString> set = {
        AXRole::textField(),
        AXRole::textArea(),
        AXRole::comboBox(),
        AXRole::searchField(),
    };
    return set;
}

bool isTextBox(const QString& role, const std::optional<QString>& subrole) {
    if (subrole == AXRole::secureTextField()) return false;
    return roles().contains(role) || subrole == AXRole::searchField();
}

bool isSearch(const QString& role, const std::optional<QString>& subrole, const QStringList& labels) {
    static const QString searchField = AXRole::searchField();
    static const QString search = QStringLiteral("search");
    if (role == searchField || subrole == searchField) return true;
    for (const QString& label : labels) {
        if (Text::containsIgnoringCase(label, search)) return true;
    }
    return false;
}

}  // namespace TextFocus

}  // namespace tipwell
