#include "engine/HintSearch.h"

#include "engine/Neru.h"
#include "engine/RunningApps.h"
#include "engine/VSCode.h"
#include "model/AXNames.h"
#include "model/Browsers.h"
#include "model/HintKeys.h"
#include "model/ShortcutText.h"

#include <QCryptographicHash>

#include <algorithm>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tipwell {

namespace {

// A text read from the element, when there is one (empty counts as none).
const QString* present(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? &*text : nullptr;
}

Hint builtIn(const ElementInfo& info, QString keys, QString text, std::optional<Shortcut> shortcut, QString key) {
    Hint hint;
    hint.keys = std::move(keys);
    hint.text = std::move(text);
    hint.appName = info.appName;
    hint.shortcut = std::move(shortcut);
    hint.key = HintKeys::bounded(key);
    hint.withinDays = 1;
    return hint;
}

// A single ASCII letter without modifiers, for rule keys such as "F".
std::optional<Shortcut> bareLetter(const QString& keys) {
    const QStringList caps = KeyCaps::split(keys);
    if (caps.size() != 1 || caps.front().size() != 1) return std::nullopt;
    const char16_t c = caps.front().front().unicode();
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return std::nullopt;
    return Shortcut{Modifiers{}, caps.front().toUpper()};
}

const QSet<QString>& aerospaceLiveNames() {
    static const QSet<QString> names = {QStringLiteral("aerospace.focus"), QStringLiteral("aerospace.move"),
                                        QStringLiteral("aerospace.monitor"), QStringLiteral("aerospace.fullscreen"),
                                        QStringLiteral("aerospace.workspace")};
    return names;
}

}  // namespace

const QSet<QString>& HintSearch::buttonRoles() {
    static const QSet<QString> roles = {AXRole::button(), AXRole::menuButton(), AXRole::checkBox(),
                                        AXRole::radioButton()};
    return roles;
}

const QSet<QString>& HintSearch::clickableRoles() {
    static const QSet<QString> roles = [] {
        QSet<QString> set = buttonRoles();
        set.insert(AXRole::popUpButton());
        set.insert(AXRole::link());
        set.insert(QStringLiteral("AXDisclosureTriangle"));
        return set;
    }();
    return roles;
}

const QSet<QString>& HintSearch::contentRoles() {
    static const QSet<QString> roles = {AXRole::staticText(), AXRole::textArea(),   AXRole::textField(),
                                        AXRole::webArea(),    AXRole::scrollArea(), AXRole::window(),
                                        AXRole::heading(),    AXRole::menuItem()};
    return roles;
}

HintSearch::~HintSearch() {
    retireIndexer();
    for (Build& build : stopping_) build.thread.join();
}

void HintSearch::retireIndexer() {
    if (indexer_.thread.joinable()) {
        indexer_.flags->stop.store(true, std::memory_order_relaxed);
        stopping_.push_back(std::move(indexer_));
        indexer_ = {};
    }
    // Only those already done: joining one still at work would make the
    // engine, and the click behind it, wait.
    std::erase_if(stopping_, [](Build& build) {
        if (!build.flags->done.load(std::memory_order_acquire)) return false;
        build.thread.join();
        return true;
    });
}

void HintSearch::waitForIndexes() {
    if (indexer_.thread.joinable()) indexer_.thread.join();
    indexer_ = {};
    for (Build& build : stopping_) build.thread.join();
    stopping_.clear();
}

HintSearch::HintSearch(Clock& clock, RunningApps& running, OutsideSources sources)
    : running_(running),
      sources_(std::move(sources)),
      menus_(
          clock, [this](qint32 pid) { return sources_.menus ? sources_.menus(pid) : MenuRead{}; },
          [this](const std::vector<AXElement>& emptyMenus, const std::vector<AXElement>& offItems) {
              return sources_.menusChanged && sources_.menusChanged(emptyMenus, offItems);
          },
          [this](const std::vector<AXElement>& items) {
              return sources_.menuItemsOn ? sources_.menuItemsOn(items)
                                          : std::vector<std::optional<std::optional<Shortcut>>>(items.size());
          },
          [this](MenuRead& read) {
              if (sources_.moreMenus) sources_.moreMenus(read);
          }) {}

void HintSearch::setSources(OutsideSources sources) {
    sources_ = std::move(sources);
    menus_.clear();
}

