#include "app/Core.h"

#include "app/AppState.h"
#include "app/GlobalHotKey.h"
#include "app/News.h"
#include "app/OnboardingSession.h"
#include "engine/AX.h"
#include "engine/Engine.h"
#include "engine/EventTap.h"
#include "model/AXNames.h"
#include "model/KeyLayout.h"
#include "model/KeyLayoutSwitch.h"
#include "model/Log.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace tipwell {

Core::Core() : Core(Parts{}) {}

Core::Core(Parts parts)
    : clock_(*Platform::current().clock),
      main_(*Platform::current().mainThread),
      ownState_(parts.state ? nullptr : std::make_unique<AppState>()),
      state_(parts.state ? parts.state : ownState_.get()),
      store_(std::make_unique<Store>(parts.storeBase)),
      typingQueue_(Platform::current().queues->makeQueue(QStringLiteral("Tipwell.typing"), QualityOfService::utility)),
      engine_(parts.engine ? std::move(parts.engine) : std::make_unique<Engine>()),
      bubble_(parts.bubble ? std::move(parts.bubble) : std::make_unique<HintPresenter>()),
      trustTimer_(main_),
      trustQueue_(Platform::current().queues->makeQueue(QStringLiteral("Tipwell.trust"), QualityOfService::utility)),
      tap_(std::make_unique<EventTap>()) {
    RuleReloading::Hooks hooks;
    hooks.settingsRead = [this](Settings settings, const std::optional<QString>& notice) {
        applySettings(std::move(settings), notice);
    };
    hooks.applied = [this] { rulesApplied(); };
    hooks.switches = [this] { return hotKeys_->switches(); };
    reloading_ = std::make_unique<RuleReloading>(clock_, main_, *state_, *store_, std::move(parts.packQueue),
                                                 std::move(parts.packReaders), std::move(hooks));
    hotKeys_ = std::make_unique<HotKeySwitches>(
        clock_, main_, *state_, *store_, settings_, *bubble_,
        [this] { engine_->configure(settings_, reloading_->active(), reloading_->activeIndexes()); },
        [this] { refreshNotices(); });
    saving_ = std::make_unique<CounterSaving>(clock_, main_, *state_, *store_, settings_, hotKeys_->modeKey(),
                                              hotKeys_->teachKey());
    editing_ = std::make_unique<PackEditing>(*state_, *store_, *reloading_);
    packFiles_ = std::make_unique<PackFileActions>(
        clock_, main_, *state_, *store_, *reloading_, *saving_, [this](const QString& text) { tellResult(text); },
        [this] { refreshNotices(); });
    clicks_ = std::make_unique<ClickDecision>(
        clock_, main_, *state_, *bubble_, *store_, settings_, *saving_,
        [this](const ElementInfo& info, MouseAction action, QPointF point) {
            if (!teachWantsClick()) return false;
            teachClick(info, action, point);
            return true;
        });
    TeachHost& teachHost = *this;
    teaching_ = std::make_unique<Teaching>(main_, *tap_, *store_, teachHost);
    startSettings_ = std::move(parts.settings);
    store_->setWriteTroubleObserver([this](const std::optional<QString>& trouble) {
        writeNotice_ = trouble;
        refreshNotices();
    });
    store_->setSetAsideObserver([this](const QStringList& lines) {
        setAsideNotices_ = lines;
        refreshNotices();
    });
    // A bubble of ours never covers the walkthrough's keys and buttons.
    bubble_->setKeepClear([this] { return onboarding_ ? onboarding_->keepClear() : QList<QRectF>{}; });
}

Core::~Core() {
    // The tap thread first: its callbacks reach the engine and this object.
    tap_->stop();
    if (activationObserver_ != 0) Platform::current().workspace->removeActivationObserver(activationObserver_);
    if (layoutObserved_) {
        if (KeyboardLayoutProvider* provider = Platform::current().keyboardLayout) provider->setOnChange({});
        KeyLayout::shared().setProvider(nullptr);
    }
    if (onboarding_) onboarding_->close();
    alive_.reset();
}

