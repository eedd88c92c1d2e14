// The walkthrough's two lessons on the offscreen screen: the hint the first
// shows, the presses the second counts, and the lesson key's two roads (the
// event stream and our own windows).

#include "OnboardingControllerFixture.h"

namespace tipwell {
namespace {

using namespace test;

TEST_F(OnboardingControllerTest, TryItShowsTheLessonHintAndSwallowsTheKeyOnce) {
    OnboardingController& c = shown(QStringLiteral("tryIt"));
    ASSERT_TRUE(c.listening());

    // Before the click the key neither counts nor is swallowed.
    EXPECT_TRUE(pressLessonKeyInCard());
    EXPECT_FALSE(c.triedHint());
    EXPECT_EQ(c.bubble()->panel(), nullptr);

    // The mock "‹ Back" with the mouse.
    QAbstractButton* mockBack = button(GlassPanelKind::card, "mockBack");
    ASSERT_NE(mockBack, nullptr);
    QTest::mouseClick(mockBack, Qt::LeftButton);
    EXPECT_TRUE(c.clickedHint());
    ASSERT_NE(c.bubble()->view(), nullptr);
    const Hint& hint = c.bubble()->view()->hint();
    EXPECT_EQ(hint.keys, QStringLiteral("⌥ ←"));
    EXPECT_EQ(hint.text, QStringLiteral("Back"));
    EXPECT_EQ(hint.appName, std::nullopt);
    EXPECT_EQ(hint.shortcut, (Shortcut{Modifiers::option(), QStringLiteral("←")}));
    EXPECT_EQ(hint.key, QStringLiteral("onboarding-back"));
    EXPECT_EQ(hint.minRepeats, std::nullopt);
    EXPECT_EQ(hint.withinDays, 1);
    EXPECT_TRUE(c.bubble()->panel()->isVisible());
    EXPECT_TRUE(c.bubble()->hidePending());
    // A second click changes nothing.
    const QUuid first = hint.id;
    QTest::mouseClick(mockBack, Qt::LeftButton);
    EXPECT_EQ(c.bubble()->view()->hint().id, first);

    // Keys that are not the lesson key pass through.
    GlassPanel* card = c.card();
    KeySpy spy(card->content());
    pressIn(card, Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
    pressIn(card, Qt::Key_Right, Qt::AltModifier);
    pressIn(card, Qt::Key_BracketLeft, Qt::MetaModifier, false, QStringLiteral("["));  // a Mac's Back
    EXPECT_EQ(spy.presses, 3);
    EXPECT_FALSE(c.triedHint());

    // ⌥← counts, hides the hint and is swallowed.
    EXPECT_FALSE(pressLessonKeyInCard());
    EXPECT_TRUE(c.triedHint());
    EXPECT_TRUE(c.bubble()->isFading());
    // The global stream's report of that same press changes nothing more.
    c.globalKeyDown(leftKey, option, false);
    // A later press is no longer the lesson's: it passes through.
    os.time.advance(1);
    EXPECT_TRUE(pressLessonKeyInCard());
    EXPECT_TRUE(c.triedHint());

    // Now Return moves on.
    pressIn(card, Qt::Key_Return);
    EXPECT_EQ(c.flow().step, Step::practice);
}

TEST_F(OnboardingControllerTest, ReturnOnTryItDoesNothingUntilTheKeysWerePressed) {
    OnboardingController& c = shown(QStringLiteral("tryIt"));
    pressIn(c.card(), Qt::Key_Return);
    EXPECT_EQ(c.flow().step, Step::tryIt);
    c.tryHint();
    pressIn(c.card(), Qt::Key_Return);
    EXPECT_EQ(c.flow().step, Step::tryIt);
}

// The lesson's hint sits by the pointer wherever on the Back pill the user
// clicks, and never on the card's key caps or buttons.
TEST_F(OnboardingControllerTest, TheLessonsHintNeverCoversTheCardsKeysOrButtons) {
    OnboardingController& c = shown(QStringLiteral("tryIt"));
    settle();
    QAbstractButton* back = button(GlassPanelKind::card, "mockBack");
    ASSERT_NE(back, nullptr);
    const QRect pill(back->mapToGlobal(QPoint(0, 0)), back->size());
    const QList<QRectF> keep = c.keepClear();
    ASSERT_GE(keep.size(), 3) << "the caps and the buttons";
    for (const QPoint at : {pill.center(), pill.topLeft() + QPoint(3, 3), pill.bottomRight() - QPoint(3, 3)}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(at.x()).arg(at.y()).toStdString());
        QCursor::setPos(at);
        c.bubble()->show(OnboardingController::lessonHint(), QPointF(at), 5);
        const HintBubbleView* view = c.bubble()->view();
        ASSERT_NE(view, nullptr);
        const QRectF card = view->cardRect().translated(QPointF(c.bubble()->panel()->geometry().topLeft()));
        for (const QRectF& area : keep) EXPECT_FALSE(card.intersects(area));
        EXPECT_LT(QLineF(card.center(), QPointF(at)).length(), 400.0) << "still by the pointer";
    }
}

TEST_F(OnboardingControllerTest, LeavingTryItHidesTheHintOnlyAfterTheClick) {
    OnboardingController& c = shown(QStringLiteral("tryIt"));
    c.back();
    EXPECT_EQ(c.bubble()->panel(), nullptr);  // never made, never touched
    ASSERT_EQ(c.flow().step, Step::permission);
    c.skip();
    ASSERT_EQ(c.flow().step, Step::tryIt);
    c.tryHint();
    ASSERT_FALSE(c.bubble()->isFading());
    c.skipLessons();
    EXPECT_TRUE(c.bubble()->isFading());
    EXPECT_FALSE(c.listening());
}

TEST_F(OnboardingControllerTest, PracticeCountsFivePressesByEitherRoadAndTheButton) {
    OnboardingController& c = shown(QStringLiteral("practice"));
    GlassPanel* card = c.card();
    QAbstractButton* counter = button(GlassPanelKind::card, "counter");
    ASSERT_NE(counter, nullptr);

    EXPECT_FALSE(pressLessonKeyInCard());  // swallowed: it counted
    EXPECT_EQ(c.practiced(), 1);
    os.time.advance(1);
    c.globalKeyDown(leftKey, option, false);  // another application has the keyboard
    EXPECT_EQ(c.practiced(), 2);
    os.time.advance(1);
    QTest::mouseClick(counter, Qt::LeftButton);
    EXPECT_EQ(c.practiced(), 3);
    os.time.advance(1);
    EXPECT_FALSE(pressLessonKeyInCard());
    EXPECT_EQ(c.practiced(), 4);

    // Four: Return does nothing.
    pressIn(card, Qt::Key_Return);
    EXPECT_EQ(c.flow().step, Step::practice);

    os.time.advance(1);
    c.globalKeyDown(leftKey, option, false);
    EXPECT_EQ(c.practiced(), 5);
    EXPECT_EQ(button(GlassPanelKind::card, "counter"), nullptr);  // the pill gave way to "Continue"

    // A sixth press is not counted and passes through.
    os.time.advance(1);
    EXPECT_TRUE(pressLessonKeyInCard());
    c.practiceOnce();
    EXPECT_EQ(c.practiced(), 5);

    pressIn(card, Qt::Key_Return);
    EXPECT_EQ(c.flow().step, Step::mode);
}

TEST_F(OnboardingControllerTest, AHeldKeyCountsOnce) {
    OnboardingController& c = shown(QStringLiteral("practice"));
    EXPECT_FALSE(pressLessonKeyInCard());
    // Its repeats are swallowed, not counted, on our windows and elsewhere.
    for (int i = 0; i < 3; ++i) {
        os.time.advance(0.05);
        EXPECT_FALSE(pressLessonKeyInCard(true));
        c.globalKeyDown(leftKey, option, true);
    }
    EXPECT_EQ(c.practiced(), 1);
}

TEST_F(OnboardingControllerTest, OnePressHeardByBothRoadsCountsOnce) {
    struct Row {
        const char* order;
        bool globalFirst;
        double apart;  // seconds between the two reports
        int counted;
    };
    const Row rows[] = {
        {"our window first", false, 0.0, 1},
        {"listen-only stream first", true, 0.0, 1},
        {"stream a little later", false, 0.1, 1},
        // Reports this far apart are two presses.
        {"two presses a second apart", false, 1.0, 2},
        {"two presses, stream first", true, 1.0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.order);
        OnboardingController& c = shown(QStringLiteral("practice"));
        bool seenByView = true;
        if (row.globalFirst) {
            c.globalKeyDown(leftKey, option, false);
            os.time.advance(row.apart);
            seenByView = pressLessonKeyInCard();
        } else {
            seenByView = pressLessonKeyInCard();
            os.time.advance(row.apart);
            c.globalKeyDown(leftKey, option, false);
        }
        EXPECT_EQ(c.practiced(), row.counted);
        // Counted either way, so our window's copy never reaches the view.
        EXPECT_FALSE(seenByView);
        controller.reset();
        flushDeletes();
    }
}

TEST_F(OnboardingControllerTest, TwoQuickPressesOnOneRoadBothCount) {
    OnboardingController& c = shown(QStringLiteral("practice"));
    c.globalKeyDown(leftKey, option, false);
    c.globalKeyDown(leftKey, option, false);
    EXPECT_EQ(c.practiced(), 2);
    EXPECT_FALSE(pressLessonKeyInCard());
    EXPECT_FALSE(pressLessonKeyInCard());
    // The first of these was the stream's second press; the other is new.
    EXPECT_EQ(c.practiced(), 3);
}

TEST_F(OnboardingControllerTest, KeysOutsideTheLessonsAreNotHeard) {
    OnboardingController& c = shown(QStringLiteral("mode"));
    EXPECT_FALSE(c.listening());
    c.globalKeyDown(leftKey, option, false);
    c.skipLessons();
    c.back();  // done → mode
    c.back();  // mode → practice
    ASSERT_EQ(c.flow().step, Step::practice);
    EXPECT_EQ(c.practiced(), 0);
    EXPECT_TRUE(c.listening());
}

TEST_F(OnboardingControllerTest, LessonKeyFromOurWindowsIsReadFromTheKeyEvent) {
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool lessonKey;
    };
    const Row rows[] = {
        {Qt::Key_Left, Qt::AltModifier, false, true},
        {Qt::Key_Left, Qt::AltModifier | Qt::KeypadModifier, false, true},
        {Qt::Key_Left, Qt::AltModifier, true, false},
        {Qt::Key_Left, Qt::ControlModifier, false, false},
        {Qt::Key_Left, Qt::MetaModifier, false, false},
        {Qt::Key_Left, Qt::NoModifier, false, false},
        {Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, false, false},
        {Qt::Key_Right, Qt::AltModifier, false, false},
        {Qt::Key_BracketLeft, Qt::MetaModifier, false, false},
        {Qt::Key_Escape, Qt::AltModifier, false, false},
    };
    for (const Row& row : rows) {
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, QString(), row.autoRepeat);
        EXPECT_EQ(OnboardingFlow::isLessonKey(OnboardingController::keyName(event),
                                              OnboardingController::flags(event.modifiers()), event.isAutoRepeat()),
                  row.lessonKey)
            << row.key << " " << row.modifiers.toInt();
    }
}

}  // namespace
}  // namespace tipwell