void HintSearch::configure(const Settings& settings, const QList<Pack>& packs, const RuleIndex::Built& indexes) {
    settings_ = settings;
    QList<Pack> sorted = packs;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Pack& a, const Pack& b) {
        return a.priority.value_or(0) > b.priority.value_or(0);
    });
    // What this replaces: the last copy of a large pack's rules may be here,
    // and freeing 100,000 rules is tens of milliseconds a click would wait.
    struct Replaced {
        QList<Pack> global, site;
        QHash<QString, QList<Pack>> apps;
        QHash<const Rule*, std::shared_ptr<Indexed>> indexes;
    };
    auto replaced = std::make_shared<Replaced>(Replaced{std::exchange(globalPacks_, {}), std::exchange(sitePacks_, {}),
                                                        std::exchange(appPacks_, {}), std::exchange(indexes_, {})});
    static const QString everyApp = QStringLiteral("*");
    for (const Pack& pack : sorted) {
        if (pack.isGlobal()) globalPacks_.append(pack);
        if (pack.sites) sitePacks_.append(pack);
        if (pack.apps && !pack.apps->contains(everyApp)) {
            QSet<QString> seen;
            for (const QString& app : *pack.apps) {
                if (!seen.contains(app)) {
                    seen.insert(app);
                    appPacks_[app].append(pack);
                }
            }
        }
    }
    menus_.clear();
    retireIndexer();
    qsizetype rules = 0;
    for (const Pack& pack : packs) rules += pack.rules.size();
    // The packs a reload replaced may have been let go just now, here.
    const bool handBack = std::max(rules, std::exchange(configuredRules_, rules)) >= handBackFrom;
    std::vector<std::shared_ptr<Indexed>> pending;
    auto index = [&](const QList<Pack>& list) {
        for (const Pack& pack : list) {
            if (pack.rules.size() < RuleIndex::worthFrom || indexes_.contains(pack.rules.constData())) continue;
            auto slot = std::make_shared<Indexed>();
            slot->rules = pack.rules;
            indexes_.insert(pack.rules.constData(), slot);
            if (const auto ahead = indexes.constFind(pack.rules.constData()); ahead != indexes.constEnd()) {
                slot->built = *ahead;
                slot->ready.store(slot->built.get(), std::memory_order_release);
            } else {
                pending.push_back(std::move(slot));
            }
        }
    };
    index(globalPacks_);
    index(sitePacks_);
    for (const QList<Pack>& list : std::as_const(appPacks_)) index(list);
    if (pending.empty() && !handBack) return;  // small packs: freed here, at once
    auto flags = std::make_shared<Build::Flags>();
    indexer_.flags = flags;
    builds_->running.fetch_add(1);
    if (handBack) builds_->handBack.store(true);
    indexer_.thread = std::thread([flags, builds = builds_, before = beforeIndexing, pending = std::move(pending),
                                   replaced = std::move(replaced)]() mutable {
        if (before) before();
        // What was replaced goes first, so that the memory is free sooner.
        replaced.reset();
        for (const std::shared_ptr<Indexed>& slot : pending) {
            slot->built = RuleIndex::build(slot->rules, flags->stop);
            if (!slot->built) break;
            slot->ready.store(slot->built.get(), std::memory_order_release);
        }
        pending.clear();
        if (builds->running.fetch_sub(1) == 1 && builds->handBack.exchange(false)) {
#ifdef __GLIBC__
            // glibc keeps the pages of a large pack mapped until asked; asked
            // here, off the clicks' way, once no build holds a half-made index.
            malloc_trim(0);
#endif
        }
        flags->done.store(true, std::memory_order_release);
    });
}

QString HintSearch::substitute(const QString& text, const Variables& variables) {
    if (!text.contains(QLatin1Char('{'))) return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0) break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) break;
        out += QStringView(text).mid(i, open - i);
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        const QString* value = nullptr;
        if (name == QLatin1String("title")) value = &variables.title;
        else if (name == QLatin1String("app")) value = &variables.app;
        else if (name == QLatin1String("bundle")) value = &variables.bundle;
        else if (name == QLatin1String("hotkey")) value = variables.hotkey ? &*variables.hotkey : nullptr;
        else if (name == QLatin1String("workspace")) value = variables.workspace ? &*variables.workspace : nullptr;
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // Not a placeholder of a present variable: keep the brace and
            // look for one starting after it ("{{title}").
            out += QLatin1Char('{');
            i = open + 1;
        }
    }
    out += QStringView(text).mid(i);
    return out;
}