void Core::start(const QStringList& arguments) {
    // 1. The keyboard layout, now and on every change.
    KeyboardLayoutProvider* provider = Platform::current().keyboardLayout;
    KeyLayoutSwitch::follow(provider);
    layoutObserved_ = provider != nullptr;
    KeyLayoutSwitch::onSwitch(this, [this] {
        teaching_->layoutSwitched();
    });

    // 2-4. The store and the saved counters.
    store_->prepare();
    saving_->load();

    // 5-7. Watched before read, as every reload is: a change in between is
    // heard. The settings now, for what follows; the packs on the pack
    // queue, so that a large pack does not hold up the first clicks. The
    // tray icon's read serves unless there was no file to read (the
    // preparation has just written the first one); a change made since that
    // read is in the reload's own.
    watchRuleFiles();
    std::optional<Store::SettingsRead> given = std::exchange(startSettings_, std::nullopt);
    const Store::SettingsRead read = given && given->found ? std::move(*given) : store_->readSettings();
    applySettings(read.settings, read.notice());
    engine_->configure(settings_, reloading_->active());
    refreshSavings();
    reloadRules();
    if (!state_->enabled()) remindOffAtLaunch();

    // 8.
    wireCallbacks();

    // 9. The walkthrough, or the permission check.
    if (!settings_.onboarded || arguments.contains(QStringLiteral("--onboarding"))) {
        checkTrust(false);
        engine_->refreshFocus(0);
        showOnboarding();
    } else {
        const std::optional<QString> step = OnboardingSession::startStep(arguments);
        checkTrust(!step.has_value());
        engine_->refreshFocus(0);
        if (step) showOnboarding();
    }
}

Store::SettingsRead Core::readLook(const Store& store, AppState& state) {
    Store::SettingsRead read = store.readSettings();
    state.setStrict(read.settings.isStrict());
    state.setEnabled(read.settings.enabled);
    return read;
}

void Core::applySettings(Settings settings, const std::optional<QString>& notice) {
    // What settings.json held that was not used is said once, until it
    // changes.
    settings_ = std::move(settings);
    if (notice != settingsNotice_) {
        if (notice) logLine(*notice);
        settingsNotice_ = notice;
        refreshNotices();
    }
    state_->setStrict(settings_.isStrict());
    state_->setEnabled(settings_.enabled);
    hotKeys_->registerKeys();
    tap_->acceptSyntheticClicks = settings_.acceptSyntheticClicks;
    bubble_->setFollowsCursor(settings_.bubbleFollowsCursor);
}

void Core::rulesApplied() {
    // What the engine and the tap see.
    const std::optional<RunningApplication> front = Platform::current().workspace->frontmostApplication();
    const QString frontBundle = front && front->bundleId ? *front->bundleId : QString();
    tap_->setLetters(reloading_->bareLetters().value(frontBundle));
    engine_->configure(settings_, reloading_->active(), reloading_->activeIndexes());

    refreshSavings();
    refreshCounters();

    switchWebAccessibility(Platform::current().workspace->runningApplications(), true);

    packFiles_->rulesApplied();
}

void Core::wireCallbacks() {
    const std::weak_ptr<int> weak = alive_;

    engine_->onResult = [this, weak](const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action,
                                     QPointF point) {
        if (weak.expired()) return;
        handle(hint, info, action, point, false);
    };
    engine_->onDoubleClick = [this, weak] {
        if (weak.expired()) return;
        doubleClicked();
    };

    // The tap thread: the engine directly, everything else through the main
    // thread (bare letters after the typing test on their own queue).
    Engine* engine = engine_.get();
    Clock* clock = &clock_;
    ClickDecision* clicks = clicks_.get();
    MainThreadScheduler* main = &main_;
    // The first bubble's window and fonts are made while the first click is
    // held, not after its release, where they delayed that bubble.
    std::atomic<bool>* bubbleAsked = &bubblePrepareAsked_;
    tap_->onMouseDown = [this, weak, engine, clock, clicks, main, bubbleAsked](QPointF at) {
        clicks->mouseDown(clock->uptime());
        if (!bubbleAsked->exchange(true)) {
            main->async([this, weak] {
                if (!weak.expired()) bubble_->prepare();
            });
        }
        engine->mouseDown(at);
    };
    tap_->onMouseUp = [engine](QPointF at, int clickCount, bool right, double time) {
        engine->mouseUp(at, clickCount, right, time);
    };
    tap_->onKey = [engine] { engine->refreshFocus(0.2); };
    // The walkthrough's lesson key also arrives from other applications;
    // raw keys leave the tap thread only while the walkthrough is open.
    std::atomic<bool>* listening = &onboardingListens_;
    tap_->onKeyDown = [this, weak, main, listening](std::int64_t keyCode, std::uint64_t flags, bool autorepeat) {
        if (!listening->load()) return;
        main->async([this, weak, keyCode, flags, autorepeat] {
            if (!weak.expired() && onboarding_) onboarding_->globalKeyDown(keyCode, flags, autorepeat);
        });
    };
    tap_->onShortcut = [this, weak, main](const Shortcut& shortcut) {
        main->async([this, weak, shortcut] {
            if (!weak.expired()) shortcutUsed(shortcut);
        });
    };
    tap_->onTeachKey = [this, weak, main](const Shortcut& shortcut) {
        main->async([this, weak, shortcut] {
            if (!weak.expired()) teachKey(shortcut);
        });
    };
    SerialQueue* typing = typingQueue_.get();
    tap_->onLetter = [this, weak, main, typing](const Shortcut& letter) {
        typing->async([this, weak, main, letter] {
            if (weak.expired() || AX::isTyping()) return;
            main->async([this, weak, letter] {
                if (!weak.expired()) shortcutUsed(letter);
            });
        });
    };

    hotKeys_->modeKey().onPress = [this, weak] {
        if (!weak.expired()) toggleModeFromHotKey();
    };
    hotKeys_->teachKey().onPress = [this, weak] {
        if (!weak.expired()) teachHotKeyPressed();
    };

    activationObserver_ = Platform::current().workspace->addActivationObserver(
        [this, weak](const std::optional<RunningApplication>& app) {
            if (!weak.expired()) applicationActivated(app);
        });

    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { saveNow(); });
    }
}

