#pragma once
// Reads another process's widgets over the accessibility bus (AT-SPI over
// D-Bus), as a screen reader would: names, descriptions, states and places on
// the screen. The acceptance run uses it to find where to click in the
// program's own windows, so that it clicks like a user, wherever the layout
// puts things. Needs a QCoreApplication; blocking calls with a deadline each.

#include <QDBusConnection>
#include <QRect>
#include <QStringList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tipwell::testing {

struct AccessibleNode {
    QString name;
    QString description;
    QString role;  // AT-SPI's role name: "push button", "check box", "label", …
    QRect extents;  // on the screen
    bool checked = false;
    bool focused = false;  // holds the keyboard focus
    bool showing = false;  // showing and visible
    bool sensitive = false;
    bool isDefault = false;  // a dialog's default button
    // Roles and names of the widgets it sits in, top-level window first (the
    // application itself left out).
    QStringList ancestorRoles;
    QStringList ancestorNames;
    QString parentPath;
    // The key binding the widget publishes (Action.GetKeyBinding of its first
    // action): GTK's "mnemonic;path;accelerator" or Qt's "Ctrl+S". Read only
    // by `everything`, for menu items.
    QString keyBinding;
    // Where it lives on the bus.
    QString service;
    QString path;
};

class AccessibleTree {
public:
    // Connects to the accessibility bus of the session bus in
    // $DBUS_SESSION_BUS_ADDRESS; nothing, with the reason, when it cannot.
    static std::unique_ptr<AccessibleTree> connect(QString* whyNot);
    ~AccessibleTree();

    // The widgets of the process's application that are on the screen,
    // depth first; empty when the process has not registered.
    std::vector<AccessibleNode> shown(qint64 pid) const;

    // Every widget of the process's application, hidden ones too (the items
    // of menus that are not open), depth first; at most `limit` widgets.
    std::vector<AccessibleNode> everything(qint64 pid, std::size_t limit = 5000) const;
    // The node's states and place on the screen as they are now; nothing
    // when it is gone.
    std::optional<AccessibleNode> reread(const AccessibleNode& node) const;

    // Waits until a shown widget of the process passes `match`.
    std::optional<AccessibleNode> waitFor(qint64 pid, const std::function<bool(const AccessibleNode&)>& match,
                                          std::chrono::milliseconds deadline) const;
    // The text a text widget holds ("" for any other).
    QString text(const AccessibleNode& node) const;

    // The same for a widget with exactly this name (and role, when given).
    std::optional<AccessibleNode> waitForNamed(qint64 pid, const QString& name, std::chrono::milliseconds deadline,
                                               const QString& role = {}) const;

private:
    explicit AccessibleTree(QDBusConnection connection) : bus_(std::move(connection)) {}
    std::optional<QString> applicationOf(qint64 pid) const;

    QDBusConnection bus_;
};

// "name (role) at x,y wxh" per line, for failure messages.
QString describe(const std::vector<AccessibleNode>& nodes);

}  // namespace tipwell::testing
