#pragma once
// The coordinator: owns the UI state, the store, the engine, the event tap
// and the hint bubble, and the collaborators that do the work: the click
// decision, counter saving, rule reloading, the hot keys, pack editing,
// pack-file actions and teaching. It starts them, wires the tap's and the
// engine's reports to them, checks the permission, shows the walkthrough and
// serves every operation of the panel, mostly by passing it on. Main thread
// only; work that starts on other threads reaches it through the main-thread
// scheduler. All of its time comes from the platform's clock and scheduler.

#include "app/ClickDecision.h"
#include "app/CoreActions.h"
#include "app/CounterSaving.h"
#include "app/HotKeySwitches.h"
#include "app/PackEditing.h"
#include "app/PackFileActions.h"
#include "app/RuleReloading.h"
#include "engine/Engine.h"
#include "hint/HintPresenter.h"
#include "model/ElementInfo.h"
#include "model/Pack.h"
#include "model/Savings.h"
#include "model/Settings.h"
#include "platform/DelayedWork.h"
#include "platform/Workspace.h"
#include "store/PackOverrides.h"
#include "store/Store.h"
#include "teach/Teach.h"
#include "teach/TeachHost.h"
#include "teach/Teaching.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QKeyEvent;

namespace tipwell {

class AppState;
class Clock;
class EventTap;
class GlobalHotKey;
class MainThreadScheduler;
class OnboardingSession;
class SerialQueue;
class TeachPrompt;

class Core : public QObject, public CoreActions, private TeachHost {
    Q_OBJECT
public:
    // The parts tests and the benchmark replace; what is left empty is made
    // as the program makes it.
    struct Parts {
        std::optional<QString> storeBase;          // default: the user's data folder
        std::unique_ptr<HintPresenter> bubble;
        std::unique_ptr<Engine> engine;
        // Where every reload reads the rule files.
        std::unique_ptr<SerialQueue> packQueue;
        // The two threads reloads take turns to read on (made with the
        // default pack queue; with a given one and none here, a reload
        // reads on the pack queue itself).
        std::array<std::unique_ptr<SerialQueue>, 2> packReaders;
        // The state the tray icon already shows, made before the coordinator
        // and gone after it.
        AppState* state = nullptr;
        // settings.json as read for the tray icon (readLook), taken by the
        // start instead of a second read.
        std::optional<Store::SettingsRead> settings;
    };

    // Once per process, before the first reload: blocks of a megabyte or
    // more (a large pack's rule list) are mapped apart and unmapped when
    // freed, however large the blocks freed before them were.
    static void prepareHeap() { RuleReloading::prepareHeap(); }

    // Builds everything with default settings; reads no file and starts
    // nothing, and needs no display.
    Core();
    explicit Core(Parts parts);
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Start-up, once: keyboard layout, store, saved state, rules, callbacks,
    // then the walkthrough or the permission check.
    void start(const QStringList& arguments);
    // The mode and the on/off switch as settings.json has them, so that the
    // tray icon is first drawn as it stays; the read goes on to start() in
    // Parts::settings.
    static Store::SettingsRead readLook(const Store& store, AppState& state);
    // The saved counters are read: only from then on are they written.
    bool started() const { return saving_->started(); }

    AppState& state() override { return *state_; }
    Store& store() { return *store_; }
    Engine& engine() { return *engine_; }
    EventTap& tap() { return *tap_; }
    HintPresenter& bubble() { return *bubble_; }
    GlobalHotKey& hotKey() { return hotKeys_->modeKey(); }
    GlobalHotKey& teachHotKey() { return hotKeys_->teachKey(); }
    const Settings& settings() const { return settings_; }
    const Stats& stats() const { return saving_->stats(); }
    const Savings& savings() const { return saving_->savings(); }
    CounterSaving& saving() { return *saving_; }
    const QHash<QString, QSet<QString>>& bareLetters() const { return reloading_->bareLetters(); }
    const QSet<QString>& webAccessibilityApps() const { return reloading_->webAccessibilityApps(); }
    RuleReloading& reloading() { return *reloading_; }
    const QSet<qint32>& webAccessibilityDone() const { return webAccessibilityDone_; }

    // --- click decision
    // The engine's report of one click: the teach step, the inspector, the
    // wait before a plain-key hint, the repeat filter, the paused, muted,
    // learned and cooldown tests, then the bubble.
    void handle(const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action, QPointF point,
                bool waited) {
        clicks_->handle(hint, info, action, point, waited);
    }
    void doubleClicked() { clicks_->doubleClicked(); }
    void refreshCounters() { saving_->refreshCounters(); }
    void mute(const QString& hintKey) override { clicks_->mute(hintKey); }
    void unmuteAll() override { clicks_->unmuteAll(); }