void Core::applicationActivated(const std::optional<RunningApplication>& app) {
    if (app) {
        switchWebAccessibility({*app}, false);
        const QString bundle = app->bundleId.value_or(QString());
        tap_->setLetters(reloading_->bareLetters().value(bundle));
    } else {
        // A window of no application: the last one's letters would be credited
        // for keys typed into it.
        tap_->setLetters({});
    }
    engine_->refreshFocus(0.2);
}

void Core::switchWebAccessibility(const QList<RunningApplication>& apps, bool complete) {
    // Asked only of a trusted process: a call made without the permission
    // does nothing and must not mark the process as done.
    if (!state_->trusted()) return;
    Accessibility& ax = *Platform::current().accessibility;
    QSet<qint32> running;
    for (const RunningApplication& app : apps) {
        running.insert(app.pid);
        if (!app.bundleId || !reloading_->webAccessibilityApps().contains(*app.bundleId)) continue;
        if (webAccessibilityDone_.contains(app.pid)) continue;
        ax.setAttributeValue(ax.application(app.pid), AXAttribute::manualAccessibility(), AXValue(true));
        webAccessibilityDone_.insert(app.pid);
    }
    // Process ids are reused: forget the ones that ended.
    if (complete) webAccessibilityDone_.intersect(running);
}

void Core::checkTrust(bool prompt) {
    Accessibility& ax = *Platform::current().accessibility;
    // Asked before prompting: on Linux the prompt switches the desktop's
    // accessibility on at once, and only the change is worth telling.
    bool trusted = ax.isProcessTrusted(false);
    if (!trusted && prompt) {
        trusted = ax.isProcessTrusted(true);
        if (trusted) accessibilitySwitchedOn();
    }
    trustRead(trusted);
}

void Core::trustRead(bool trusted) {
    state_->setTrusted(trusted);
    if (!trusted || !tap_->start()) {
        if (!trustTimer_.pending()) {
            trustTimer_.schedule(trustPollSeconds, [this] { pollTrust(); });
        }
        return;
    }
    trustTimer_.cancel();
    switchWebAccessibility(Platform::current().workspace->runningApplications(), true);
}

void Core::pollTrust() {
    if (trustPolling_) return;
    trustPolling_ = true;
    const std::weak_ptr<int> weak = alive_;
    MainThreadScheduler* main = &main_;
    trustQueue_->async([this, weak, main] {
        const bool trusted = Platform::current().accessibility->isProcessTrusted(false);
        main->async([this, weak, trusted] {
            if (weak.expired()) return;
            trustPolling_ = false;
            trustRead(trusted);
        });
    });
}

void Core::accessibilitySwitchedOn() {
    trustNews_ = News::accessibilitySwitchedOn();
    refreshNotices();
    // An open panel already says it on its home page.
    if (panelShown_ && panelShown_()) return;
    bubble_->show(News::accessibilityBubble(), mousePoint(),
                  std::max(trustBubbleSeconds, SettingLimits::bubbleSeconds(settings_)));
    bubble_->announce();
}

