// Start-up, the trust poll, web accessibility, rule loading and the
// walkthrough, on the fake platform and virtual time.

#include "CoreFixture.h"

#include "app/GlobalHotKey.h"
#include "app/OnboardingSession.h"
#include "engine/EventTap.h"
#include "model/DefaultPacks.h"
#include "model/KeyLayout.h"

#include <QJsonArray>

namespace tipwell::testing {
namespace {

using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

using CoreStartup = CoreFixture;

void writePack(const QString& base, const QString& file, const QByteArray& json) {
    QDir().mkpath(base + QStringLiteral("/Packs"));
    QFile out(base + QStringLiteral("/Packs/") + file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(json);
}

// A click in a simulated application, from the tap through the engine to
// the bubble.
TEST_F(CoreStartup, AClickOnAButtonEndsInItsBubble) {
    FakeApp editor = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    FakeElement window = editor.window(QStringLiteral("Doc"), {100, 100, 800, 600});
    window.toolbar(QRectF(100, 128, 800, 40)).button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
    writePack(base, QStringLiteral("editor.json"), R"({"name": "Editor", "apps": ["com.example.Editor"],
        "rules": [{"title": "Save", "keys": "⌘ S", "text": "Save the document"}]})");
    start({{QStringLiteral("worthItAfter"), 1}});
    ASSERT_TRUE(core->tap().isRunning());

    os.tap.deliver(FakePlatform::mouse(EventType::leftMouseDown, {120, 140}));
    os.tap.deliver(FakePlatform::mouse(EventType::leftMouseUp, {120, 140}));
    os.time.runUntilIdle();

    ASSERT_EQ(bubble->shown.size(), 1u);
    EXPECT_EQ(bubble->shown[0].hint.keys, QStringLiteral("⌘ S"));
    EXPECT_EQ(bubble->shown[0].hint.text, QStringLiteral("Save the document"));
    EXPECT_EQ(bubble->shown[0].point, QPointF(120, 140));

    // Pressing it credits it (the tap reads ⌘S from the key event).
    os.keyboard.select(QStringLiteral("us"));
    KeyLayout::shared().refresh();
    os.tap.deliver(FakePlatform::key(1, EventFlags::command));  // S
    os.time.runUntilIdle();
    EXPECT_EQ(core->stats().used.value(bubble->shown[0].hint.key), 1);
}

TEST_F(CoreStartup, LoadsTheSavedCountersAndTheRules) {
    QDir().mkpath(base + QStringLiteral("/State"));
    Stats saved;
    saved.shown.insert(QStringLiteral("menu|Save"), 7);
    saved.muted.insert(QStringLiteral("menu|Quit"));
    {
        Store store(base);
        ASSERT_TRUE(store.save(saved));
    }
    start({{QStringLiteral("mode"), QStringLiteral("strict")}, {QStringLiteral("enabled"), false}});
    EXPECT_EQ(core->stats().shown.value(QStringLiteral("menu|Save")), 7);
    EXPECT_EQ(core->state().mutedCount(), 1);
    EXPECT_TRUE(core->state().strict());
    EXPECT_FALSE(core->state().enabled());
    EXPECT_EQ(core->state().modeShortcut(), QStringLiteral("⌃ + ⌥ + ⌘ + K"));
    EXPECT_EQ(core->state().teachShortcut(), QStringLiteral("⌃⌥⌘T"));
    EXPECT_EQ(core->state().groups().size(), DefaultPacks::all().size());
    EXPECT_TRUE(core->state().packErrors().isEmpty());
}

// The start waits for the tray icon's first paint. Before it, the icon is
// drawn in the saved mode, and a quit or a lost display (both save) writes
// no counters: none have been read.
TEST_F(CoreStartup, BeforeTheStartTheLookIsReadAndNoCountersAreWritten) {
    QDir().mkpath(base + QStringLiteral("/State"));
    Stats saved;
    saved.shown.insert(QStringLiteral("menu|Save"), 7);
    ASSERT_TRUE(Store(base).save(saved));
    writeSettings({{QStringLiteral("mode"), QStringLiteral("strict")}, {QStringLiteral("enabled"), false}});

    Core::readLook(core->store(), core->state());
    EXPECT_TRUE(core->state().strict());
    EXPECT_FALSE(core->state().enabled());
    EXPECT_FALSE(core->started());
    {
        // Nothing is tried: the store would refuse the unread file, and say so.
        LogCapture log;
        core->saveNow();
        os.time.runUntilIdle();
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(Store(base).loadStats().value_or(Stats()).shown.value(QStringLiteral("menu|Save")), 7);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("/State/savings.json")));

