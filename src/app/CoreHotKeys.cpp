// Hints on and off, the mode, and the mode key.

#include "app/AppState.h"
#include "app/Core.h"
#include "engine/Engine.h"
#include "model/Log.h"
#include "store/Store.h"

namespace tipwell {

void Core::setEnabled(bool enabled) {
    if (state_->enabled() == enabled && settings_.enabled == enabled) return;
    state_->setEnabled(enabled);
    settings_.enabled = enabled;
    // The switch holds for this run even when it cannot be saved.
    if (!store_->updateSettings([enabled](Settings& settings) { settings.enabled = enabled; })) {
        logLine(QStringLiteral("settings.json unreadable, on/off not saved"));
    }
}

void Core::setMode(bool strict) {
    if (settings_.isStrict() == strict) return;
    settings_.mode = strict ? QStringLiteral("strict") : QStringLiteral("relaxed");
    state_->setStrict(strict);
    engine_->configure(settings_, activePacks());
    if (!store_->saveMode(settings_.mode)) logLine(QStringLiteral("settings.json unreadable, mode not saved"));
}

// Built with the hot-key work.
void Core::toggleModeFromHotKey() {}

// Built with the hot-key work.
void Core::remindOffAtLaunch() {}

}  // namespace tipwell
