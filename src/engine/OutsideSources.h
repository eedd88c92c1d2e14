#pragma once
// Everything the engine asks outside its own state: the application's
// menus, a web page's address, the running applications and other tools'
// key bindings. A default-made set answers nothing to every question, so an
// engine without sources yields only what its packs and the clicked element
// give. Each source is one function: a reader plugs in by assigning it.

#include "engine/MenuReader.h"
#include "model/AXElement.h"
#include "model/Shortcut.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tipwell {

struct Platform;

struct OutsideSources {
    // The menu bar of a process.
    std::function<MenuRead(qint32 pid)> menus = [](qint32) { return MenuRead{}; };
    // Goes on with a read of the menu bar that has something left.
    std::function<void(MenuRead& read)> moreMenus = [](MenuRead&) {};
    // Whether menus that a read found empty hold items now, or items it
    // found off are on.
    std::function<bool(const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems)>
        menusChanged = [](const std::vector<AXElement>&, const std::vector<AXElement>&) { return false; };
    // The shortcuts of menu items that are on now (AX::shortcutsOfItemsOn).
    std::function<std::vector<std::optional<std::optional<Shortcut>>>(const std::vector<AXElement>& items)>
        menuItemsOn = [](const std::vector<AXElement>& items) {
            return std::vector<std::optional<std::optional<Shortcut>>>(items.size());
        };
    // The address of the page a web area shows.
    std::function<std::optional<QUrl>(const AXElement& webArea)> pageUrl = [](const AXElement&) {
        return std::optional<QUrl>();
    };
    // The running applications (read at most every few seconds, and for the
    // process of a rule's menu application).
    std::function<QList<RunningApplication>()> runningApplications = [] { return QList<RunningApplication>(); };
    // Neru's left-click hints hot key.
    std::function<std::optional<Shortcut>()> neruClickHotkey = [] { return std::optional<Shortcut>(); };
    // Alfred's main hot key and Spotlight's search hot key, as keys texts.
    std::function<std::optional<QString>()> alfredHotkey = [] { return std::optional<QString>(); };
    std::function<std::optional<QString>()> spotlightHotkey = [] { return std::optional<QString>(); };
    // The keys text of an editor command: `defaultKeys` when the default is
    // in force, the user's binding, or nothing.
    std::function<std::optional<QString>(const QString& folder, const QString& command, const QString& defaultKeys)>
        vscodeKeys = [](const QString&, const QString&, const QString&) { return std::optional<QString>(); };
    // AeroSpace: bundle id → workspace name, and the keys text of a verb.
    std::function<QHash<QString, QString>()> aerospaceWorkspaces = [] { return QHash<QString, QString>(); };
    std::function<std::optional<QString>(const QString& verb, const std::optional<QString>& workspace)>
        aerospaceKeys = [](const QString&, const std::optional<QString>&) { return std::optional<QString>(); };

    // The real sources over a platform: the accessibility menu walk and page
    // address, the workspace's applications, and the readers of Neru,
    // Alfred, Spotlight, VS Code and AeroSpace under the platform's home
    // folder and on its clock. The readers' caches belong to the returned
    // set (and so to the engine that holds it).
    static OutsideSources live(const Platform& platform);
};

}  // namespace tipwell