    core->start({});
    os.time.runUntilIdle();
    EXPECT_TRUE(core->started());
    EXPECT_EQ(core->stats().shown.value(QStringLiteral("menu|Save")), 7);
    core->saveNow();
    EXPECT_EQ(Store(base).loadStats().value_or(Stats()).shown.value(QStringLiteral("menu|Save")), 7);
}

// settings.json is read once before the coordinator starts: the start takes
// the tray icon's read. A change saved after that read still arrives, with
// the start's reload; without a file at that read, the start reads the
// first settings its preparation writes.
TEST_F(CoreStartup, TheStartTakesTheSettingsReadForTheTrayIcon) {
    writeSettings({{QStringLiteral("mode"), QStringLiteral("strict")}, {QStringLiteral("enabled"), false}});
    AppState shown;
    Store::SettingsRead read = Core::readLook(Store(base), shown);
    EXPECT_TRUE(read.found);
    EXPECT_TRUE(shown.strict());
    makeCore(std::move(read));
    writeSettings({{QStringLiteral("worthItAfter"), 4}});

    core->start({});
    EXPECT_TRUE(core->settings().isStrict());
    EXPECT_FALSE(core->settings().enabled);
    os.time.runUntilIdle();
    EXPECT_FALSE(core->settings().isStrict());
    EXPECT_TRUE(core->settings().enabled);
    EXPECT_EQ(core->settings().worthItAfter, 4);
    EXPECT_TRUE(core->state().enabled());
}

TEST_F(CoreStartup, WithoutSettingsAtTheTrayIconsReadTheStartReadsTheFirstOnes) {
    AppState shown;
    Store::SettingsRead read = Core::readLook(Store(base), shown);
    EXPECT_FALSE(read.found);
    makeCore(std::move(read));

    core->start({});
    EXPECT_EQ(core->settings().disabledPacks, QStringList{QStringLiteral("browser-vimium.json")});
    EXPECT_FALSE(core->settings().onboarded);
}

TEST_F(CoreStartup, HotKeyTextsThatCannotBeUsedAreSkippedWithALogLine) {
    struct Case {
        const char* mode;
        const char* teach;
        std::optional<QString> modeText;
        std::optional<QString> teachText;
        QString line;
    };
    const QList<Case> cases{
        {"⌃⌥⌘K", "⌃⌥⌘K", QStringLiteral("⌃ + ⌥ + ⌘ + K"), std::nullopt,
         QStringLiteral("Tipwell: teachShortcut is the same as modeShortcut, skipped")},
        {"K", "⌃⌥⌘T", std::nullopt, QStringLiteral("⌃⌥⌘T"), QStringLiteral("Tipwell: can't read modeShortcut \"K\", skipped")},
        {"⌃⌥⌘K", "", QStringLiteral("⌃ + ⌥ + ⌘ + K"), std::nullopt,
         QStringLiteral("Tipwell: can't read teachShortcut \"\", skipped")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        makeCore();
        LogCapture log;
        start({{QStringLiteral("modeShortcut"), QString::fromUtf8(c.mode)},
               {QStringLiteral("teachShortcut"), QString::fromUtf8(c.teach)}});
        EXPECT_EQ(core->state().modeShortcut(), c.modeText);
        EXPECT_EQ(core->state().teachShortcut(), c.teachText);
        EXPECT_TRUE(log.lines.contains(c.line)) << log.lines.join(u'\n').toStdString();
    }
}

TEST_F(CoreStartup, ASwitchedOffPackKeepsItsGroupButReachesNeitherEngineNorTap) {
    os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
    os.workspace.activate(100);
    writePack(base, QStringLiteral("editor.json"), R"({"name": "Editor", "apps": ["com.example.Editor"],
        "enableWebAccessibility": true, "rules": [{"title": "Next", "keys": "N", "text": "Next"}]})");
    start({{QStringLiteral("disabledPacks"), QJsonArray{QStringLiteral("editor.json")}}});
    const QList<AppGroup>& groups = core->state().groups();
    EXPECT_TRUE(std::any_of(groups.cbegin(), groups.cend(),
                            [](const AppGroup& g) { return g.id == QLatin1String("com.example.Editor"); }));
    EXPECT_FALSE(core->bareLetters().contains(QStringLiteral("com.example.Editor")));
    EXPECT_TRUE(core->tap().letters().isEmpty());
    EXPECT_FALSE(core->webAccessibilityApps().contains(QStringLiteral("com.example.Editor")));
    const QList<Pack> active = core->activePacks();
    EXPECT_FALSE(std::any_of(active.cbegin(), active.cend(), [](const Pack& p) { return p.file == "editor.json"; }));
}

TEST_F(CoreStartup, AReloadClosesAPackPageWhoseGroupIsGone) {
    writePack(base, QStringLiteral("editor.json"), R"({"name": "Editor", "apps": ["com.example.Editor"],
        "rules": [{"title": "Next", "keys": "⌘ N", "text": "Next"}]})");
    start();
    core->state().setOpenGroup(QStringLiteral("com.example.Editor"));
    core->reloadRules();
    os.time.runUntilIdle();
    EXPECT_EQ(core->state().openGroup(), QStringLiteral("com.example.Editor"));
    QFile::remove(base + QStringLiteral("/Packs/editor.json"));
    core->reloadRules();
    os.time.runUntilIdle();
    EXPECT_EQ(core->state().openGroup(), std::nullopt);
}

