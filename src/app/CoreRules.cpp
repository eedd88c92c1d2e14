// Loading the rules: settings, packs and overrides into the running program.

#include "app/AppState.h"
#include "app/Core.h"
#include "app/GlobalHotKey.h"
#include "app/HintPresenter.h"
#include "engine/Engine.h"
#include "engine/EventTap.h"
#include "model/Log.h"
#include "platform/Platform.h"
#include "store/AppGroup.h"
#include "store/Store.h"

namespace tipwell {

QList<Pack> Core::activePacks() const {
    QList<Pack> active;
    for (const Pack& pack : packs_) {
        if (settings_.disabledPacks.contains(pack.file)) continue;
        active.append(overrides_.apply(pack));
    }
    return active;
}

void Core::reloadRules() {
    // 1-3. A settings.json that is missing or is no JSON object gives the
    // defaults, a value of the wrong type its own default; the file is left
    // alone, and what was not used is said once, until it changes.
    const Store::SettingsRead read = store_->readSettings();
    settings_ = read.settings;
    if (const std::optional<QString> notice = read.notice(); notice != settingsNotice_) {
        if (notice) logLine(*notice);
        settingsNotice_ = notice;
        refreshNotices();
    }
    auto [packs, errors] = store_->loadPacks();
    packs_ = std::move(packs);
    overrides_ = store_->loadOverrides().value_or(PackOverrides());

    // 4-8.
    state_->setPackErrors(errors);
    const QList<AppGroup> groups = AppGroup::build(packs_, settings_.disabledPacks, overrides_);
    state_->setGroups(groups);
    if (const std::optional<QString> open = state_->openGroup()) {
        const bool found = std::any_of(groups.cbegin(), groups.cend(), [&](const AppGroup& g) { return g.id == *open; });
        if (!found) state_->setOpenGroup(std::nullopt);
    }
    state_->setStrict(settings_.isStrict());
    state_->setEnabled(settings_.enabled);

    // 9-12. The hot keys. While teaching, the mode key stays unregistered:
    // teaching may be given its combination, and ending teaching registers
    // it again from the settings.
    const std::optional<Shortcut> mode = Shortcut::parse(settings_.modeShortcut);
    if (!mode) logLine(QStringLiteral("can't read modeShortcut \"%1\", skipped").arg(settings_.modeShortcut));
    if (state_->teaching()) {
        hotKey_->registerShortcut(std::nullopt);
        state_->setModeShortcut(mode ? std::optional<QString>(mode->plussed()) : std::nullopt);
    } else {
        hotKey_->registerShortcut(mode);
        state_->setModeShortcut(hotKey_->shortcut() ? std::optional<QString>(hotKey_->shortcut()->plussed())
                                                    : std::nullopt);
    }

    // Compared with the setting, not with what is registered now: the mode
    // key may be unregistered for the moment.
    std::optional<Shortcut> teach = Shortcut::parse(settings_.teachShortcut);
    if (!teach) {
        logLine(QStringLiteral("can't read teachShortcut \"%1\", skipped").arg(settings_.teachShortcut));
    } else if (mode && *mode == *teach) {
        logLine(QStringLiteral("teachShortcut is the same as modeShortcut, skipped"));
        teach.reset();
    }
    teachHotKey_->registerShortcut(teach);
    state_->setTeachShortcut(teachHotKey_->shortcut() ? std::optional<QString>(teachHotKey_->shortcut()->compact())
                                                      : std::nullopt);

    // 13-16. What the engine and the tap see.
    const QList<Pack> active = activePacks();
    webAccessibilityApps_.clear();
    for (const Pack& pack : active) {
        if (!pack.enableWebAccessibility.value_or(false) || !pack.apps) continue;
        for (const QString& app : *pack.apps) webAccessibilityApps_.insert(app);
    }
    bareLetters_ = Pack::bareLetters(active);
    const std::optional<RunningApplication> front = Platform::current().workspace->frontmostApplication();
    const QString frontBundle = front && front->bundleId ? *front->bundleId : QString();
    tap_->setLetters(bareLetters_.value(frontBundle));
    engine_->configure(settings_, active);

    // 17-19.
    refreshSavings();
    tap_->acceptSyntheticClicks = settings_.acceptSyntheticClicks;
    bubble_->setFollowsCursor(settings_.bubbleFollowsCursor);
    refreshCounters();

    // 20.
    switchWebAccessibility(Platform::current().workspace->runningApplications(), true);
}

}  // namespace tipwell
