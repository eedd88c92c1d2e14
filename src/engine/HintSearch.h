#pragma once
// The engine's search for a hint: the installed settings and packs, the
// fixed order in which packs, menus, dialog buttons, tooltips, focus rules
// and Neru are asked, rule resolution with variables and live keys, and the
// hint keys. Everything here lives on the engine queue ("Tipwell.engine"),
// so nothing here locks, except the shared RunningApps.

#include "engine/MenuReader.h"
#include "engine/OutsideSources.h"
#include "model/ElementInfo.h"
#include "model/Pack.h"
#include "model/Rule.h"
#include "model/RuleIndex.h"
#include "model/Settings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

namespace tipwell {

class Clock;
class RunningApps;

class HintSearch {
public:
    // The values a rule's keys and text may name in braces ({title}, ...).
    struct Variables {
        QString title;
        QString app;
        QString bundle;
        std::optional<QString> hotkey;
        std::optional<QString> workspace;
    };

    // Role sets (built once).
    static const QSet<QString>& buttonRoles();
    static const QSet<QString>& clickableRoles();
    static const QSet<QString>& contentRoles();

    static inline const QString aerospaceId = QStringLiteral("bobko.aerospace");

    HintSearch(Clock& clock, RunningApps& running, OutsideSources sources = {});
    // The menu reader holds `this`: a copy would read through the original.
    HintSearch(const HintSearch&) = delete;
    HintSearch& operator=(const HintSearch&) = delete;
    ~HintSearch();
    // Waits for the indexes of the packs last configured, and for every
    // earlier build to have stopped (tests).
    void waitForIndexes();
    // Run by the index builder before it starts (tests hold it there).
    std::function<void()> beforeIndexing;

    // Replaces the outside sources; cached menus are dropped.
    void setSources(OutsideSources sources);
    const OutsideSources& sources() const { return sources_; }

    // Installs settings and packs: packs sorted by priority (stable), split
    // into global, site and per-application lists; the menu cache emptied.
    // A pack whose index is in `indexes` is indexed at once.
    void configure(const Settings& settings, const QList<Pack>& packs, const RuleIndex::Built& indexes = {});
    const Settings& settings() const { return settings_; }
    const QList<Pack>& globalPacks() const { return globalPacks_; }
    const QList<Pack>& sitePacks() const { return sitePacks_; }
    const QHash<QString, QList<Pack>>& appPacks() const { return appPacks_; }

    // The hint for a click (or another gesture), `focus` being the focus
    // change of the press (focusWindow or focusMonitor), if any.
    std::optional<Hint> evaluate(const ElementInfo& info, MouseAction action, std::optional<MouseAction> focus);
    // The hint for a click that put the keyboard focus into a text field.
    std::optional<Hint> evaluateText(const ElementInfo& info);

    // The first rule of the packs (in order) that applies, as a hint; `web`
    // is true for site packs, whose rules ignore `menu`.
    std::optional<Hint> firstMatch(const QList<Pack>& packs, const ElementInfo& info, MouseAction action, bool web);
    // The keys of a live key source, or nothing (the rule is then skipped).
    std::optional<QString> liveKeys(const QString& name, const Variables& variables, const QString& defaultKeys);
    // Whether AeroSpace reaches the other window with its default keys.
    bool aerospaceReach(std::optional<MouseAction> focus);
    std::optional<Hint> neruHint(const ElementInfo& info, const QString& bundle, const QString& title);

    // A plain-key hit after a click that switched windows says how to get
    // back to that window first; anything else comes back unchanged.
    static Hint reachFirst(const Hint& hint, std::optional<MouseAction> focus, bool aerospace);
    // "neru|" + bundle + "|" + the first 6 bytes of SHA-256 of the title in hex.
    static QString neruKey(const QString& bundle, const QString& title);
    // Every "{name}" of a present variable replaced by its value, in one pass
    // (a value is never searched for further placeholders).
    static QString substitute(const QString& text, const Variables& variables);

    // The menus of a process, from the cache while fresh.
    const MenuShortcuts& menu(qint32 pid) { return menus_.menu(pid); }
    std::optional<std::optional<Shortcut>> menuItem(const QString& title, qint32 pid) {
        return menus_.menuItem(title, pid);
    }
    // As a press on a control begins, before the control acts: the item of
    // its title in the process's menus, read off, gets its shortcut if on now. The
    // menus are not read here: a press on a dialog's button never waits
    // for them.
    void refreshOffMenuItems(qint32 pid, const QString& title) { menus_.refreshOffItems(pid, title); }
    // The walk of a process's menus that has something left: seconds until
    // it may go on (nothing: nothing left), and one more part of it (true:
    // still something left).
    std::optional<double> menuWalkDueIn(qint32 pid) { return menus_.goOnAfter(pid); }
    bool goOnWithMenus(qint32 pid) { return menus_.goOn(pid); }

    // AeroSpace's workspaces, preloaded when a press lands on a Dock item and
    // cleared after the evaluation of the release.
    std::optional<QHash<QString, QString>> dockWorkspaces;

private:
    std::optional<Hint> matchPack(const Pack& pack, const ElementInfo& info, MouseAction action, bool web);
    std::optional<Hint> resolve(const Pack& pack, const Rule& rule, const ElementInfo& info, bool web);
    std::optional<Hint> reach(std::optional<Hint> hit, std::optional<MouseAction> focus);
    std::optional<Hint> sitePackHit(const ElementInfo& info, const QString& bundle, MouseAction action);
    std::optional<Hint> labelHint(const ElementInfo& info, const QStringList& labels, const QString& bundle);
    std::optional<qint32> runningPid(const QString& bundleId);

    Settings settings_;
    QHash<QString, QList<Pack>> appPacks_;
    QList<Pack> globalPacks_;
    QList<Pack> sitePacks_;
    // The index of each large pack's rules, by the address of the rules the
    // lists above share, so that a pack's size does not lengthen a click.
    // Built on a thread of its own after each configure (100,000 rules take
    // a good part of a second on a busy machine, which no click should wait
    // for); until one is ready, that pack is scanned.
    struct Indexed {
        QList<Rule> rules;  // keeps the address alive
        std::shared_ptr<const RuleIndex> built;
        std::atomic<const RuleIndex*> ready{nullptr};
    };
    QHash<const Rule*, std::shared_ptr<Indexed>> indexes_;
    // A build of the indexes on its thread. A configure never waits for the
    // one before: it tells it to stop and leaves it to end on its own.
    struct Build {
        struct Flags {
            std::atomic<bool> stop{false};
            std::atomic<bool> done{false};
        };
        std::thread thread;
        std::shared_ptr<Flags> flags;
    };
    Build indexer_;
    std::vector<Build> stopping_;
    // Shared by the builds: how many run, and whether one of them replaced
    // a large pack. The last to end hands the memory back, after every
    // stopped build has let go of what it held.
    struct Builds {
        std::atomic<int> running{0};
        std::atomic<bool> handBack{false};
    };
    std::shared_ptr<Builds> builds_ = std::make_shared<Builds>();
    // From this many rules in all (before or after a configure), the
    // indexer hands freed memory back to the system when done.
    static constexpr qsizetype handBackFrom = 10000;
    qsizetype configuredRules_ = 0;
    // Tells the current build to stop and joins the builds that have ended.
    void retireIndexer();
    RunningApps& running_;
    OutsideSources sources_;
    MenuCache menus_;
};

}  // namespace tipwell
