// Hints on and off, the mode, and the mode key.

#include "app/AppState.h"
#include "app/Core.h"
#include "app/GlobalHotKey.h"
#include "app/HintPresenter.h"
#include "engine/Engine.h"
#include "model/Log.h"
#include "platform/Clock.h"
#include "store/Store.h"

#include <algorithm>

namespace tipwell {

namespace {

const QString offText = QStringLiteral("Tipwell is off. Press 3 times quickly to turn it on");
constexpr double launchReminderDelay = 1.5;
constexpr double launchReminderSeconds = 4.0;

}  // namespace

void Core::switchSaved(bool saved) {
    if (saved) {
        unsavedSwitchTold_ = false;
        return;
    }
    // Said once: the switch holds only until settings.json is read again,
    // which would undo it without a word.
    if (unsavedSwitchTold_) return;
    unsavedSwitchTold_ = true;
    state_->setPackNotice(QStringLiteral("Couldn't save that switch: settings.json can't be read"));
}

void Core::setEnabled(bool enabled) {
    if (state_->enabled() == enabled && settings_.enabled == enabled) return;
    state_->setEnabled(enabled);
    settings_.enabled = enabled;
    ++settingsSwitches_;
    // The switch holds for this run even when it cannot be saved.
    const bool saved = store_->updateSettings([enabled](Settings& settings) { settings.enabled = enabled; });
    if (!saved) logLine(QStringLiteral("settings.json unreadable, on/off not saved"));
    switchSaved(saved);
}

void Core::setMode(bool strict) {
    if (settings_.isStrict() == strict) return;
    settings_.mode = strict ? QStringLiteral("strict") : QStringLiteral("relaxed");
    ++settingsSwitches_;
    state_->setStrict(strict);
    engine_->configure(settings_, active_, activeIndexes_);
    const bool saved = store_->saveMode(settings_.mode);
    if (!saved) logLine(QStringLiteral("settings.json unreadable, mode not saved"));
    switchSaved(saved);
}

QString Core::modeKeysText() const {
    const std::optional<Shortcut>& shortcut = hotKey_->shortcut();
    if (!shortcut) return QStringLiteral("?");
    return shortcut->modifiers.symbols() + QLatin1Char(' ') + shortcut->key;
}

void Core::showModeBubble(const QString& text, double seconds) {
    Hint hint;
    hint.keys = modeKeysText();
    hint.text = text;
    hint.key = QStringLiteral("mode");
    bubble_->show(hint, mousePoint(), seconds);
}

void Core::toggleModeFromHotKey() {
    // Integer milliseconds of the monotonic clock: the one-second window is
    // exact and a change of the wall clock means nothing to it.
    const ModeKeyAction action = modeKey_.press(state_->enabled(), secondsToMs(clock_.uptime()));
    QString text;
    switch (action) {
    case ModeKeyAction::switchMode:
        setMode(!settings_.isStrict());
        text = settings_.isStrict() ? QStringLiteral("Strict mode: every hint, every time")
                                    : QStringLiteral("Relaxed mode: fewer repeats");
        break;
    case ModeKeyAction::turnOff:
        setEnabled(false);
        text = offText;
        break;
    case ModeKeyAction::turnOn:
        setEnabled(true);
        text = settings_.isStrict() ? QStringLiteral("Tipwell is on, Strict mode")
                                    : QStringLiteral("Tipwell is on, Relaxed mode");
        break;
    case ModeKeyAction::remindOff:
        text = offText;
        break;
    }
    showModeBubble(text, SettingLimits::bubbleSeconds(settings_));
}

void Core::remindOffAtLaunch() {
    launchReminder_.schedule(launchReminderDelay, [this] {
        if (state_->enabled()) return;
        showModeBubble(offText, std::max(launchReminderSeconds, SettingLimits::bubbleSeconds(settings_)));
    });
}

}  // namespace tipwell
