// Click classification on virtual time over an in-memory desktop: what each
// press and release hands to evaluation and reports.

#include "EngineClickFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::engine_clicks;

TEST_F(EngineTest, QueuesAreNamed) {
    EXPECT_EQ(os.queues.labels, (QStringList{"Tipwell.focus", "Tipwell.engine", "Tipwell.late"}));
    EXPECT_EQ(os.queues.qualities, (std::vector{QualityOfService::utility, QualityOfService::userInitiated,
                                                QualityOfService::userInitiated}));
}

TEST_F(EngineTest, PlainClickIsEvaluatedOnTheEngineQueueAndReportedOnTheMainThread) {
    Hint hint;
    hint.keys = QStringLiteral("⌘S");
    engine->hint = hint;
    const double time = os.time.now();
    click({120, 140});
    EXPECT_EQ(take(), QStringList{"click Save hint ⌘S at 120,140 on main"});
    EXPECT_EQ(takeEvaluations(), QStringList{"evaluate Save click -"});
    EXPECT_EQ(engine->labels, QStringList{"Tipwell.engine"});
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].clickTime, time);
    EXPECT_EQ(infos[0].bundleId, QStringLiteral("com.example.Editor"));

    // A right click: no press, no focus.
    engine->hint.reset();
    click({120, 140}, 1, std::nullopt, true);
    EXPECT_EQ(take(), QStringList{"rightClick Save at 120,140 on main"});
}

TEST_F(EngineTest, WindowButtonFromThePressWithinFourPoints) {
    struct Case {
        const char* name;
        QPointF release;
        bool closes;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"released on the button", {112, 107}, false, "click close at 112,107 on main"},
        {"moved 4 points, off the button", {116, 107}, false, "click close at 116,107 on main"},
        {"moved 5 points", {117, 107}, false, "click One at 117,107 on main"},
        {"moved 4 points, the window closed meanwhile", {112, 111}, true, "click close at 112,111 on main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->mouseDown({112, 107});
        if (c.closes) close.invalidate();
        engine->mouseUp(c.release, 1, false, os.time.now());
        os.time.runUntilIdle();
        EXPECT_EQ(take(), QStringList{QString::fromUtf8(c.want)});
        // The menus are read before the release is evaluated.
        ASSERT_GE(engine->events.size(), 2);
        EXPECT_EQ(engine->events[engine->events.size() - 2], QStringLiteral("menu 100"));
    }
}

TEST_F(EngineTest, APressOnAButtonLooksAtMenuItemsReadOffBeforeItsReleaseIsJudged) {
    // What the button does (a Print button's dialog) may switch its menu
    // item off again by the release; text and the window's body ask nothing.
    click({140, 148});
    EXPECT_EQ(engine->events, (QStringList{QStringLiteral("items off 100"), QStringLiteral("evaluate Save click -")}));
    engine->events.clear();
    click({400, 312});
    click({600, 500});
    EXPECT_FALSE(engine->events.contains(QStringLiteral("items off 100"))) << engine->events.join(u'|').toStdString();
}

