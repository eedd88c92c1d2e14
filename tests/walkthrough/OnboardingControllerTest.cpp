// The walkthrough controller end to end on the offscreen screen: the steps
// it starts on, the permission's automatic advance, the mode, finishing, the
// quick double Esc and what closing leaves behind. The lessons:
// OnboardingLessonsTest.cpp; the closing step: OnboardingClosingTest.cpp.

#include "OnboardingControllerFixture.h"

namespace tipwell {
namespace {

using namespace test;

TEST_F(OnboardingControllerTest, StartsOnTheStepNamedOnTheCommandLine) {
    struct Row {
        const char* step;
        Step expected;
        GlassPanelKind panel;
        Look look;
        bool listening;
    };
    const Row rows[] = {
        {"welcome", Step::welcome, GlassPanelKind::notch, Look::demo, false},
        {"permission", Step::permission, GlassPanelKind::notch, Look::hidden, false},
        {"tryIt", Step::tryIt, GlassPanelKind::card, Look::frosted, true},
        {"practice", Step::practice, GlassPanelKind::card, Look::frosted, true},
        {"mode", Step::mode, GlassPanelKind::card, Look::frosted, false},
        {"done", Step::done, GlassPanelKind::notch, Look::hidden, false},
        // A name that is no step leaves the tour at its start.
        {"Practice", Step::welcome, GlassPanelKind::notch, Look::demo, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        OnboardingController& c = shown(QString::fromLatin1(row.step));
        EXPECT_EQ(c.flow().step, row.expected);
        EXPECT_FALSE(c.flow().finished);
        GlassPanel* panel = panelOf(row.panel);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panelOf(row.panel == GlassPanelKind::notch ? GlassPanelKind::card : GlassPanelKind::notch),
                  nullptr);
        EXPECT_EQ(c.demo().model().look(), row.look);
        ASSERT_NE(c.demo().window(), nullptr);
        EXPECT_TRUE(c.demo().window()->isVisible());
        EXPECT_EQ(c.listening(), row.listening);
        controller.reset();
        flushDeletes();
    }
}

TEST_F(OnboardingControllerTest, ASecondShowKeepsTheStepTheUserIsOn) {
    OnboardingController& c = shown(QStringLiteral("practice"));
    c.practiceOnce();
    c.skipLessons();
    ASSERT_EQ(c.flow().step, Step::done);
    c.show();
    EXPECT_EQ(c.flow().step, Step::done);
    EXPECT_EQ(c.practiced(), 1);
    ASSERT_NE(c.notch(), nullptr);
    EXPECT_TRUE(c.notch()->isVisible());
}

TEST_F(OnboardingControllerTest, PermissionMovesOnOneSecondAfterTrustArrives) {
    OnboardingController& c = shown(QStringLiteral("permission"));
    // Without trust the main button asks and the step stays.
    c.primary();
    EXPECT_EQ(core.calls, QStringList{QStringLiteral("requestAccessibility")});
    EXPECT_EQ(c.flow().step, Step::permission);
    EXPECT_FALSE(c.advancePending());

    state.setTrusted(true);
    EXPECT_TRUE(c.trusted());
    EXPECT_TRUE(c.advancePending());
    os.time.advance(1.05);
    EXPECT_EQ(c.flow().step, Step::permission);
    os.time.advance(0.1);
    EXPECT_EQ(c.flow().step, Step::tryIt);
    EXPECT_FALSE(c.advancePending());
    // Nothing further is pending.
    os.time.advance(5);
    EXPECT_EQ(c.flow().step, Step::tryIt);
}

TEST_F(OnboardingControllerTest, ReachingPermissionAlreadyTrustedMovesOnToo) {
    state.setTrusted(true);
    OnboardingController& c = make();
    c.show();
    c.primary();
    ASSERT_EQ(c.flow().step, Step::permission);
    os.time.advance(1.2);
    EXPECT_EQ(c.flow().step, Step::tryIt);
}

TEST_F(OnboardingControllerTest, LeavingPermissionBeforeTheAdvanceCancelsIt) {
    struct Row {
        const char* move;
        std::function<void(OnboardingController&)> act;
        Step reached;
    };
    const std::vector<Row> rows = {
        {"back", [](OnboardingController& c) { c.back(); }, Step::welcome},
        {"skip for now", [](OnboardingController& c) { c.skip(); }, Step::tryIt},
        {"skip", [](OnboardingController& c) { c.skipLessons(); }, Step::done},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.move);
        state.setTrusted(false);
        OnboardingController& c = shown(QStringLiteral("permission"));
        state.setTrusted(true);
        os.time.advance(0.5);
        row.act(c);
        EXPECT_EQ(c.flow().step, row.reached);
        EXPECT_FALSE(c.advancePending());
        os.time.advance(2);
        EXPECT_EQ(c.flow().step, row.reached);
        controller.reset();
        flushDeletes();
    }
}

// The panel a step leaves fades out showing that step, not the next one's
// section of the same panel.
TEST_F(OnboardingControllerTest, APanelFadingOutKeepsTheSectionItHad) {
    struct Row {
        const char* from;
        std::function<void(OnboardingController&)> act;
        GlassPanelKind leaving;
        const char* kept;
        const char* notShown;
    };
    const std::vector<Row> rows = {
        {"mode", [](OnboardingController& c) { c.goNext(); }, GlassPanelKind::card, "modeSection", "tryItSection"},
        {"permission", [](OnboardingController& c) { c.skip(); }, GlassPanelKind::notch, "permissionSection",
         "welcomeSection"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        state.setTrusted(false);
        OnboardingController& c = shown(QString::fromLatin1(row.from));
        settle();
        row.act(c);
        GlassPanel* leaving = panelOf(row.leaving);
        ASSERT_NE(leaving, nullptr);
        ASSERT_TRUE(leaving->dismissing());
        QWidget* content = leaving->content();
        EXPECT_TRUE(content->findChild<QWidget*>(QLatin1String(row.kept))->isVisibleTo(content));
        EXPECT_FALSE(content->findChild<QWidget*>(QLatin1String(row.notShown))->isVisibleTo(content));
        controller.reset();
        flushDeletes();
    }
}

TEST_F(OnboardingControllerTest, TrustLostBeforeTheAdvanceKeepsTheStep) {
    OnboardingController& c = shown(QStringLiteral("permission"));
    state.setTrusted(true);
    state.setTrusted(false);
    os.time.advance(2);
    EXPECT_EQ(c.flow().step, Step::permission);
}

TEST_F(OnboardingControllerTest, TheModeInForceIsShownAndChosenThroughTheCoordinator) {
    OnboardingController& c = shown(QStringLiteral("mode"));
    auto* relaxed = dynamic_cast<ModeTile*>(button(GlassPanelKind::card, "relaxedTile"));
    auto* strict = dynamic_cast<ModeTile*>(button(GlassPanelKind::card, "strictTile"));
    ASSERT_NE(relaxed, nullptr);
    ASSERT_NE(strict, nullptr);
    EXPECT_TRUE(relaxed->chosen());

    QTest::mouseClick(strict, Qt::LeftButton);
    EXPECT_TRUE(c.strict());
    EXPECT_TRUE(strict->chosen());
    EXPECT_FALSE(relaxed->chosen());
    // The already chosen tile asks again; the coordinator leaves it as it is.
    QTest::mouseClick(strict, Qt::LeftButton);
    EXPECT_EQ(core.calls, (QStringList{QStringLiteral("setMode(strict)"), QStringLiteral("setMode(strict)")}));

    // The mode key or the panel switches the mode while the tour is open.
    state.setStrict(true);
    state.setStrict(false);
    EXPECT_FALSE(c.strict());
    EXPECT_TRUE(relaxed->chosen());
    c.goNext();
    ASSERT_EQ(c.flow().step, Step::done);
    state.setStrict(true);
    QWidget* notch = c.notch()->content();
    bool strictShown = false;
    for (auto* text : test::widgetsOf<BrandText>(notch)) {
        if (text->isVisibleTo(notch) && text->text() == QStringLiteral("Strict mode")) strictShown = true;
    }
    EXPECT_TRUE(strictShown);
}

TEST_F(OnboardingControllerTest, FinishesOnce) {
    OnboardingController& c = shown(QStringLiteral("done"));
    QAbstractButton* start = button(GlassPanelKind::notch, "startClicking");
    ASSERT_NE(start, nullptr);
    QPointer<GlassPanel> window = c.notch();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(c.closed());
    // The flag stays as the rule leaves it: the closing step's button
    // finishes without a move.
    EXPECT_FALSE(c.flow().finished);
    c.primary();
    pressIn(window, Qt::Key_Return);
    c.goNext();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(c.flow().step, Step::done);
}

TEST_F(OnboardingControllerTest, ReturnOnTheClosingStepFinishesOnce) {
    OnboardingController& c = shown(QStringLiteral("done"));
    QPointer<GlassPanel> notch = c.notch();
    pressIn(notch, Qt::Key_Return);
    pressIn(notch, Qt::Key_Return);
    EXPECT_EQ(finishes, 1);
    // Keypad Enter is Return too; with Ctrl it is neither.
    OnboardingController& keypad = shown(QStringLiteral("done"));
    pressIn(keypad.notch(), Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier);
    EXPECT_EQ(finishes, 1);
    pressIn(keypad.notch(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(finishes, 2);
    // Esc has no business on the closing step.
    OnboardingController& again = shown(QStringLiteral("done"));
    pressIn(again.notch(), Qt::Key_Escape);
    EXPECT_EQ(again.flow().step, Step::done);
    EXPECT_EQ(finishes, 2);
}

TEST_F(OnboardingControllerTest, TwoQuickEscapesOnThePermissionStepLeaveTheClosingPanelUp) {
    OnboardingController& c = shown(QStringLiteral("permission"));
    settle();  // the notch has faded in
    GlassPanel* notch = c.notch();
    pressIn(notch, Qt::Key_Escape);  // "Skip for now"
    ASSERT_EQ(c.flow().step, Step::tryIt);
    EXPECT_TRUE(notch->dismissing());
    pressIn(c.card(), Qt::Key_Escape);  // "Skip", while the notch still fades out
    ASSERT_EQ(c.flow().step, Step::done);
    EXPECT_TRUE(c.flow().skippedPermission);
    settle();
    EXPECT_TRUE(notch->isVisible());
    EXPECT_DOUBLE_EQ(notch->alpha(), 1.0);
    EXPECT_FALSE(c.card()->isVisible());
}

TEST_F(OnboardingControllerTest, ButtonsWorkWithTheMouseWithoutTheKeyboard) {
    OnboardingController& c = make();
    c.show();
    // Whether or not the desktop let the panel take the keyboard.
    QTest::mouseClick(button(GlassPanelKind::notch, "showMe"), Qt::LeftButton);
    EXPECT_EQ(c.flow().step, Step::permission);
    QTest::mouseClick(button(GlassPanelKind::notch, "openSettings"), Qt::LeftButton);
    EXPECT_EQ(core.count(QStringLiteral("requestAccessibility")), 1);
    QTest::mouseClick(button(GlassPanelKind::notch, "back"), Qt::LeftButton);
    EXPECT_EQ(c.flow().step, Step::welcome);
    QTest::mouseClick(button(GlassPanelKind::notch, "skip"), Qt::LeftButton);
    EXPECT_EQ(c.flow().step, Step::permission);  // skipping without trust stops at the permission
    QTest::mouseClick(button(GlassPanelKind::notch, "skipForNow"), Qt::LeftButton);
    EXPECT_EQ(c.flow().step, Step::tryIt);
    QTest::mouseClick(button(GlassPanelKind::card, "previous"), Qt::LeftButton);
    EXPECT_EQ(c.flow().step, Step::permission);
}

TEST_F(OnboardingControllerTest, ClosingLeavesNothingBehind) {
    const QWidgetList before = QApplication::topLevelWidgets();
    OnboardingController& c = shown(QStringLiteral("tryIt"));
    c.tryHint();
    c.back();
    c.skip();  // the notch was used too: permission, then tryIt again
    ASSERT_EQ(c.flow().step, Step::tryIt);
    ASSERT_NE(c.notch(), nullptr);
    QPointer<HintPanel> bubbleWindow = c.bubble()->panel();
    ASSERT_FALSE(bubbleWindow.isNull());
    ASSERT_TRUE(c.listening());
    state.setTrusted(true);
    c.back();
    c.goNext();  // permission, trusted: the advance is pending
    ASSERT_TRUE(c.advancePending());

    QSignalSpy changes(&c, &OnboardingController::changed);
    c.close();
    EXPECT_TRUE(bubbleWindow.isNull());
    EXPECT_EQ(c.bubble(), nullptr);
    EXPECT_EQ(c.notch(), nullptr);
    EXPECT_EQ(c.card(), nullptr);
    EXPECT_EQ(c.demo().window(), nullptr);
    EXPECT_FALSE(c.listening());
    EXPECT_FALSE(c.advancePending());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!before.contains(window)) {
            EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
        }
    }
    flushDeletes();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_TRUE(before.contains(window)) << "left behind: " << window->objectName().toStdString();
    }

    // No subscription, timer or key road is left to move it.
    state.setTrusted(false);
    state.setTrusted(true);
    state.setStrict(true);
    os.time.advance(5);
    QTest::qWait(20);
    c.globalKeyDown(leftKey, option, false);
    c.show();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(c.flow().step, Step::permission);
    EXPECT_EQ(c.notch(), nullptr);
    EXPECT_EQ(c.demo().window(), nullptr);
}

TEST_F(OnboardingControllerTest, ClosingFromInsideAButtonIsSafe) {
    // The closing step's button finishes, and the finish closes the panel
    // whose button is still being clicked.
    OnboardingController& c = shown(QStringLiteral("done"));
    QPointer<QAbstractButton> start = button(GlassPanelKind::notch, "startClicking");
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(c.closed());
    EXPECT_FALSE(start.isNull());  // gone only once the event was handled
    flushDeletes();
    EXPECT_TRUE(start.isNull());
}

}  // namespace
}  // namespace tipwell
