// The hot keys, hints on and off, the mode, and the mode key.

#include "app/HotKeySwitches.h"

#include "app/AppState.h"
#include "hint/HintPresenter.h"
#include "model/Log.h"
#include "model/Settings.h"
#include "platform/Clock.h"
#include "store/Store.h"

#include <QCursor>

#include <algorithm>

namespace tipwell {

namespace {

const QString offText = QStringLiteral("Tipwell is off. Press 3 times quickly to turn it on");
constexpr double launchReminderDelay = 1.5;
constexpr double launchReminderSeconds = 4.0;

}  // namespace

HotKeySwitches::HotKeySwitches(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store, Settings& settings,
                 HintPresenter& bubble, std::function<void()> reconfigure, std::function<void()> noticesChanged)
    : clock_(clock),
      state_(state),
      store_(store),
      settings_(settings),
      bubble_(bubble),
      reconfigure_(std::move(reconfigure)),
      noticesChanged_(std::move(noticesChanged)),
      launchReminder_(main) {}

void HotKeySwitches::registerKeys() {
    // While teaching, the mode key stays unregistered: teaching may be given
    // its combination, and ending teaching registers it again from the
    // settings.
    const std::optional<Shortcut> mode = Shortcut::parse(settings_.modeShortcut);
    if (!mode) logLine(QStringLiteral("can't read modeShortcut \"%1\", skipped").arg(settings_.modeShortcut));
    if (state_.teaching()) {
        modeKey_.registerShortcut(std::nullopt);
        state_.setModeShortcut(mode ? std::optional<QString>(mode->plussed()) : std::nullopt);
    } else {
        modeKey_.registerShortcut(mode);
        state_.setModeShortcut(modeKey_.shortcut() ? std::optional<QString>(modeKey_.shortcut()->plussed())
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
    teachKey_.registerShortcut(teach);
    state_.setTeachShortcut(teachKey_.shortcut() ? std::optional<QString>(teachKey_.shortcut()->compact())
                                                   : std::nullopt);
    noticesChanged_();
}

void HotKeySwitches::switchSaved(bool saved) {
    if (saved) {
        unsavedSwitchTold_ = false;
        return;
    }
    // Said once: the switch holds only until settings.json is read again,
    // which would undo it without a word.
    if (unsavedSwitchTold_) return;
    unsavedSwitchTold_ = true;
    state_.setPackNotice(QStringLiteral("Couldn't save that switch: settings.json can't be read"));
}

void HotKeySwitches::setEnabled(bool enabled) {
    if (state_.enabled() == enabled && settings_.enabled == enabled) return;
    state_.setEnabled(enabled);
    settings_.enabled = enabled;
    ++switches_;
    // The switch holds for this run even when it cannot be saved.
    const bool saved = store_.updateSettings([enabled](Settings& settings) { settings.enabled = enabled; });
    if (!saved) logLine(QStringLiteral("settings.json unreadable, on/off not saved"));
    switchSaved(saved);
}

void HotKeySwitches::setMode(bool strict) {
    if (settings_.isStrict() == strict) return;
    settings_.mode = strict ? QStringLiteral("strict") : QStringLiteral("relaxed");
    ++switches_;
    state_.setStrict(strict);
    reconfigure_();
    const bool saved = store_.saveMode(settings_.mode);
    if (!saved) logLine(QStringLiteral("settings.json unreadable, mode not saved"));
    switchSaved(saved);
}

QString HotKeySwitches::modeKeysText() const {
    const std::optional<Shortcut>& shortcut = modeKey_.shortcut();
    if (!shortcut) return QStringLiteral("?");
    return shortcut->modifiers.symbols() + QLatin1Char(' ') + shortcut->key;
}

void HotKeySwitches::showModeBubble(const QString& text, double seconds) {
    Hint hint;
    hint.keys = modeKeysText();
    hint.text = text;
    hint.key = QStringLiteral("mode");
    bubble_.show(hint, QPointF(QCursor::pos()), seconds);
}

void HotKeySwitches::toggleModeFromHotKey() {
    // Integer milliseconds of the monotonic clock: the one-second window is
    // exact and a change of the wall clock means nothing to it.
    const ModeKeyAction action = presses_.press(state_.enabled(), secondsToMs(clock_.uptime()));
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

void HotKeySwitches::remindOffAtLaunch() {
    launchReminder_.schedule(launchReminderDelay, [this] {
        if (state_.enabled()) return;
        showModeBubble(offText, std::max(launchReminderSeconds, SettingLimits::bubbleSeconds(settings_)));
    });
}

}  // namespace tipwell