TEST_F(EngineTest, WhatThePressActedOnServesTheReleaseWhenItIsGone) {
    // Menus close, dialogs go and pages navigate on the press or the release:
    // within 4 points the press's reading is reported, whatever lies under
    // the release by then. A button the click renames is reported as what
    // was clicked.
    enum class Between { popupCloses, dialogCloses, titleChanges, nothing, stopsAnswering, pressLate, pressUnread,
                         pressUnreadDialogCloses, pressUnreadDialogClosesWhileReleaseIsRead, pressLateMenuCloses,
                         pressUnreadMenuCloses, pressUnreadMenuClosesUnheard };
    struct Case {
        const char* name;
        QPointF press;
        QPointF release;
        Between between;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"a popup menu's item, the menu closed", {1460, 160}, {1462, 163}, Between::popupCloses,
         "click Open at 1462,163 on main"},
        {"a dialog's Cancel, the dialog closed", {1470, 360}, {1470, 360}, Between::dialogCloses,
         "click Cancel at 1470,360 on main"},
        {"moved 5 points, the menu closed", {1460, 160}, {1465, 160}, Between::popupCloses,
         "click Under at 1465,160 on main"},
        {"the same button, renamed by the click", {1430, 460}, {1430, 460}, Between::titleChanges,
         "click Play at 1430,460 on main"},
        {"the popup still open", {1460, 160}, {1460, 160}, Between::nothing, "click Open at 1460,160 on main"},
        // The item's dialog keeps the application from answering the release
        // until past the click's deadline.
        {"the application busy after the press", {1460, 160}, {1461, 160}, Between::stopsAnswering,
         "click Open at 1461,160 on main"},
        // A loaded machine: the press finds the button but reads it past its
        // deadline; the release still describes the button, not what lies
        // beneath the closed dialog.
        {"a dialog's Cancel read late at the press, the dialog closed", {1470, 360}, {1471, 361},
         Between::pressLate, "click Cancel at 1471,361 on main"},
        // The press found nothing in time: the release is read afresh while
        // the window on top there is the one pressed, and is not read once
        // that window has gone.
        {"a button unread at the press", {1430, 460}, {1430, 460}, Between::pressUnread,
         "click Play at 1430,460 on main"},
        {"a dialog's Cancel unread at the press, the dialog closed", {1470, 360}, {1470, 360},
         Between::pressUnreadDialogCloses, nullptr},
        // The release's hit test finds the button, and the dialog goes
        // before its reading ends.
        {"a dialog's Cancel unread at the press, the dialog closing as the release is read", {1470, 360},
         {1470, 360}, Between::pressUnreadDialogClosesWhileReleaseIsRead, nullptr},
        // A menu item found at the press whose reading its application left
        // unanswered (before the deadline): the item, read again, not the
        // button beneath the menu it closed, nor an empty reading.
        {"a menu item unanswered at the press, the menu closed", {1460, 160}, {1460, 160},
         Between::pressLateMenuCloses, "click Open at 1460,160 on main"},
        // A menu item the press could not find in time: once its menu has
        // gone, the button beneath is no hint of it. Its menu's window
        // names no process here.
        {"a menu item unread at the press, the menu closed", {1460, 160}, {1460, 160},
         Between::pressUnreadMenuCloses, nullptr},
        // The same with the menu's closing not yet heard of by the list of
        // windows the hit test reads.
        {"a menu item unread at the press, the menu's closing not heard of yet", {1460, 160}, {1460, 160},
         Between::pressUnreadMenuClosesUnheard, nullptr},
    };
    qint32 pid = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A popup menu and a dialog lie over the main window (the first child
        // under a point is the one on top); the cases before leave no window.
        os.windows.windows.clear();
        FakeApp other = os.app(pid, QStringLiteral("com.example.Other%1").arg(pid), QStringLiteral("Other"));
        ++pid;
        FakeElement popup = other.add(QStringLiteral("AXMenu"), QRectF(1450, 150, 200, 100));
        popup.add(QStringLiteral("AXMenuItem"), QRectF(1455, 155, 100, 20)).title(QStringLiteral("Open"));
        FakeElement dialog = other.window(QStringLiteral("Dialog"), {1450, 300, 200, 100}, QStringLiteral("AXDialog"));
        dialog.button(QStringLiteral("Cancel"), QRectF(1460, 350, 60, 30));
        FakeElement main = other.window(QStringLiteral("Main"), {1400, 100, 400, 400});
        main.button(QStringLiteral("Under"), QRectF(1450, 150, 200, 240));
        FakeElement play = main.button(QStringLiteral("Play"), QRectF(1420, 450, 60, 30));
        const bool menuWindow = c.between == Between::pressLateMenuCloses ||
                                c.between == Between::pressUnreadMenuCloses ||
                                c.between == Between::pressUnreadMenuClosesUnheard;
        if (menuWindow) {
            const std::optional<qint32> owner =
                c.between == Between::pressUnreadMenuCloses ? std::nullopt : std::optional(other.pid());
            os.windows.windows.prepend(WindowInfo{QRectF(1450, 150, 200, 100), 1.0, owner, 101});
        }

        if (c.between == Between::pressLate || c.between == Between::pressLateMenuCloses)
            os.ax.afterElementAt = [other](QPointF) mutable { other.setResponsive(false); };
        const bool unread = c.between == Between::pressUnread || c.between == Between::pressUnreadDialogCloses ||
                            c.between == Between::pressUnreadDialogClosesWhileReleaseIsRead ||
                            c.between == Between::pressUnreadMenuCloses ||
                            c.between == Between::pressUnreadMenuClosesUnheard;
        if (unread) other.setResponsive(false);
        engine->mouseDown(c.press);
        if (unread) other.setResponsive(true);
        if (c.between == Between::pressUnreadDialogCloses) {
            dialog.remove();
            os.windows.windows.removeFirst();
        }
        if (c.between == Between::pressLate) {
            os.ax.afterElementAt = nullptr;
            other.setResponsive(true);
            dialog.remove();
        }
        if (c.between == Between::pressLateMenuCloses) {
            os.ax.afterElementAt = nullptr;
            other.setResponsive(true);
        }
        if (menuWindow) {
            if (c.between == Between::pressUnreadMenuClosesUnheard) os.windows.lagging = os.windows.windows;
            popup.remove();
            os.windows.windows.removeFirst();
        }
        if (c.between == Between::popupCloses) popup.remove();
        if (c.between == Between::dialogCloses) dialog.remove();
        if (c.between == Between::titleChanges) play.title(QStringLiteral("Pause"));
        if (c.between == Between::pressUnreadDialogClosesWhileReleaseIsRead) {
            os.ax.afterElementAt = [this, dialog, closed = false](QPointF) mutable {
                if (std::exchange(closed, true)) return;
                dialog.remove();
                os.windows.windows.removeFirst();
            };
        }
        if (c.between == Between::stopsAnswering) {
            // It finds the element under the release, then answers nothing.
            os.ax.afterElementAt = [other](QPointF) mutable { other.setResponsive(false); };
        }
        engine->mouseUp(c.release, 1, false, os.time.now());
        os.ax.afterElementAt = nullptr;
        os.time.runUntilIdle();
        os.windows.lagging.reset();
        EXPECT_EQ(take(), c.want ? QStringList{QString::fromUtf8(c.want)} : QStringList());
    }
}