std::optional<qint32> HintSearch::runningPid(const QString& bundleId) {
    if (!sources_.runningApplications) return std::nullopt;
    for (const RunningApplication& app : sources_.runningApplications()) {
        if (app.bundleId == bundleId) return app.pid;
    }
    return std::nullopt;
}

std::optional<QString> HintSearch::liveKeys(const QString& name, const Variables& variables,
                                            const QString& defaultKeys) {
    static const QString vscodePrefix = QStringLiteral("vscode:");
    if (name.startsWith(vscodePrefix)) {
        const auto folder = VSCode::folders().constFind(variables.bundle);
        if (folder == VSCode::folders().constEnd() || !sources_.vscodeKeys) return std::nullopt;
        return sources_.vscodeKeys(*folder, name.mid(vscodePrefix.size()), defaultKeys);
    }
    if (aerospaceLiveNames().contains(name)) {
        if (!running_.isRunning(aerospaceId) || !sources_.aerospaceKeys) return std::nullopt;
        return sources_.aerospaceKeys(name.mid(10), variables.workspace);
    }
    if (name == QLatin1String("spotlight")) {
        return sources_.spotlightHotkey ? sources_.spotlightHotkey() : std::nullopt;
    }
    // "raycast", "vimium" and anything else: no live source.
    return std::nullopt;
}

bool HintSearch::aerospaceReach(std::optional<MouseAction> focus) {
    if (!running_.isRunning(aerospaceId) || !sources_.aerospaceKeys) return false;
    if (focus == MouseAction::focusMonitor)
        return sources_.aerospaceKeys(QStringLiteral("monitor"), std::nullopt) == QStringLiteral("⌥ O");
    return sources_.aerospaceKeys(QStringLiteral("focus"), std::nullopt) == QStringLiteral("⌥ H/J/K/L");
}

std::optional<Hint> HintSearch::resolve(const Pack& pack, const Rule& rule, const ElementInfo& info, bool web) {
    if (rule.requiresRunning && !running_.isRunning(*rule.requiresRunning)) return std::nullopt;

    Variables variables{info.title.value_or(QString()), info.appName.value_or(QString()),
                        info.bundleId.value_or(QString()), std::nullopt, std::nullopt};
    if (rule.needs == QLatin1String("alfredHotkey")) {
        variables.hotkey = sources_.alfredHotkey ? sources_.alfredHotkey() : std::nullopt;
        if (!variables.hotkey) return std::nullopt;
    } else if (rule.needs == QLatin1String("aerospaceWorkspace")) {
        if (!info.targetBundleId || !running_.isRunning(aerospaceId)) return std::nullopt;
        const QHash<QString, QString> listed =
            dockWorkspaces ? *dockWorkspaces
                           : (sources_.aerospaceWorkspaces ? sources_.aerospaceWorkspaces() : QHash<QString, QString>());
        const auto found = listed.constFind(*info.targetBundleId);
        if (found == listed.constEnd()) return std::nullopt;
        variables.workspace = *found;
    }

    QString keys = substitute(rule.keys, variables);
    if (rule.liveKeys) {
        std::optional<QString> live = liveKeys(*rule.liveKeys, variables, keys);
        if (!live) return std::nullopt;
        keys = std::move(*live);
    }

    if (rule.menu && !web) {
        qint32 pid = info.pid;
        if (rule.menuApp) {
            const std::optional<qint32> app = runningPid(*rule.menuApp);
            if (!app) return std::nullopt;
            pid = *app;
        }
        bool named = false;
        for (const QString& alternative : rule.menu->split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const std::optional<std::optional<Shortcut>> item = menus_.menuItem(alternative, pid);
            if (!item) continue;
            // The first alternative that names an item decides.
            if (!*item) return std::nullopt;
            keys = (*item)->spaced();
            named = true;
            break;
        }
        if (!named) return std::nullopt;
    }

    Hint hint;
    hint.text = substitute(rule.text, variables);
    hint.shortcut = Shortcut::parse(keys);
    if (!hint.shortcut) hint.shortcut = bareLetter(keys);
    hint.appName = info.appName;
    hint.key =
        HintKeys::bounded(QStringLiteral("rule|") + pack.name + QLatin1Char('|') + keys + QLatin1Char('|') + hint.text);
    hint.keys = std::move(keys);
    hint.withinDays = 1;
    return hint;
}