    // --- crediting, day roll and saving
    void shortcutUsed(const Shortcut& shortcut) { saving_->shortcutUsed(shortcut); }
    void rollDay() { saving_->rollDay(); }
    void scheduleSave() { saving_->scheduleSave(); }
    void saveNow() override { saving_->saveNow(); }
    void refreshSavings() override { saving_->refreshSavings(); }
    QString todayKey() const { return saving_->todayKey(); }
    static constexpr double saveDelay = CounterSaving::saveDelay;
    static constexpr double longestUnsaved = CounterSaving::longestUnsaved;

    // --- rules
    void reloadRules() { reloading_->reloadRules(); }
    // The loaded packs without the switched-off ones, with the user's edits,
    // as the engine has them.
    QList<Pack> activePacks() const { return reloading_->active(); }
    void watchRuleFiles() override { reloading_->watchRuleFiles(); }
    void scheduleReload() { reloading_->scheduleReload(); }

    // --- switches and the mode key
    void setEnabled(bool enabled) override { hotKeys_->setEnabled(enabled); }
    void setMode(bool strict) override { hotKeys_->setMode(strict); }
    void toggleModeFromHotKey() { hotKeys_->toggleModeFromHotKey(); }
    void remindOffAtLaunch() { hotKeys_->remindOffAtLaunch(); }

    // --- pack and shortcut editing
    void setGroup(const AppGroup& group, bool enabled) override { editing_->setGroup(group, enabled); }
    void setShortcut(const ShortcutRow& row, bool enabled) override { editing_->setShortcut(row, enabled); }
    void deleteShortcut(const ShortcutRow& row) override { editing_->deleteShortcut(row); }
    void resetGroup(const AppGroup& group) override { editing_->resetGroup(group); }
    void captureKeys(const ShortcutRow& row) override { editing_->captureKeys(row); }
    void stopCapturingKeys() override { editing_->stopCapturingKeys(); }
    void copyInspected() override { editing_->copyInspected(); }
    static std::optional<Shortcut> shortcut(const QKeyEvent& event) { return PackEditing::shortcut(event); }
    bool capturingKeys() const { return editing_->capturingKeys(); }

    // --- pack files and the share image
    void importPack() override { packFiles_->importPack(); }
    void removePack(const QString& file) override { packFiles_->removePack(file); }
    void exportGroup(const AppGroup& group) override { packFiles_->exportGroup(group); }
    void saveShareCard() override { packFiles_->saveShareCard(); }
    void openDataFolder() override { packFiles_->openDataFolder(); }

    // --- teaching
    void startTeaching() override { teaching_->startTeaching(); }
    void cancelTeaching(const std::optional<QString>& message) override { teaching_->cancelTeaching(message); }
    bool teachWantsClick() const { return teaching_->teachWantsClick(); }
    void teachClick(const ElementInfo& info, MouseAction action, QPointF point) {
        teaching_->teachClick(info, action, point);
    }
    void teachKey(const Shortcut& shortcut) { teaching_->teachKey(shortcut); }
    void teachHotKeyPressed() { teaching_->teachHotKeyPressed(); }
    const TeachStep& teachStep() const { return teaching_->teachStep(); }
    bool confirming() const { return teaching_->confirming(); }
    // The hint text of a taught element (the rule of Teach::hintText).
    static QString hintText(const QString& label, const std::optional<QString>& help) {
        return Teach::hintText(label, help);
    }
    void setTeachPrompt(std::shared_ptr<TeachPrompt> prompt) { teaching_->setTeachPrompt(std::move(prompt)); }
    using ChromiumTest = Teaching::ChromiumTest;
    void setChromiumTest(ChromiumTest test) { teaching_->setChromiumTest(std::move(test)); }
    Teaching& teaching() { return *teaching_; }

    // --- walkthrough, permission and quitting
    void showOnboarding() override;
    void finishOnboarding() override;
    void requestAccessibility() override;
    void quit() override;
    bool onboardingOpen() const { return onboarding_ != nullptr; }

    // --- what the upper layers supply
    using ShareCardRenderer = PackFileActions::ShareCardRenderer;
    void setShareCardRenderer(ShareCardRenderer renderer) { packFiles_->setShareCardRenderer(std::move(renderer)); }
    // The open and save dialogs; the desktop's own when none is set.
    void setFileChooser(std::unique_ptr<FileChooser> chooser) { packFiles_->setFileChooser(std::move(chooser)); }
    using OnboardingFactory =
        std::function<std::unique_ptr<OnboardingSession>(AppState& state, std::function<void()> onFinish)>;
    void setOnboardingFactory(OnboardingFactory factory) { onboardingFactory_ = std::move(factory); }
    // Whether the panel is on screen; without one it counts as closed.
    using PanelShown = std::function<bool()>;
    void setPanelShown(PanelShown shown) { panelShown_ = std::move(shown); }