TEST_F(EngineTest, AClickItsApplicationAnswersLateIsReadLateAndOneItNeverAnswersCostsNoOther) {
    // The application leaves the press and the release unanswered past the
    // request timeout: the click is read again off the tap's thread, with
    // more time for each request, and reported late while it is the last
    // click and its window is still there.
    enum class Answers { afterASecond, afterFiveSeconds, never };
    enum class Between { nothing, dialogCloses, dialogClosesDuringTheLateRead, anotherClick };
    struct Case {
        const char* name;
        QPointF at;
        Answers answers;
        Between between;
        QStringList want;
    };
    const std::vector<Case> cases = {
        {"a button, the application busy for a second", {1430, 460}, Answers::afterASecond, Between::nothing,
         {"click Play at 1430,460 on main"}},
        {"a dialog's Cancel, the dialog still open", {1470, 360}, Answers::afterASecond, Between::nothing,
         {"click Cancel at 1470,360 on main"}},
        {"a dialog's Cancel, the dialog closed by the click", {1470, 360}, Answers::afterASecond,
         Between::dialogCloses, {}},
        // The late hit test finds the button; the dialog goes before the
        // reading ends, which may then be of what lay beneath.
        {"a dialog's Cancel, the dialog closing while it is read late", {1470, 360}, Answers::afterASecond,
         Between::dialogClosesDuringTheLateRead, {}},
        {"a button, another click in the meantime", {1430, 460}, Answers::afterASecond, Between::anotherClick,
         {"click Tool button at 970,560 on main"}},
        {"a button, the application busy past the late reading", {1430, 460}, Answers::afterFiveSeconds,
         Between::nothing, {}},
        {"a button, the application never answering", {1430, 460}, Answers::never, Between::nothing, {}},
    };
    qint32 pid = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os.windows.windows.clear();
        FakeApp other = os.app(pid, QStringLiteral("com.example.Slow%1").arg(pid), QStringLiteral("Slow"));
        ++pid;
        FakeElement dialog = other.window(QStringLiteral("Dialog"), {1450, 300, 200, 100}, QStringLiteral("AXDialog"));
        dialog.button(QStringLiteral("Cancel"), QRectF(1460, 350, 60, 30));
        FakeElement main = other.window(QStringLiteral("Main"), {1400, 100, 400, 400});
        main.button(QStringLiteral("Play"), QRectF(1420, 450, 60, 30));
        // The tool's palette, beside them.
        os.windows.windows.append(WindowInfo{QRectF(950, 500, 300, 200), 1.0, 200, 0});

        if (c.answers == Answers::never) other.setResponsive(false);
        else other.answerAfter(c.answers == Answers::afterASecond ? 1.0 : 5.0);
        engine->mouseDown(c.at);
        engine->mouseUp(c.at, 1, false, os.time.now());
        if (c.between == Between::dialogCloses) {
            dialog.remove();
            os.windows.windows.removeFirst();
        }
        if (c.between == Between::dialogClosesDuringTheLateRead) {
            os.ax.afterElementAt = [this, dialog, closed = false](QPointF) mutable {
                if (std::exchange(closed, true)) return;
                dialog.remove();
                os.windows.windows.removeFirst();
            };
        }
        if (c.between == Between::anotherClick) {
            engine->mouseDown({970, 560});
            engine->mouseUp({970, 560}, 1, false, os.time.now());
        }
        os.time.runUntilIdle();
        os.ax.afterElementAt = nullptr;
        EXPECT_EQ(take(), c.want);
        other.setResponsive(true);
    }

    // Once an application left a late reading unanswered, its next clicks
    // ask it only at the press and the release for a while: no reading of
    // it lasts past its click's deadline.
    os.ax.setResponsive(pid - 1, false);
    os.ax.clearCalls();
    click({1430, 460});
    EXPECT_TRUE(take().isEmpty());
    EXPECT_EQ(os.ax.count(QStringLiteral("elementAt")), 2);
    // Another application's click meanwhile is read at once.
    click({970, 560});
    EXPECT_EQ(take(), QStringList{"click Tool button at 970,560 on main"});
}