std::optional<Hint> HintSearch::matchPack(const Pack& pack, const ElementInfo& info, MouseAction action, bool web) {
    if (pack.requiresRunning && !running_.isRunning(*pack.requiresRunning)) return std::nullopt;
    const auto indexed = indexes_.constFind(pack.rules.constData());
    const RuleIndex* index = indexed != indexes_.constEnd() && (*indexed)->rules.size() == pack.rules.size()
                                 ? (*indexed)->ready.load(std::memory_order_acquire)
                                 : nullptr;
    if (index) {
        for (qsizetype i : index->candidates(info)) {
            const Rule& rule = pack.rules[i];
            if (!rule.matches(info, action)) continue;
            if (std::optional<Hint> hint = resolve(pack, rule, info, web)) return hint;
        }
        return std::nullopt;
    }
    for (const Rule& rule : pack.rules) {
        if (!rule.matches(info, action)) continue;
        if (std::optional<Hint> hint = resolve(pack, rule, info, web)) return hint;
    }
    return std::nullopt;
}

std::optional<Hint> HintSearch::firstMatch(const QList<Pack>& packs, const ElementInfo& info, MouseAction action,
                                           bool web) {
    for (const Pack& pack : packs) {
        if (std::optional<Hint> hint = matchPack(pack, info, action, web)) return hint;
    }
    return std::nullopt;
}

Hint HintSearch::reachFirst(const Hint& hint, std::optional<MouseAction> focus, bool aerospace) {
    if (!focus || !hint.isPlainKey()) return hint;
    Hint out = hint;
    const QString reach = !aerospace                            ? QStringLiteral("⌘Tab")
                          : focus == MouseAction::focusMonitor ? QStringLiteral("⌥O")
                                                               : QStringLiteral("⌥H/J/K/L");
    out.text = hint.text + QStringLiteral(". From another window: ") + reach + QStringLiteral(" first");
    return out;
}

std::optional<Hint> HintSearch::reach(std::optional<Hint> hit, std::optional<MouseAction> focus) {
    // AeroSpace is asked only when the suffix is wanted.
    if (!hit || !focus || !hit->isPlainKey()) return hit;
    return reachFirst(*hit, focus, aerospaceReach(focus));
}

QString HintSearch::neruKey(const QString& bundle, const QString& title) {
    const QByteArray digest = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("neru|") + bundle + QLatin1Char('|') + QString::fromLatin1(digest.left(6).toHex());
}

std::optional<Hint> HintSearch::neruHint(const ElementInfo& info, const QString& bundle, const QString& title) {
    static const QString neruId = QString::fromLatin1(Neru::bundleId);
    if (!settings_.neruHints || !running_.isRunning(neruId)) return std::nullopt;
    const std::optional<Shortcut> hotkey = sources_.neruClickHotkey ? sources_.neruClickHotkey() : std::nullopt;
    if (!hotkey) return std::nullopt;
    const qint64 repeats = SettingLimits::neruAfterRepeats(settings_);
    const QString glyphs = hotkey->compact();
    QString text = QStringLiteral("Neru ") + glyphs + QStringLiteral(" clicks it from the keyboard");
    if (!settings_.isStrict()) text = QStringLiteral("Clicked ") + QString::number(repeats) + QStringLiteral("× today. ") + text;
    Hint hint = builtIn(info, hotkey->spaced(), text, hotkey, neruKey(bundle, title));
    hint.minRepeats = static_cast<int>(repeats);
    return hint;
}

std::optional<Hint> HintSearch::sitePackHit(const ElementInfo& info, const QString& bundle, MouseAction action) {
    // Cheapest tests first: the page's address is read only for a browser's
    // web area while there are site packs at all.
    if (sitePacks_.isEmpty() || !info.webArea || !Browsers::contains(bundle) || !sources_.pageUrl) return std::nullopt;
    const std::optional<QUrl> url = sources_.pageUrl(*info.webArea);
    if (!url) return std::nullopt;
    for (const Pack& pack : sitePacks_) {
        if (!pack.covers(*url)) continue;
        if (std::optional<Hint> hint = matchPack(pack, info, action, true)) return hint;
    }
    return std::nullopt;
}

std::optional<Hint> HintSearch::labelHint(const ElementInfo& info, const QStringList& labels, const QString& bundle) {
    const auto first = [&](std::optional<ShortcutText::Match> (*read)(const QString&)) -> std::optional<Hint> {
        for (const QString& label : labels) {
            const std::optional<ShortcutText::Match> match = read(label);
            if (!match) continue;
            QString text = match->label;
            if (text.isEmpty()) {
                const QString* title = present(info.title);
                text = title ? *title : QStringLiteral("This button");
            }
            const QString key = QStringLiteral("label|") + bundle + QLatin1Char('|') + text;
            return builtIn(info, match->shortcut.compact(), text, match->shortcut, key);
        }
        return std::nullopt;
    };
    if (std::optional<Hint> hint = first(&ShortcutText::find)) return hint;
    // On a button, a plain key its label names in brackets ("Divide [/]"):
    // what the application says typing that key does.
    if (buttonRoles().contains(info.role)) return first(&ShortcutText::findBracketedKey);
    return std::nullopt;
}

