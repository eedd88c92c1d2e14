// Focus tracking and clicks into text fields: what the engine reads of the
// focus around a click, and when a click into a field counts as one.

#include "EngineClickFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::engine_clicks;

TEST_F(EngineTest, FocusChangesBetweenWindowsAndDisplays) {
    struct Step {
        const char* name;
        QPointF at;
        int clicks;
        const char* want;
    };
    const std::vector<Step> steps = {
        {"first window, nothing remembered", {160, 610}, 1, "evaluate Body one click -"},
        {"same window again", {160, 610}, 1, "evaluate Body one click -"},
        {"second window, same display", {1010, 210}, 1, "evaluate Body two click focusWindow"},
        {"second window again", {1010, 210}, 1, "evaluate Body two click -"},
        {"third window, other display", {2060, 210}, 1, "evaluate Body three click focusMonitor"},
        {"a sheet in the first window", {420, 510}, 1, "evaluate Sheet OK click -"},
        {"back to the third: the sheet changed nothing", {2060, 210}, 1, "evaluate Body three click -"},
        {"a window of an application without Dock icon", {970, 560}, 1, "evaluate Tool button click -"},
        {"back to the third again", {2060, 210}, 1, "evaluate Body three click -"},
        {"a double click into another window", {1010, 210}, 2, "evaluate Body two doubleClick -"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        click(s.at, s.clicks);
        EXPECT_EQ(takeEvaluations(), QStringList{QString::fromUtf8(s.want)});
    }
}

TEST_F(EngineTest, FocusRefreshesAreMergedAndTheFirstDelayWins) {
    const double start = os.time.now();
    os.ax.setFocus(body2);
    os.ax.clearCalls();
    engine->refreshFocus(0.2);
    os.time.advance(0.05);
    engine->refreshFocus(0.0);
    engine->refreshFocus(1.0);
    os.time.advance(0.1);
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXFocusedUIElement")), 0);
    os.time.advance(2.0);
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXFocusedUIElement")), 1);
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXFocusedWindow")), 1);
    // Once it ran, a new request schedules anew.
    engine->refreshFocus(0.0);
    os.time.runUntilIdle();
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXFocusedUIElement")), 2);
    EXPECT_GT(os.time.now(), start);

    // The refreshed window counts as the last one: a click into it is no
    // focus change, a click into the first window is.
    click({1010, 210});
    click({160, 610});
    EXPECT_EQ(takeEvaluations(), (QStringList{"evaluate Body two click -", "evaluate Body one click focusWindow"}));
}

TEST_F(EngineTest, PressOutsideAnyWindowRefreshesTheFocusLater) {
    FakeElement menuBar = app.add(QStringLiteral("AXMenuBar"), QRectF(0, 0, 1920, 25));
    menuBar.add(QStringLiteral("AXMenuBarItem"), QRectF(40, 0, 40, 25)).title(QStringLiteral("File"));
    os.windows.windows.append(WindowInfo{QRectF(0, 0, 1920, 25), 1.0, 100, 24});
    os.ax.setFocus(body2);
    os.ax.clearCalls();
    engine->mouseDown({50, 10});
    os.time.advance(0.49);
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXFocusedWindow")), 0);
    os.time.advance(0.02);
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXFocusedWindow")), 1);
    // No press was kept: a double click here is reported, not taken for a
    // title-strip zoom.
    engine->mouseUp({50, 10}, 2, false, os.time.now());
    os.time.runUntilIdle();
    EXPECT_EQ(take(), (QStringList{"double on main", "doubleClick File at 50,10 on main"}));
}

TEST_F(EngineTest, ClicksIntoATextField) {
    Hint hint;
    hint.keys = QStringLiteral("⌘F");
    engine->textHint = hint;
    engine->hint.reset();
    // The application focuses the field as the press lands.
    os.ax.setFocus(field);
    click({310, 310});
    EXPECT_EQ(take(), QStringList{"focusText Search hint ⌘F at 310,310 on main"});
    EXPECT_EQ(takeEvaluations(), QStringList{"evaluateText Search"});
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].clickTime, 0);  // the field's own info

    // 0.15 s later the engine knows the field has the focus.
    os.time.advance(0.2);
    click({310, 310});
    EXPECT_EQ(take(), QStringList{"click Search at 310,310 on main"});
    EXPECT_TRUE(takeEvaluations().isEmpty());

    // Moved, or double: a click with no hint, even into an unfocused field.
    os.ax.setFocus(body1);
    os.time.advance(0.2);
    os.ax.setFocus(field);
    click({310, 310}, 1, QPointF(315, 310));
    EXPECT_EQ(take(), QStringList{"click Search at 315,310 on main"});
    os.ax.setFocus(body1);
    os.time.advance(0.2);
    os.ax.setFocus(field);
    click({310, 310}, 2);
    EXPECT_EQ(take(), (QStringList{"double on main", "click Search at 310,310 on main"}));
    // A click that leaves the focus elsewhere: a plain click, once the
    // application has had the time to move it.
    os.ax.setFocus(body1);
    os.time.advance(0.2);
    click({310, 310});
    EXPECT_TRUE(take().isEmpty());
    os.time.advance(0.29);
    EXPECT_TRUE(take().isEmpty());
    os.time.advance(0.02);
    EXPECT_EQ(take(), QStringList{"click Search at 310,310 on main"});
    EXPECT_TRUE(takeEvaluations().isEmpty());
}