TEST_F(EngineTest, DoubleClicks) {
    // On the title strip: the window zooms, nothing is reported but the double.
    click({500, 110}, 2);
    EXPECT_EQ(take(), QStringList{"double on main"});
    EXPECT_TRUE(takeEvaluations().isEmpty());

    // Elsewhere: the double first, then the result.
    click({160, 610}, 2);
    EXPECT_EQ(take(), (QStringList{"double on main", "doubleClick Body one at 160,610 on main"}));

    // A right release never counts as a double.
    click({160, 610}, 2, std::nullopt, true);
    EXPECT_EQ(take(), QStringList{"rightClick Body one at 160,610 on main"});
}

TEST_F(EngineTest, DragsOfTheTitleStripAndToolbar) {
    struct Case {
        const char* name;
        QPointF press;
        QPointF release;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"title strip, 40 points", {500, 110}, {540, 110}, "evaluate One click -"},
        {"title strip, 41 points", {500, 110}, {541, 110}, "evaluate One drag -"},
        {"toolbar, 41 points down", {500, 140}, {500, 181}, "evaluate One drag -"},
        {"window content, 100 points", {600, 250}, {700, 250}, "evaluate One click -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.press, 1, c.release);
        EXPECT_EQ(takeEvaluations(), QStringList{QString::fromUtf8(c.want)});
    }
    // A drag of another window's title strip loses the focus change.
    click({1000, 110}, 1, QPointF(1100, 110));
    EXPECT_EQ(takeEvaluations(), QStringList{"evaluate Two drag -"});
}