std::optional<Hint> HintSearch::evaluate(const ElementInfo& info, MouseAction action,
                                         std::optional<MouseAction> focus) {
    const QString bundle = info.bundleId.value_or(QString());
    const QString* title = present(info.title);
    const bool click = action == MouseAction::click;

    if (std::optional<Hint> hit = sitePackHit(info, bundle, action)) return reach(std::move(hit), focus);

    if (auto apps = appPacks_.constFind(bundle); apps != appPacks_.constEnd()) {
        if (std::optional<Hint> hit = firstMatch(*apps, info, action, false)) return reach(std::move(hit), focus);
    }

    if (click) {
        if (info.role == AXRole::menuItem() && info.shortcut) {
            return builtIn(info, info.shortcut->compact(), title ? *title : QStringLiteral("Menu item"), info.shortcut,
                           QStringLiteral("menu|") + bundle + QLatin1Char('|') + (title ? *title : QString()));
        }
        if (info.isDefaultButton) {
            return builtIn(info, QStringLiteral("↩"),
                           (title ? *title : QStringLiteral("This")) + QStringLiteral(" is the default button"),
                           std::nullopt, QStringLiteral("default|") + bundle);
        }
        if (info.isCancelButton) {
            return builtIn(info, QStringLiteral("Esc"), title ? *title : QStringLiteral("Cancel"), std::nullopt,
                           QStringLiteral("cancel|") + bundle);
        }
        // A web page's own buttons are not the browser's commands: a page's
        // Back button must not be sent to the browser's History ⌥←.
        static const QString webArea = AXRole::webArea();
        const bool inPage = info.webArea || info.ancestorRoles.contains(webArea);
        if (title && !inPage && buttonRoles().contains(info.role)) {
            const std::optional<std::optional<Shortcut>> item = menus_.menuItem(*title, info.pid);
            if (item && *item) {
                return builtIn(info, (*item)->compact(), *title, *item,
                               QStringLiteral("button|") + bundle + QLatin1Char('|') + *title);
            }
        }
    }

    if (std::optional<Hint> hit = firstMatch(globalPacks_, info, action, false)) return hit;

    if (focus && settings_.focusHints) {
        if (std::optional<Hint> hit = firstMatch(globalPacks_, info, *focus, false)) return hit;
    }

    if (!click) return std::nullopt;

    if (settings_.labelHints && !contentRoles().contains(info.role)) {
        if (std::optional<Hint> hint = labelHint(info, info.labels(), bundle)) return hint;
    }

    // No menu-search hint: Linux desktops have no search of an application's
    // menus (the setting is still read, so stored files keep loading).

    if (title && clickableRoles().contains(info.role)) return neruHint(info, bundle, *title);
    return std::nullopt;
}

std::optional<Hint> HintSearch::evaluateText(const ElementInfo& info) {
    const QString bundle = info.bundleId.value_or(QString());
    if (auto apps = appPacks_.constFind(bundle); apps != appPacks_.constEnd()) {
        if (std::optional<Hint> hit = firstMatch(*apps, info, MouseAction::focusText, false)) return hit;
        if (std::optional<Hint> hit = firstMatch(*apps, info, MouseAction::click, false)) return hit;
    }
    if (std::optional<Hint> hit = firstMatch(globalPacks_, info, MouseAction::focusText, false)) return hit;

    if (TextFocus::isSearch(info.role, info.subrole, info.labels())) {
        static const QStringList words = {QStringLiteral("Search"), QStringLiteral("Find")};
        for (const QString& word : words) {
            const std::optional<std::optional<Shortcut>> item = menus_.menuItem(word, info.pid);
            if (item && *item) {
                return builtIn(info, (*item)->compact(),
                               QStringLiteral("“") + word + QStringLiteral("” from the app's own menus"), *item,
                               QStringLiteral("textsearch|") + bundle);
            }
        }
    }

    if (const QString* title = present(info.title)) return neruHint(info, bundle, *title);
    return std::nullopt;
}

}  // namespace tipwell
