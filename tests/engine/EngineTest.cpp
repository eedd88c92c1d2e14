// Click classification and focus tracking, on virtual time over an in-memory
// desktop: what each press and release hands to evaluation and reports.

#include "engine/AX.h"
#include "engine/Engine.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <map>

using namespace tipwell;
using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

namespace {

QString actionName(std::optional<MouseAction> a) { return a ? MouseActions::name(*a) : QStringLiteral("-"); }

// Records what classification hands to evaluation, and where it runs.
class RecordingEngine : public Engine {
public:
    explicit RecordingEngine(fake::VirtualTime& time) : time_(time) {}

    QStringList evaluations;
    QStringList events;  // evaluations and menu preloads, in order
    std::optional<Hint> hint;
    std::optional<Hint> textHint;
    QStringList labels;   // the queue each evaluation ran on
    std::optional<QHash<QString, QString>> workspacesSeen;

protected:
    std::optional<Hint> evaluate(const ElementInfo& info, MouseAction action,
                                 std::optional<MouseAction> focus) override {
        labels.append(time_.currentLabel());
        workspacesSeen = dockWorkspaces_;
        const QString e = QStringLiteral("evaluate %1 %2 %3")
                              .arg(info.title.value_or(info.role), actionName(action), actionName(focus));
        evaluations.append(e);
        events.append(e);
        return hint;
    }
    std::optional<Hint> evaluateText(const ElementInfo& info) override {
        labels.append(time_.currentLabel());
        const QString e = QStringLiteral("evaluateText %1").arg(info.title.value_or(info.role));
        evaluations.append(e);
        events.append(e);
        return textHint;
    }
    void preloadMenu(qint32 pid) override { events.append(QStringLiteral("menu %1").arg(pid)); }
    void refreshOffMenuItems(qint32 pid, const QString&) override {
        events.append(QStringLiteral("items off %1").arg(pid));
    }

private:
    fake::VirtualTime& time_;
};

class EngineTest : public testing::Test {
protected:
    EngineTest() : use_(os.platform()) {
        os.windows.displayList.append({2, QRectF(1920, 0, 1920, 1080), QRectF(1920, 0, 1920, 1080)});
        app = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        w1 = app.window(QStringLiteral("One"), {100, 100, 800, 600});
        close = w1.windowButton(QStringLiteral("AXCloseButton"), {110, 105, 6, 6}).title(QStringLiteral("close"));
        toolbar = w1.toolbar(QRectF(100, 128, 800, 40));
        save = toolbar.button(QStringLiteral("Save"), QRectF(110, 133, 60, 30));
        field = w1.textField(QRectF(300, 300, 200, 24)).title(QStringLiteral("Search"));
        fieldText = field.staticText(QStringLiteral("typed"), QRectF(305, 302, 40, 20));
        sheet = w1.add(QStringLiteral("AXSheet"), QRectF(400, 400, 300, 150));
        sheetButton = sheet.button(QStringLiteral("Sheet OK"), QRectF(410, 500, 60, 30));
        body1 = w1.button(QStringLiteral("Body one"), QRectF(150, 600, 100, 30));
        w2 = app.window(QStringLiteral("Two"), {950, 100, 400, 300});
        body2 = w2.button(QStringLiteral("Body two"), QRectF(1000, 200, 100, 30));
        w3 = app.window(QStringLiteral("Three"), {2000, 100, 400, 300});
        body3 = w3.button(QStringLiteral("Body three"), QRectF(2050, 200, 100, 30));
        FakeApp tool = os.app(200, QStringLiteral("com.example.Tool"), QStringLiteral("Tool"),
                              ActivationPolicy::accessory);
        toolButton = tool.window(QStringLiteral("Palette"), {950, 500, 300, 200})
                         .button(QStringLiteral("Tool button"), QRectF(960, 550, 80, 30));
        engine = std::make_unique<RecordingEngine>(os.time);
        engine->onResult = [this](const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action,
                                  QPointF point) {
            results.append(QStringLiteral("%1 %2%3 at %4,%5 on %6")
                               .arg(actionName(action), info.title.value_or(info.role),
                                    hint ? QStringLiteral(" hint ") + hint->keys : QString())
                               .arg(point.x())
                               .arg(point.y())
                               .arg(os.time.currentLabel()));
            infos.append(info);
        };
        engine->onDoubleClick = [this] { results.append(QStringLiteral("double on ") + os.time.currentLabel()); };
    }

    // A left press and release (or a right release alone), then everything
    // queued runs.
    void click(QPointF at, int clicks = 1, std::optional<QPointF> releaseAt = std::nullopt, bool right = false) {
        if (!right) engine->mouseDown(at);
        engine->mouseUp(releaseAt.value_or(at), clicks, right, os.time.now());
        os.time.runUntilIdle();
    }
    QStringList take() { return std::exchange(results, {}); }
    QStringList takeEvaluations() { return std::exchange(engine->evaluations, {}); }

    FakePlatform os;
    ScopedPlatform use_;
    FakeApp app;
    FakeElement w1, w2, w3, close, toolbar, save, field, fieldText, sheet, sheetButton, body1, body2, body3,
        toolButton;
    std::unique_ptr<RecordingEngine> engine;
    QStringList results;
    QList<ElementInfo> infos;
};

}  // namespace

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