TEST_F(EngineTest, OurOwnWindowsProduceNothing) {
    os.ownWindow({1500, 30, 300, 200});
    os.ax.setFocus(body2);
    os.ax.clearCalls();
    click({1600, 100}, 2);
    os.time.advance(1.0);
    EXPECT_TRUE(take().isEmpty());
    EXPECT_TRUE(takeEvaluations().isEmpty());
    EXPECT_EQ(os.ax.count(QStringLiteral("copy"), QStringLiteral("AXFocusedUIElement")), 0);

    // The bubble lets the click through to what lies below.
    os.windows.windows.prepend(WindowInfo{QRectF(100, 120, 264, 114), 1.0, 999, os.windows.bubbleLevel()});
    click({120, 140});
    EXPECT_EQ(take(), QStringList{"click Save at 120,140 on main"});

    // An element of this process found through the system-wide element.
    FakeApp own = os.app(999, QStringLiteral("com.example.Tipwell"), QStringLiteral("Tipwell"));
    own.window(QStringLiteral("Demo"), {1000, 800, 50, 40}).button(QStringLiteral("Demo button"), QRectF(1000, 800, 50, 40));
    os.windows.windows.last().layer = WindowServer::demoLayerLevel;
    click({1010, 810});
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(EngineTest, ResultsArriveInOrderOfTheClicks) {
    engine->mouseDown({160, 610});
    engine->mouseUp({160, 610}, 1, false, os.time.now());
    engine->mouseDown({160, 610});
    engine->mouseUp({160, 610}, 2, false, os.time.now());
    engine->mouseUp({1010, 210}, 1, true, os.time.now());
    EXPECT_TRUE(results.isEmpty());  // nothing before the main thread runs
    os.time.runUntilIdle();
    EXPECT_EQ(take(), (QStringList{"double on main", "click Body one at 160,610 on main",
                                   "doubleClick Body one at 160,610 on main", "rightClick Body two at 1010,210 on main"}));
}

TEST_F(EngineTest, DockPressReadsAeroSpaceWorkspacesForOneEvaluation) {
    FakeApp dock = os.dock(50, {{QStringLiteral("Mail"), QRectF(900, 1030, 60, 50)}});
    os.app(300, QStringLiteral("bobko.aerospace"), QStringLiteral("AeroSpace"), ActivationPolicy::accessory);
    os.processes.executables.insert(QStringLiteral("/opt/homebrew/bin/aerospace"));
    ProcessResult listed;
    listed.started = true;
    listed.exitCode = 0;
    listed.standardOutput = "com.apple.mail|2\n";
    os.processes.results.insert(
        QStringLiteral("/opt/homebrew/bin/aerospace list-windows --all --format %{app-bundle-id}|%{workspace}"),
        listed);
    click({920, 1050});
    ASSERT_TRUE(engine->workspacesSeen.has_value());
    EXPECT_EQ(engine->workspacesSeen->value(QStringLiteral("com.apple.mail")), QStringLiteral("2"));
    // Emptied after that evaluation.
    click({160, 610});
    EXPECT_FALSE(engine->workspacesSeen.has_value());
}

TEST(RunningApps, AnswersFromASetAtMostThreeSecondsOld) {
    FakePlatform os;
    ScopedPlatform use(os.platform());
    os.app(1, QStringLiteral("com.example.One"), QStringLiteral("One"));
    RunningApps running;
    EXPECT_TRUE(running.isRunning(QStringLiteral("com.example.One")));
    os.app(2, QStringLiteral("com.example.Two"), QStringLiteral("Two"));
    os.time.advance(3.0);
    EXPECT_FALSE(running.isRunning(QStringLiteral("com.example.Two")));
    os.time.advance(0.01);
    EXPECT_TRUE(running.isRunning(QStringLiteral("com.example.Two")));
    EXPECT_EQ(os.workspace.listCalls, 2);
}
