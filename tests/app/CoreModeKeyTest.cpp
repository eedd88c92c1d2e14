// The mode key, the mode and on/off switches and the launch reminder on a
// running coordinator: fake hot keys, virtual time, a throw-away store.

#include "CoreFixture.h"

#include "app/GlobalHotKey.h"

namespace tipwell::testing {
namespace {

const QString offText = QStringLiteral("Tipwell is off. Press 3 times quickly to turn it on");

class CoreModeKey : public CoreFixture {
protected:
    QByteArray settingsBytes() const { return readSettingsBytes(base); }
    void writeSettingsBytes(const QByteArray& bytes) { testing::writeSettingsBytes(base, bytes); }
};

TEST_F(CoreModeKey, PressesSwitchTheModeAndATriplePressTurnsHintsOffAndOn) {
    start({{QStringLiteral("mode"), QStringLiteral("strict")}});
    ASSERT_TRUE(os.hotKeys.registered.contains(GlobalHotKey::modeId));
    struct Step {
        double at;  // seconds after the first press
        QString text;
        bool strict;
        bool enabled;
    };
    const Step steps[] = {
        {0.0, QStringLiteral("Relaxed mode: fewer repeats"), false, true},
        {0.3, QStringLiteral("Strict mode: every hint, every time"), true, true},
        {0.6, offText, true, false},  // the third press within a second
        {2.0, offText, true, false},  // hints off: a reminder, nothing changes
        {2.5, offText, true, false},
        {3.0, QStringLiteral("Tipwell is on, Strict mode"), true, true},  // exactly one second after 2.0
        {4.5, QStringLiteral("Relaxed mode: fewer repeats"), false, true},
        {5.6, QStringLiteral("Strict mode: every hint, every time"), true, true},  // 1.1 s: a new burst
        {5.7, QStringLiteral("Relaxed mode: fewer repeats"), false, true},
    };
    double now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        os.time.advance(step.at - now);
        now = step.at;
        const size_t shown = bubble->shown.size();
        os.hotKeys.press(GlobalHotKey::modeId);
        ASSERT_EQ(bubble->shown.size(), shown + 1);
        const Hint& hint = bubble->shown.back().hint;
        EXPECT_EQ(hint.text, step.text);
        EXPECT_EQ(hint.keys, QStringLiteral("⌃⌥⌘ K"));
        EXPECT_EQ(hint.key, QStringLiteral("mode"));
        EXPECT_FALSE(hint.appName);
        EXPECT_FALSE(hint.shortcut);
        EXPECT_DOUBLE_EQ(bubble->shown.back().seconds, 2.8);
        EXPECT_EQ(core->state().strict(), step.strict);
        EXPECT_EQ(core->state().enabled(), step.enabled);
        const Settings saved = Store(base).loadSettings();
        EXPECT_EQ(saved.isStrict(), step.strict);
        EXPECT_EQ(saved.enabled, step.enabled);
    }
    // The mode bubbles count nowhere.
    EXPECT_EQ(core->state().shownToday(), 0);
    EXPECT_TRUE(core->state().recent().isEmpty());
}

// A key the desktop refuses is not just left off the home page: a notice
// says which key and why, until a reload gets it.
TEST_F(CoreModeKey, ARefusedKeyIsANoticeWithItsCause) {
    struct Case {
        const char* name;
        bool taken;
        bool noSuper;
        QString notice;
    };
    const Case cases[] = {
        {"held by another program", true, false, QStringLiteral("The mode key ⌃ + ⌥ + ⌘ + K is taken by another program")},
        {"no Super key", false, true,
         QStringLiteral("The mode key ⌃ + ⌥ + ⌘ + K can't work: this keyboard has no Super key mapped")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        makeCore();
        os.hotKeys.taken.clear();
        if (c.taken) os.hotKeys.taken << qMakePair(40, std::uint32_t{0x1900});
        os.hotKeys.noCommandKey = c.noSuper;
        start({{QStringLiteral("teachShortcut"), QStringLiteral("⌃⌥T")}});
        EXPECT_FALSE(os.hotKeys.registered.contains(GlobalHotKey::modeId));
        EXPECT_FALSE(core->state().modeShortcut());
        EXPECT_EQ(core->state().notices(), QStringList{c.notice});
        // The teach key, without Super, is had and says nothing.
        EXPECT_TRUE(os.hotKeys.registered.contains(GlobalHotKey::teachId));

        os.hotKeys.taken.clear();
        os.hotKeys.noCommandKey = false;
        core->reloadRules();
        os.time.advance(0.3);
        EXPECT_TRUE(os.hotKeys.registered.contains(GlobalHotKey::modeId));
        EXPECT_TRUE(core->state().notices().isEmpty());
    }
}

// settings.json that does not decode: every switch still happens for this
// run, is logged, and the user hears once that it was not saved.
TEST_F(CoreModeKey, AnUndecodableSettingsFileNeverStopsASwitch) {
    start();
    LogCapture log;
    const QByteArray broken = "{\"mode\": \"strict\",";
    writeSettingsBytes(broken);
    const QString notice = QStringLiteral("Couldn't save that switch: settings.json can't be read");

    core->setMode(true);
    EXPECT_TRUE(core->state().strict());
    EXPECT_TRUE(core->settings().isStrict());
    EXPECT_EQ(core->state().packNotice(), notice);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Tipwell: settings.json unreadable, mode not saved")));

    // Told once: a later failure does not bring the notice back.
    core->state().setPackNotice(std::nullopt);
    core->setEnabled(false);
    EXPECT_FALSE(core->state().enabled());
    EXPECT_FALSE(core->settings().enabled);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Tipwell: settings.json unreadable, on/off not saved")));
    EXPECT_FALSE(core->state().packNotice());

    // The mode key too.
    os.hotKeys.press(GlobalHotKey::modeId);
    EXPECT_TRUE(core->state().strict());
    ASSERT_FALSE(bubble->shown.empty());
    EXPECT_EQ(bubble->shown.back().hint.text, offText);  // hints are off: a reminder
    os.time.advance(2);
    os.hotKeys.press(GlobalHotKey::modeId);
    os.hotKeys.press(GlobalHotKey::modeId);
    os.hotKeys.press(GlobalHotKey::modeId);
    EXPECT_TRUE(core->state().enabled());
    EXPECT_EQ(settingsBytes(), broken);  // never overwritten

    // Once a switch is saved again, a new failure is told again.
    ASSERT_TRUE(core->state().strict());
    writeSettings({{QStringLiteral("mode"), QStringLiteral("strict")}});
    core->setMode(false);
    EXPECT_FALSE(Store(base).loadSettings().isStrict());
    EXPECT_FALSE(core->state().packNotice());
    writeSettingsBytes(broken);
    core->setMode(true);
    EXPECT_EQ(core->state().packNotice(), notice);
}

TEST_F(CoreModeKey, LaunchReminderWhenHintsAreStillOff) {
    struct Case {
        const char* what;
        double bubbleSeconds;
        bool turnedOnEarly;
        std::optional<double> seconds;  // the reminder's time on screen, if shown
    };
    const Case cases[] = {
        {"at least four seconds", 2.8, false, 4.0},
        {"or the longer bubble time", 6.0, false, 6.0},
        {"not when hints came on meanwhile", 2.8, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeCore();
        start({{QStringLiteral("enabled"), false}, {QStringLiteral("bubbleSeconds"), c.bubbleSeconds}});
        os.time.advance(1.4);
        EXPECT_TRUE(bubble->shown.empty());
        if (c.turnedOnEarly) core->setEnabled(true);
        os.time.advance(0.1);
        if (!c.seconds) {
            EXPECT_TRUE(bubble->shown.empty());
            continue;
        }
        ASSERT_EQ(bubble->shown.size(), 1u);
        EXPECT_EQ(bubble->shown[0].hint.text, offText);
        EXPECT_EQ(bubble->shown[0].hint.keys, QStringLiteral("⌃⌥⌘ K"));
        EXPECT_EQ(bubble->shown[0].hint.key, QStringLiteral("mode"));
        EXPECT_DOUBLE_EQ(bubble->shown[0].seconds, *c.seconds);
    }
}

// Teaching holds the mode key's combination: a reload meanwhile (here the
// debounced one a file change asks for) leaves the mode key unregistered.
TEST_F(CoreModeKey, AReloadWhileTeachingLeavesTheModeKeyUnregistered) {
    start();
    ASSERT_TRUE(os.hotKeys.registered.contains(GlobalHotKey::modeId));
    // What starting to teach does to the mode key.
    core->state().setTeaching(true);
    core->hotKey().registerShortcut(std::nullopt);

    core->scheduleReload();
    os.time.advance(0.3);
    EXPECT_FALSE(os.hotKeys.registered.contains(GlobalHotKey::modeId));
    EXPECT_FALSE(core->hotKey().shortcut());
    EXPECT_TRUE(os.hotKeys.registered.contains(GlobalHotKey::teachId));
    EXPECT_EQ(core->state().modeShortcut(), QStringLiteral("⌃ + ⌥ + ⌘ + K"));  // the setting, still shown
    os.hotKeys.press(GlobalHotKey::modeId);
    EXPECT_TRUE(bubble->shown.empty());

    // The teach key is compared with the mode setting, not with the key that
    // happens to be unregistered.
    LogCapture log;
    writeSettings({{QStringLiteral("teachShortcut"), QStringLiteral("⌃⌥⌘K")}});
    core->scheduleReload();
    os.time.advance(0.3);
    EXPECT_FALSE(os.hotKeys.registered.contains(GlobalHotKey::teachId));
    EXPECT_FALSE(core->state().teachShortcut());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Tipwell: teachShortcut is the same as modeShortcut, skipped")));

    // Teaching over: the next reload registers the mode key again.
    core->state().setTeaching(false);
    core->reloadRules();
    os.time.runUntilIdle();
    EXPECT_TRUE(os.hotKeys.registered.contains(GlobalHotKey::modeId));
    EXPECT_EQ(core->state().modeShortcut(), QStringLiteral("⌃ + ⌥ + ⌘ + K"));
}

}  // namespace
}  // namespace tipwell::testing
