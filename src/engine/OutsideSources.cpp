#include "engine/OutsideSources.h"

#include "engine/AX.h"
#include "engine/AeroSpace.h"
#include "engine/Alfred.h"
#include "engine/Neru.h"
#include "engine/Spotlight.h"
#include "engine/VSCode.h"
#include "platform/Platform.h"

#include <memory>

namespace tipwell {

OutsideSources OutsideSources::live(const Platform& platform) {
    Clock& clock = *platform.clock;
    const QString home = platform.homeFolder;
    std::optional<QString> xdg;
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) xdg = qEnvironmentVariable("XDG_CONFIG_HOME");

    auto neru = std::make_shared<Neru::Reader>(home, xdg, clock);
    auto alfred = std::make_shared<Alfred::Reader>(home, clock);
    auto spotlight = std::make_shared<Spotlight::Reader>(home, clock);
    auto vscode = std::make_shared<VSCode::Reader>(home, clock);
    auto aerospace = std::make_shared<AeroSpace::Reader>(*platform.processes, clock);
    Workspace* workspace = platform.workspace;

    OutsideSources sources;
    sources.menus = [](qint32 pid) { return AX::menuShortcuts(pid); };
    // Later parts are short: the engine queue waits for each, and a click's
    // evaluation may be queued behind it.
    sources.moreMenus = [](MenuRead& read) {
        AX::MenuWalkLimits limits;
        limits.deadline = 0.25;
        AX::goOnReading(read, limits);
    };
    sources.menusChanged = [](const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems) {
        return AX::menusChanged(emptyMenus, offItems);
    };
    sources.menuItemsOn = [](const std::vector<AXElement>& items) { return AX::shortcutsOfItemsOn(items); };
    sources.pageUrl = [](const AXElement& webArea) { return AX::url(webArea); };
    sources.runningApplications = [workspace] { return workspace->runningApplications(); };
    sources.neruClickHotkey = [neru] { return neru->clickHotkey(); };
    sources.alfredHotkey = [alfred] { return alfred->hotkey(); };
    sources.spotlightHotkey = [spotlight] { return spotlight->hotkey(); };
    sources.vscodeKeys = [vscode](const QString& folder, const QString& command, const QString& defaultKeys) {
        return vscode->keys(folder, command, defaultKeys);
    };
    sources.aerospaceWorkspaces = [aerospace] { return aerospace->workspaces(); };
    sources.aerospaceKeys = [aerospace](const QString& verb, const std::optional<QString>& workspace) {
        return aerospace->keys(verb, workspace);
    };
    return sources;
}

}  // namespace tipwell