// The read of a clicked field and each look at the focus after it compare
// what they read at one moment: each one's reads share a read scope of their
// own, in which the desktop's backend asks an application each question once.
TEST_F(EngineTest, EachLookAtTheFocusReadsWithinOneScope) {
    Hint hint;
    hint.keys = QStringLiteral("⌘F");
    engine->textHint = hint;
    engine->hint.reset();
    os.ax.setFocus(body1);
    engine->mouseDown({310, 310});
    engine->mouseUp({310, 310}, 1, false, os.time.now());
    os.ax.clearCalls();
    os.time.runUntilIdle();
    os.time.advance(0.31);
    EXPECT_EQ(take(), QStringList{"click Search at 310,310 on main"});
    std::map<std::uint64_t, int> focusReads;
    for (const fake::FakeCall& call : os.ax.calls()) {
        EXPECT_NE(call.scope, 0u) << call.op.toStdString() << " " << call.attribute.toStdString() << " of "
                                  << call.element.toStdString();
        focusReads[call.scope] += call.attribute == QLatin1String("AXFocusedUIElement") ? 1 : 0;
    }
    // The read of the field, then the three looks at the focus and the one
    // 0.15 s after the release, each in a scope of its own.
    EXPECT_EQ(focusReads.size(), 5u);
    int looks = 0;
    for (const auto& [scope, reads] : focusReads) {
        EXPECT_LE(reads, 1) << scope;
        looks += reads;
    }
    EXPECT_EQ(looks, 4);
}

// A click on the field itself (beside its text): the field the press read
// is not read again for its judgement.
TEST_F(EngineTest, AClickOnATextFieldReadsTheFieldOnce) {
    Hint hint;
    hint.keys = QStringLiteral("⌘F");
    engine->textHint = hint;
    engine->hint.reset();
    os.ax.setFocus(field);
    os.ax.clearCalls();
    click({450, 310});
    EXPECT_EQ(take(), QStringList{"focusText Search hint ⌘F at 450,310 on main"});
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].clickTime, 0);
    int helps = 0;
    for (const fake::FakeCall& call : os.ax.calls())
        helps += call.op == QLatin1String("copy") && call.attribute == QLatin1String("AXHelp") &&
                 call.element == QLatin1String("AXTextField");
    EXPECT_EQ(helps, 1);
}

// A busy application takes the focus only after its release reached us.
TEST_F(EngineTest, AFieldFocusedAMomentAfterTheReleaseIsAFocusClick) {
    Hint hint;
    hint.keys = QStringLiteral("⌘F");
    engine->textHint = hint;
    engine->hint.reset();
    for (const double late : {0.05, 0.25}) {
        SCOPED_TRACE(late);
        // The focus is last seen in the body.
        os.ax.setFocus(body1);
        click({160, 610});
        os.time.advance(0.5);
        take();
        os.time.schedule(QStringLiteral("app"), os.time.now() + late, [&] { os.ax.setFocus(field); });
        click({310, 310});
        os.time.advance(0.5);
        EXPECT_EQ(take(), QStringList{"focusText Search hint ⌘F at 310,310 on main"});
    }

    // A click elsewhere meanwhile does not overtake the field's click.
    os.ax.setFocus(body1);
    click({160, 610});
    os.time.advance(0.5);
    take();
    click({310, 310});
    click({1010, 210});
    EXPECT_EQ(take(), (QStringList{"click Search at 310,310 on main", "click Body two at 1010,210 on main"}));

    // Nor does a second click into the field drop the first one.
    os.ax.setFocus(body1);
    click({160, 610});
    os.time.advance(0.5);
    take();
    click({310, 310});
    click({330, 310});
    os.time.advance(0.5);
    EXPECT_EQ(take(), (QStringList{"click Search at 310,310 on main", "click Search at 330,310 on main"}));
}

TEST_F(EngineTest, TextFieldHintsOffEvaluatesAPlainClick) {
    Settings settings;
    settings.textFieldHints = false;
    engine->configure(settings, {});
    os.time.runUntilIdle();
    const double time = os.time.now();
    click({310, 310}, 2);
    // The clicked text inside the field, not the field.
    EXPECT_EQ(take(), (QStringList{"double on main", "click AXStaticText at 310,310 on main"}));
    EXPECT_EQ(takeEvaluations(), QStringList{"evaluate AXStaticText click -"});
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].clickTime, time);
}