std::optional<std::pair<QString, QStringList>> Core::accessibilitySettings(const ProgramFinder& findExecutable) {
    // The desktops' own accessibility pages, in the order they are tried.
    static const QList<std::pair<QString, QStringList>> known{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}},
        {QStringLiteral("systemsettings5"), {QStringLiteral("kcm_access")}},
        {QStringLiteral("xfce4-accessibility-settings"), {}},
        {QStringLiteral("mate-at-properties"), {}},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("universal-access")}},
    };
    for (const auto& [name, arguments] : known) {
        const QString path = findExecutable(name);
        if (!path.isEmpty()) return std::make_pair(path, arguments);
    }
    return std::nullopt;
}

void Core::requestAccessibility() {
    checkTrust(true);
    // Started directly, never through a shell; nothing opens where no known
    // settings program is installed.
    if (const auto program = accessibilitySettings([](const QString& name) {
            return QStandardPaths::findExecutable(name);
        })) {
        QProcess::startDetached(program->first, program->second);
    }
}

void Core::showOnboarding() {
    if (!onboarding_) {
        if (!onboardingFactory_) return;
        const std::weak_ptr<int> weak = alive_;
        onboarding_ = onboardingFactory_(*state_, [this, weak] {
            if (!weak.expired()) finishOnboarding();
        });
        if (!onboarding_) return;
        onboardingListens_.store(true);
    }
    onboarding_->show();
}

void Core::finishOnboarding() {
    if (!store_->updateSettings([](Settings& settings) { settings.onboarded = true; })) {
        logLine(QStringLiteral("settings.json unreadable, the walkthrough will show again next launch"));
    }
    if (!onboarding_) return;
    onboardingListens_.store(false);
    onboarding_->close();
    // Usually called from inside the session's own callback: it is released
    // once that call has returned, from the event loop.
    std::shared_ptr<OnboardingSession> finished(onboarding_.release());
    main_.async([finished]() mutable { finished.reset(); });
}

void Core::quit() {
    saveNow();
    QCoreApplication::quit();
}

void Core::refreshNotices() {
    const auto present = [](std::initializer_list<const std::optional<QString>*> lines) {
        QStringList list;
        for (const std::optional<QString>* line : lines) {
            if (*line) list.append(**line);
        }
        return list;
    };
    QStringList notices = present({&settingsNotice_, &writeNotice_});
    notices += setAsideNotices_;
    notices += present({&packFiles_->shareNotice()});
    // A key the desktop refused would otherwise just be missing from the page.
    for (const GlobalHotKey* key : {&hotKeys_->modeKey(), &hotKeys_->teachKey()}) {
        if (key->problem()) notices.append(*key->problem());
    }
    state_->setNews(present({&trustNews_, &packFiles_->shareNews()}));
    state_->setNotices(notices);
}

void Core::tellResult(const QString& text) {
    if (panelShown_ && panelShown_()) return;
    bubble_->show(News::resultBubble(text), mousePoint(),
                  std::max(resultBubbleSeconds, SettingLimits::bubbleSeconds(settings_)));
    bubble_->announce();
}

void Core::showTeachBubble(const Hint& hint, double seconds) { bubble_->show(hint, mousePoint(), seconds); }

void Core::hideTeachBubble() { bubble_->hide(); }

double Core::bubbleSeconds() const { return SettingLimits::bubbleSeconds(settings_); }

bool Core::teachingShown() const { return state_->teaching(); }

void Core::setTeachingShown(bool teaching) { state_->setTeaching(teaching); }

void Core::setPackNotice(const std::optional<QString>& notice) { state_->setPackNotice(notice); }

void Core::suspendModeKey() { hotKeys_->modeKey().registerShortcut(std::nullopt); }

void Core::restoreModeKey() {
    hotKeys_->modeKey().registerShortcut(Shortcut::parse(settings_.modeShortcut));
    refreshNotices();
}

std::optional<Shortcut> Core::teachKeyShortcut() const { return hotKeys_->teachKey().shortcut(); }

QString Core::modeShortcutSetting() const { return settings_.modeShortcut; }

const QList<Pack>& Core::loadedPacks() const { return reloading_->packs(); }

void Core::editOverrides(const QString& file, const std::function<void(PackOverride&)>& change) {
    editing_->editOverrides(file, change);
}

QPointF Core::mousePoint() const { return QPointF(QCursor::pos()); }

}  // namespace tipwell