    // The pointer, global top-left coordinates: where the coordinator's own
    // bubbles go.
    QPointF mousePoint() const;
    static constexpr double trustPollSeconds = 1.5;
    // The least time the bubbles of the coordinator's own news stay up: long
    // enough to read two lines.
    static constexpr double trustBubbleSeconds = 8.0;
    static constexpr double resultBubbleSeconds = 4.0;

    // The desktop's accessibility settings program and its arguments, among
    // the known ones that `findExecutable` finds (a path, or empty).
    using ProgramFinder = std::function<QString(const QString& name)>;
    static std::optional<std::pair<QString, QStringList>> accessibilitySettings(const ProgramFinder& findExecutable);

private:
    void wireCallbacks();
    // The packs just put in place, passed on to the engine, the tap and the
    // counters.
    void rulesApplied();
    // What settings.json says, put in place: at start-up before the packs
    // are read, then with every reload.
    void applySettings(Settings settings, const std::optional<QString>& notice);
    void checkTrust(bool prompt);
    // The permission as just read: starts the tap, or polls again later.
    void trustRead(bool trusted);
    // One poll on the trust queue: the read can wait seconds on a desktop
    // whose accessibility bus is slow or gone.
    void pollTrust();
    // The desktop's accessibility was off and asking switched it on.
    void accessibilitySwitchedOn();
    void applicationActivated(const std::optional<RunningApplication>& app);
    // Switches the web accessibility of the applications that need it; only
    // while trusted. With `complete`, `apps` is every running application
    // and processes no longer running leave the done set.
    void switchWebAccessibility(const QList<RunningApplication>& apps, bool complete);
    // The home page's news and notices from what the permission check, the
    // settings, the store's writes and the share card last said.
    void refreshNotices();
    // The result of something asked for in the panel, also as a bubble when
    // the panel has closed meanwhile (a dialog or the file manager took its
    // place); the panel keeps showing it when it opens again.
    void tellResult(const QString& text) override;

    // What the teach flow asks of the coordinator.
    void showTeachBubble(const Hint& hint, double seconds) override;
    void hideTeachBubble() override;
    double bubbleSeconds() const override;
    bool teachingShown() const override;
    void setTeachingShown(bool teaching) override;
    void setPackNotice(const std::optional<QString>& notice) override;
    void suspendModeKey() override;
    void restoreModeKey() override;
    std::optional<Shortcut> teachKeyShortcut() const override;
    QString modeShortcutSetting() const override;
    const QList<Pack>& loadedPacks() const override;
    QSet<qint32>& webAccessibilitySwitched() override { return webAccessibilityDone_; }
    void editOverrides(const QString& file, const std::function<void(PackOverride&)>& change) override;

    // Held strongly only here: closures on other threads and queued work
    // hold it weakly and do nothing once the coordinator is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Clock& clock_;
    MainThreadScheduler& main_;

    std::unique_ptr<AppState> ownState_;  // none when given one
    AppState* state_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<SerialQueue> typingQueue_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<HintPresenter> bubble_;

    Settings settings_;
    QSet<qint32> webAccessibilityDone_;
    DelayedWork trustTimer_;
    std::unique_ptr<SerialQueue> trustQueue_;
    bool trustPolling_ = false;  // a poll's read is on its way
    std::optional<Store::SettingsRead> startSettings_;  // until start()
    std::optional<QString> settingsNotice_;  // settings.json values not used
    std::optional<QString> writeNotice_;     // store files that cannot be written
    QStringList setAsideNotices_;            // state files that could not be read, set aside
    std::optional<QString> trustNews_;       // the desktop's accessibility switched on by this run
    std::unique_ptr<OnboardingSession> onboarding_;
    std::atomic<bool> onboardingListens_{false};  // read on the tap thread
    std::atomic<bool> bubblePrepareAsked_{false};  // set on the tap thread
    OnboardingFactory onboardingFactory_;
    PanelShown panelShown_;
    int activationObserver_ = 0;
    bool layoutObserved_ = false;

    // The collaborators, after what they are given.
    std::unique_ptr<RuleReloading> reloading_;
    std::unique_ptr<HotKeySwitches> hotKeys_;
    std::unique_ptr<CounterSaving> saving_;
    std::unique_ptr<PackEditing> editing_;
    std::unique_ptr<PackFileActions> packFiles_;
    std::unique_ptr<Teaching> teaching_;
    std::unique_ptr<ClickDecision> clicks_;

    // Last: stopped and gone before everything its callbacks reach.
    std::unique_ptr<EventTap> tap_;
};

}  // namespace tipwell
