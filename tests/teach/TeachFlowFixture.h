#pragma once
// The teach flow alone: `Teaching` over a host that records what the flow
// asks of the program around it, a store in a throw-away folder, and the
// event tap and engine of the fake platform bringing it clicks and keys.

#include "engine/Engine.h"
#include "engine/EventTap.h"
#include "model/KeyLayout.h"
#include "model/KeyLayoutSwitch.h"
#include "model/Settings.h"
#include "platform/Platform.h"
#include "store/Store.h"
#include "teach/TeachHost.h"
#include "teach/TeachSupport.h"
#include "teach/Teaching.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tipwell::testing {

// Answers for the coordinator and remembers what it was told.
class RecordingTeachHost : public TeachHost {
public:
    struct Bubble {
        struct Shown {
            Hint hint;
            double seconds = 0;
        };
        std::vector<Shown> shown;
        int hides = 0;
    };

    void showTeachBubble(const Hint& hint, double seconds) override { bubble.shown.push_back({hint, seconds}); }
    void hideTeachBubble() override { ++bubble.hides; }
    double bubbleSeconds() const override { return bubbleSecondsSetting; }

    bool teachingShown() const override { return teaching; }
    void setTeachingShown(bool shown) override { teaching = shown; }
    void setPackNotice(const std::optional<QString>& notice) override { packNotice = notice; }
    void tellResult(const QString& text) override { told.append(text); }

    void suspendModeKey() override { modeKeyRegistered = false; }
    void restoreModeKey() override { modeKeyRegistered = true; }
    std::optional<Shortcut> teachKeyShortcut() const override { return Shortcut::parse(Settings().teachShortcut); }
    QString modeShortcutSetting() const override { return Settings().modeShortcut; }

    const QList<Pack>& loadedPacks() const override { return packs; }
    QSet<qint32>& webAccessibilitySwitched() override { return webAccessibility; }
    void editOverrides(const QString& file, const std::function<void(PackOverride&)>&) override {
        editedOverrides.append(file);
    }
    void watchRuleFiles() override { ++watches; }

    Bubble bubble;
    double bubbleSecondsSetting = SettingLimits::bubbleSeconds(Settings());
    bool teaching = false;
    std::optional<QString> packNotice;
    QStringList told;
    bool modeKeyRegistered = true;
    QList<Pack> packs;
    QSet<qint32> webAccessibility;
    QStringList editedOverrides;
    int watches = 0;
};

class TeachFlowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        base = dir.path() + QStringLiteral("/Tipwell");
        store = std::make_unique<Store>(base);
        tap = std::make_unique<EventTap>();
        teaching = std::make_unique<Teaching>(*Platform::current().mainThread, *tap, *store, host);
    }

    void TearDown() override {
        // The tap thread first: its callbacks reach the teach flow.
        tap->stop();
        if (KeyboardLayoutProvider* provider = Platform::current().keyboardLayout) provider->setOnChange({});
        KeyLayout::shared().setProvider(nullptr);
    }

    // What the coordinator's start does for teaching: the keyboard layout
    // followed, the store and its packs, and clicks and keys brought to the
    // flow while the permission allows the tap.
    void start() {
        KeyboardLayoutProvider* provider = Platform::current().keyboardLayout;
        KeyLayoutSwitch::follow(provider);
        KeyLayoutSwitch::onSwitch(&layoutReceiver, [this] { teaching->layoutSwitched(); });
        store->prepare();
        host.packs = store->loadPacks().first;
        engine.configure(Settings(), host.packs);

        engine.onResult = [this](const std::optional<Hint>&, const ElementInfo& info, MouseAction action,
                                 QPointF point) {
            if (teaching->teachWantsClick()) teaching->teachClick(info, action, point);
        };
        tap->onMouseDown = [this](QPointF at) { engine.mouseDown(at); };
        tap->onMouseUp = [this](QPointF at, int clickCount, bool right, double time) {
            engine.mouseUp(at, clickCount, right, time);
        };
        MainThreadScheduler* main = Platform::current().mainThread;
        tap->onTeachKey = [this, main](const Shortcut& shortcut) {
            main->async([this, shortcut] { teaching->teachKey(shortcut); });
        };
        if (Platform::current().accessibility->isProcessTrusted(false)) tap->start();
        os.time.runUntilIdle();
    }

    fake::FakePlatform os;
    ScopedPlatform use{os.platform()};
    QTemporaryDir dir;
    QString base;
    RecordingTeachHost host;
    RecordingTeachHost::Bubble* bubble = &host.bubble;
    std::unique_ptr<Store> store;
    std::unique_ptr<Teaching> teaching;
    Engine engine;
    QObject layoutReceiver;
    std::unique_ptr<EventTap> tap;
};

class TeachFlow : public TeachSteps<TeachFlowFixture> {
protected:
    void SetUp() override {
        TeachFlowFixture::SetUp();
        prompt = std::make_shared<RecordingPrompt>();
        teaching->setTeachPrompt(prompt);
        teaching->setChromiumTest([this](qint32 pid) { return chromium.contains(pid); });
        os.keyboard.select(QStringLiteral("us"));
        mail = makeMail(os);
    }

    void startTeachingApp() {
        start();
        ASSERT_TRUE(tap->isRunning());
    }

    // The teach hot key's handler, as the coordinator calls it.
    void teachHotKey() {
        teaching->teachHotKeyPressed();
        os.time.runUntilIdle();
    }
    // Teach key, a click on Archive: waiting for its keys.
    void upToTheKeys() {
        teachHotKey();
        clickAt(archiveAt);
        ASSERT_EQ(teaching->teachStep().kind, TeachStep::Kind::keys);
    }

    bool modeKeyRegistered() const { return host.modeKeyRegistered; }
    void expectIdle() const {
        EXPECT_EQ(teaching->teachStep(), TeachStep::idle());
        EXPECT_FALSE(host.teachingShown());
        EXPECT_FALSE(tap->teachKeys.load());
        EXPECT_TRUE(modeKeyRegistered());
    }

    std::shared_ptr<RecordingPrompt> prompt;
    QSet<qint32> chromium;
    FakeApp mail;
};

}  // namespace tipwell::testing