// Web accessibility is switched on only while trusted, once per process, and
// ended processes leave the done set.
TEST_F(CoreStartup, WebAccessibilityOnlyWhileTrustedAndOncePerProcess) {
    writePack(base, QStringLiteral("web.json"), R"({"name": "Web", "apps": ["com.example.Web"],
        "enableWebAccessibility": true, "rules": [{"title": "Go", "keys": "⌘ G", "text": "Go"}]})");
    os.app(300, QStringLiteral("com.example.Web"), QStringLiteral("Web"));
    os.ax.trusted = false;
    start();
    EXPECT_FALSE(core->state().trusted());
    EXPECT_FALSE(core->tap().isRunning());
    EXPECT_EQ(os.ax.count(QStringLiteral("set"), QStringLiteral("AXManualAccessibility")), 0);
    os.workspace.activate(300);
    EXPECT_EQ(os.ax.count(QStringLiteral("set"), QStringLiteral("AXManualAccessibility")), 0);
    EXPECT_TRUE(core->webAccessibilityDone().isEmpty()) << "not marked done without a call made while trusted";

    // The poll notices the permission.
    os.ax.trusted = true;
    os.time.advance(1.4);
    EXPECT_FALSE(core->tap().isRunning());
    os.time.advance(0.1);
    EXPECT_TRUE(core->state().trusted());
    EXPECT_TRUE(core->tap().isRunning());
    EXPECT_EQ(os.ax.count(QStringLiteral("set"), QStringLiteral("AXManualAccessibility")), 1);
    EXPECT_EQ(core->webAccessibilityDone(), QSet<qint32>{300});

    core->reloadRules();
    os.time.runUntilIdle();
    os.workspace.activate(300);
    EXPECT_EQ(os.ax.count(QStringLiteral("set"), QStringLiteral("AXManualAccessibility")), 1) << "once per process";

    // The process ends; its id is forgotten at the next reload.
    os.workspace.apps.clear();
    core->reloadRules();
    os.time.runUntilIdle();
    EXPECT_TRUE(core->webAccessibilityDone().isEmpty());
    os.time.advance(10);
    EXPECT_EQ(os.ax.count(QStringLiteral("trusted")), 3)
        << "at start before and with the prompt, and one poll, which found the permission";
}

