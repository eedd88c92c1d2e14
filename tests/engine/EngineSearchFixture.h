#pragma once
// The engine's hint search over counting outside sources, on virtual time.

#include "EngineFixture.h"
#include "engine/HintSearch.h"
#include "engine/Neru.h"
#include "engine/RunningApps.h"
#include "platform/fake/VirtualTime.h"

#include <QHash>
#include <QUrl>

namespace tipwell::testing {

inline const QString kEditor = QStringLiteral("com.example.Editor");
inline const QString kFirefox = QStringLiteral("firefox-esr");

class SearchTest : public ::testing::Test {
protected:
    SearchTest() { search.setSources(sources()); }

    // Sources that answer from the fields below and count the questions.
    OutsideSources sources() {
        OutsideSources s;
        s.menus = [this](qint32 pid) {
            ++menuReads;
            return menus.value(pid);
        };
        s.pageUrl = [this](const AXElement&) {
            ++urlReads;
            return url;
        };
        s.runningApplications = [this] { return apps; };
        s.neruClickHotkey = [this] {
            ++neruReads;
            return neru;
        };
        s.alfredHotkey = [this] {
            ++alfredReads;
            return alfred;
        };
        s.spotlightHotkey = [this] { return spotlight; };
        s.vscodeKeys = [this](const QString& folder, const QString& command, const QString& defaultKeys) {
            vscodeAsked = {folder, command, defaultKeys};
            return vscode;
        };
        s.aerospaceWorkspaces = [this] {
            ++workspaceLists;
            return workspaces;
        };
        s.aerospaceKeys = [this](const QString& verb, const std::optional<QString>& workspace) {
            ++aerospaceKeyReads;
            aerospaceAsked = {verb, workspace.value_or(QStringLiteral("(none)"))};
            auto it = aerospaceKeys.constFind(verb);
            return it == aerospaceKeys.constEnd() ? std::nullopt : std::optional(*it);
        };
        return s;
    }

    void run(qint32 pid, const QString& bundleId) {
        RunningApplication a;
        a.pid = pid;
        a.bundleId = bundleId;
        apps.append(a);
    }

    void configure(const QList<Pack>& packs) { search.configure(settings, packs); }

    // A menu dictionary for a process.
    void menu(qint32 pid, const QList<QPair<QString, std::optional<QString>>>& items, bool complete = true) {
        MenuRead read;
        read.complete = complete;
        for (const auto& [title, keys] : items)
            read.shortcuts.insert(menuTitleKey(title), keys ? std::optional(shortcut(*keys)) : std::nullopt);
        menus.insert(pid, read);
    }

    fake::VirtualTime time;
    fake::FakeClock clock{time};
    QList<RunningApplication> apps;
    RunningApps running{clock, [this] { return apps; }};
    HintSearch search{clock, running};
    Settings settings;

    QHash<qint32, MenuRead> menus;
    int menuReads = 0;
    std::optional<QUrl> url;
    int urlReads = 0;
    std::optional<Shortcut> neru;
    int neruReads = 0;
    std::optional<QString> alfred;
    int alfredReads = 0;
    std::optional<QString> spotlight;
    std::optional<QString> vscode;
    QStringList vscodeAsked;
    QHash<QString, QString> workspaces;
    int workspaceLists = 0;
    QHash<QString, QString> aerospaceKeys;
    int aerospaceKeyReads = 0;
    QStringList aerospaceAsked;
};

// An element of the editor (pid 42) with a role and a title.
inline ElementInfo element(const QString& role, std::optional<QString> title) {
    ElementInfo info;
    info.role = role;
    info.title = std::move(title);
    info.bundleId = kEditor;
    info.appName = QStringLiteral("Editor");
    info.pid = 42;
    return info;
}

inline std::optional<QString> keyOf(const std::optional<Hint>& hint) {
    return hint ? std::optional(hint->key) : std::nullopt;
}

}  // namespace tipwell::testing