// On Linux asking switches the desktop's accessibility on at once, and
// applications that were already running stay unreadable until restarted.
TEST_F(CoreStartup, AccessibilitySwitchedOnByTipwellIsToldOnceInThePanelAndABubble) {
    const QString news = QStringLiteral(
        "Tipwell turned on accessibility. Restart apps that were already open so Tipwell can read them.");
    struct Case {
        const char* what;
        bool onBefore;
        bool promptSwitchesOn;
        bool told;
        bool panelOpen = false;  // the panel says it; a bubble would cover it
    };
    const Case cases[] = {
        {"off, and asking switched it on", false, true, true},
        {"on already, as at the next start", true, true, false},
        {"off, and asking did not switch it on", false, false, false},
        {"switched on with the panel open", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeCore();
        core->setPanelShown([&] { return c.panelOpen; });
        os.ax.trusted = c.onBefore;
        os.ax.promptSwitchesOn = c.promptSwitchesOn;
        start();
        EXPECT_EQ(core->state().trusted(), c.onBefore || c.promptSwitchesOn);
        EXPECT_EQ(core->state().news(), c.told ? QStringList{news} : QStringList{});
        EXPECT_TRUE(core->state().notices().isEmpty());
        const bool bubbled = c.told && !c.panelOpen;
        ASSERT_EQ(bubble->shown.size(), bubbled ? 1u : 0u);
        if (bubbled) {
            const Hint& hint = bubble->shown[0].hint;
            EXPECT_EQ(hint.text, QStringLiteral("Tipwell turned on accessibility"));
            EXPECT_EQ(hint.appName, QStringLiteral("Restart apps that were already open"));
            EXPECT_TRUE(hint.keys.isEmpty());
            EXPECT_GE(bubble->shown[0].seconds, Core::trustBubbleSeconds);
        }

        // Switched on later by the user, the poll finds it: Tipwell did not
        // switch it and says nothing; what it said stays said, once.
        os.ax.trusted = true;
        os.time.advance(10);
        EXPECT_TRUE(core->state().trusted());
        EXPECT_EQ(core->state().news(), c.told ? QStringList{news} : QStringList{});
        EXPECT_EQ(bubble->shown.size(), bubbled ? 1u : 0u);
    }
}

// The poll reads the permission on a queue of its own: on a desktop whose
// accessibility bus is slow each read can wait seconds, which the interface
// must not. Its answer is applied on the main thread.
TEST_F(CoreStartup, ThePermissionPollReadsOffTheMainThread) {
    os.ax.trusted = false;
    start();
    // At start, on the calling thread: whether it is on, then the prompt.
    ASSERT_EQ(os.ax.trustQueues.size(), 2);
    for (int poll = 0; poll < 3; ++poll) os.time.advance(Core::trustPollSeconds);
    const QStringList polls = os.ax.trustQueues.mid(2);
    EXPECT_EQ(polls, QStringList(3, QStringLiteral("Tipwell.trust")));
    EXPECT_FALSE(core->state().trusted());

    os.ax.trusted = true;
    os.time.advance(Core::trustPollSeconds);
    EXPECT_TRUE(core->state().trusted());
    EXPECT_TRUE(core->tap().isRunning());
    os.time.advance(10 * Core::trustPollSeconds);
    EXPECT_EQ(os.ax.trustQueues.size(), 6) << "no poll once trusted";
}

TEST_F(CoreStartup, ATapThatCannotStartKeepsThePollGoing) {
    os.tap.refuse = true;
    start();
    EXPECT_TRUE(core->state().trusted());
    EXPECT_FALSE(core->tap().isRunning());
    os.tap.refuse = false;
    os.time.advance(1.5);
    EXPECT_TRUE(core->tap().isRunning());
}

// A walkthrough the test controls.
struct FakeSession : OnboardingSession {
    explicit FakeSession(std::function<void()> finish, int* alive) : finish(std::move(finish)), alive(alive) {
        ++*alive;
    }
    ~FakeSession() override { --*alive; }
    void show() override { ++shows; }
    void close() override { ++closes; }
    // The walkthrough's last button: the finish callback, then more of its
    // own work after the callback returned.
    void done() {
        finish();
        afterFinish = shows;
    }
    std::function<void()> finish;
    int* alive;
    int shows = 0;
    int closes = 0;
    int afterFinish = -1;
};

class CoreWalkthrough : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        core->setOnboardingFactory([this](AppState&, std::function<void()> onFinish) {
            auto made = std::make_unique<FakeSession>(std::move(onFinish), &alive);
            session = made.get();
            return made;
        });
    }
    FakeSession* session = nullptr;
    int alive = 0;
};

TEST_F(CoreWalkthrough, WhenTheWalkthroughOpensAndWhetherThePermissionPromptShows) {
    struct Case {
        bool onboarded;
        QStringList arguments;
        bool opens;
        int prompts;
    };
    const QList<Case> cases{
        {false, {}, true, 0},
        {true, {}, false, 1},
        {true, {QStringLiteral("--onboarding")}, true, 0},
        {true, {QStringLiteral("--onboarding-step"), QStringLiteral("mode")}, true, 0},
        {true, {QStringLiteral("--onboarding-step")}, false, 1},
        {true, {QStringLiteral("--onboarding-step"), QStringLiteral("nowhere")}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString() + (c.onboarded ? " onboarded" : " first run"));
        makeCore();
        SetUp();
        session = nullptr;
        os.ax.trusted = false;
        os.ax.trustPrompts = 0;
        start({{QStringLiteral("onboarded"), c.onboarded}}, c.arguments);
        EXPECT_EQ(session != nullptr, c.opens);
        if (session) {
            EXPECT_EQ(session->shows, 1);
        }
        EXPECT_EQ(os.ax.trustPrompts, c.prompts);
    }
}

TEST_F(CoreWalkthrough, FinishingSavesOnboardedAndReleasesTheSessionAfterItsCallback) {
    start({{QStringLiteral("onboarded"), false}});
    ASSERT_NE(session, nullptr);
    core->showOnboarding();  // the panel's button re-uses the open one
    EXPECT_EQ(session->shows, 2);
    EXPECT_EQ(alive, 1);

    session->done();
    EXPECT_EQ(session->closes, 1);
    EXPECT_EQ(session->afterFinish, 2) << "still alive after its own callback";
    EXPECT_FALSE(core->onboardingOpen());
    EXPECT_EQ(alive, 1);
    os.time.runUntilIdle();
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(core->store().loadSettings().onboarded);
}

TEST_F(CoreWalkthrough, ASettingsFileThatDoesNotDecodeIsLeftAndLogged) {
    start({{QStringLiteral("onboarded"), false}});
    ASSERT_NE(session, nullptr);
    QFile file(base + QStringLiteral("/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    LogCapture log;
    session->done();
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("Tipwell: settings.json unreadable, the walkthrough will show again next launch")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{ not json"));
    EXPECT_FALSE(core->onboardingOpen());
}

TEST(CoreAccessibilitySettings, OpensOnlyAKnownSettingsProgram) {
    EXPECT_EQ(Core::accessibilitySettings([](const QString&) { return QString(); }), std::nullopt);
    const auto kde = Core::accessibilitySettings([](const QString& name) {
        return name == QLatin1String("systemsettings") ? QStringLiteral("/usr/bin/systemsettings") : QString();
    });
    ASSERT_TRUE(kde);
    EXPECT_EQ(kde->first, QStringLiteral("/usr/bin/systemsettings"));
    EXPECT_EQ(kde->second, QStringList{QStringLiteral("kcm_access")});
}

}  // namespace
}  // namespace tipwell::testing
