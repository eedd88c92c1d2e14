// The first stages of a new user's walk: the walkthrough, a hint and its
// credit, the panel and the mode key.

#include "AcceptanceFixture.h"

namespace tipwell::acceptance {

using namespace std::chrono_literals;

// 1. A fresh home: the walkthrough's welcome panel over the demo layer, gone
// through with the keyboard (and the one click its first lesson asks for).
void Acceptance::stageWalkthrough() {
    RunningProgram::Options options;
    options.compositor = true;
    QString why;
    tipwell_ = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(tipwell_) << why.toStdString();
    const std::optional<ShownWindow> icon = tipwell_->trayIcon(10s);
    ASSERT_TRUE(icon) << "no tray icon; the program said: " << tipwell_->output().toStdString();
    icon_ = icon->geometry;
    test::saveArtifact(icon->image, QStringLiteral("acceptance-tray-icon-relaxed"));

    ASSERT_TRUE(walkthroughOpens());
    picture(QStringLiteral("1-welcome"));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    // Try it: click "Back", then its keys instead.
    ASSERT_TRUE(widget(QStringLiteral("Click Back with your mouse")));
    ASSERT_TRUE(clickWidget(QStringLiteral("Back"), QStringLiteral("push button")));
    const std::optional<AccessibleNode> card = widget(QStringLiteral("Now press Alt+← instead"));
    ASSERT_TRUE(card);
    const std::optional<AccessibleNode> bubble = widget(QStringLiteral("Alt+← Back"));
    ASSERT_TRUE(bubble) << "no lesson bubble";
    // The bubble's window lies above the card's, where it can be seen.
    const std::vector<ShownWindow> stack = tipwell_->topLevelWindows(false);
    int bubbleAt = -1;
    int cardAt = -1;
    for (int i = 0; i < static_cast<int>(stack.size()); ++i) {
        if (stack[i].geometry == bubble->extents) bubbleAt = i;
        else if (stack[i].geometry.contains(card->extents) && stack[i].geometry.width() < 1280) cardAt = i;
    }
    EXPECT_GE(cardAt, 0);
    EXPECT_GT(bubbleAt, cardAt) << "the lesson bubble lies under the card";
    picture(QStringLiteral("1-lesson-bubble"));
    ASSERT_TRUE(press(lessonKey));
    ASSERT_TRUE(widget(QStringLiteral("Same click. No mouse.")));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    // Practice: five presses, each counted once.
    for (int done = 0; done < 5; ++done) {
        ASSERT_TRUE(widget(QStringLiteral("Press Alt+←   %1/5").arg(done)))
            << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
        ASSERT_TRUE(press(lessonKey));
    }
    ASSERT_TRUE(widget(QStringLiteral("Learned. It goes quiet now")));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    // The mode as it is (Relaxed), then the closing step.
    ASSERT_TRUE(widget(QStringLiteral("How much should Tipwell talk?")));
    picture(QStringLiteral("1-mode"));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(widget(QStringLiteral("You're all set")));
    EXPECT_TRUE(widget(QStringLiteral("Relaxed mode")));
    picture(QStringLiteral("1-done"));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 5s, 50ms))
        << "a window of the walkthrough stays";
    EXPECT_TRUE(waitForSetting(QStringLiteral("onboarded"), true));
    EXPECT_TRUE(waitForSetting(QStringLiteral("mode"), QStringLiteral("relaxed"), 0ms));

    // The click log, switched on by hand as a user would: the program reads
    // settings.json again when it changes.
    QJsonObject edited = settings();
    edited.insert(QStringLiteral("debugLog"), true);
    QSaveFile file(tipwell_->store() + QStringLiteral("/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(edited).toJson());
    ASSERT_TRUE(file.commit());
    // Once a click into the name field is logged, the tap and the log run.
    ASSERT_TRUE(tipwell_->clickUntilHeard(app_.name.center(), 20s))
        << "no click logged; the program said: " << tipwell_->output().toStdString();
}

// 2. The toolbar's "Save": its menu's ⌃S is one of the everyday keys, so
// Relaxed mode shows it at the first click, in the bubble by the pointer;
// pressing it credits it.
void Acceptance::stageHintAndCredit() {
    ASSERT_TRUE(app_.widgets.contains(QStringLiteral("toolbarSave")));
    const QPoint save = app_.widgets.value(QStringLiteral("toolbarSave")).center();
    const std::optional<QStringList> first = clickAndRead(save);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->last().endsWith(QStringLiteral(" click AXButton “Save” @tipwell-test-app -> [⌃S] Save (shown)")))
        << first->join(u'\n').toStdString();
    const std::optional<ShownWindow> bubble = windowAt(save, 3s);
    ASSERT_TRUE(bubble) << "no bubble by the pointer";
    EXPECT_LT(bubble->geometry.width(), 400);
    EXPECT_TRUE(widget(QStringLiteral("Ctrl+S Save"), 2s)) << "the bubble does not read “Ctrl+S Save”";
    picture(QStringLiteral("2-bubble"));

    ASSERT_TRUE(press(QStringLiteral("ctrl+s")));
    // Credited, and saved a moment later.
    EXPECT_TRUE(waitUntil(
        [&] {
            return tipwell_->readJson(QStringLiteral("State/stats.json")).value(QStringLiteral("used")).toObject().value(saveKey) ==
                   QJsonValue(1);
        },
        8s, 100ms))
        << tipwell_->read(QStringLiteral("State/stats.json")).toStdString();
}

// 3. The tray icon opens the panel under it: the recent hint, muting it, the
// mode switch and the on/off switch, each seen in the icon.
void Acceptance::stagePanel() {
    ASSERT_TRUE(noWindowAt(app_.widgets.value(QStringLiteral("toolbarSave")).center(), 8s)) << "the bubble stays";
    ASSERT_TRUE(openPanel());
    const std::optional<ShownWindow> shown = panel(0ms);
    ASSERT_TRUE(shown);
    EXPECT_GT(shown->geometry.top(), icon_.bottom());
    // The recent list: one row with the keys, the text and the mute button.
    const std::optional<AccessibleNode> mute = widget(QStringLiteral("Don't show this hint again"));
    ASSERT_TRUE(mute) << "no recent hint";
    const std::vector<AccessibleNode> nodes = tree_->shown(tipwell_->pid());
    const auto inRow = [&](const QString& name) {
        return std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& n) {
            return n.name == name && n.extents.top() < mute->extents.bottom() &&
                   n.extents.bottom() > mute->extents.top();
        });
    };
    EXPECT_TRUE(inRow(QStringLiteral("Ctrl+S")) && inRow(QStringLiteral("Save")) && inRow(QStringLiteral("tipwell-test-app")))
        << testing::describe(nodes).toStdString();
    picture(QStringLiteral("3-panel"));

    // Mute the hint: it leaves the list, and the next click on a "Save" (the
    // window's other one gives the same hint) shows nothing.
    ASSERT_TRUE(clickWidget(QStringLiteral("Don't show this hint again")));
    EXPECT_TRUE(widgetGone(QStringLiteral("Don't show this hint again")));
    // A hint was shown today: the empty list no longer says "Nothing yet".
    EXPECT_TRUE(widget(QStringLiteral("No recent hints to show. The next ones appear here.")));
    ASSERT_TRUE(closePanel());
    const std::optional<QStringList> muted = clickAndRead(app_.save.center());
    ASSERT_TRUE(muted);
    EXPECT_TRUE(muted->last().endsWith(QStringLiteral(" -> [⌃S] Save (muted)"))) << muted->join(u'\n').toStdString();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(noWindowAt(app_.save.center(), 0ms)) << "a bubble for a muted hint";

    // Strict from the mode switch: saved, and the icon gets its second tape.
    const QImage relaxed = trayIconImage();
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(clickWidget(QStringLiteral("Strict")));
    EXPECT_TRUE(waitForSetting(QStringLiteral("mode"), QStringLiteral("strict")));
    const std::optional<QImage> strict = iconChangedFrom(relaxed);
    ASSERT_TRUE(strict) << "the tray icon did not change for Strict";
    test::saveArtifact(*strict, QStringLiteral("acceptance-tray-icon-strict"));
    picture(QStringLiteral("3-strict"));

    // The on/off switch: off, saved, the icon paused; and on again.
    ASSERT_TRUE(clickWidget(QStringLiteral("Hints on")));
    EXPECT_TRUE(waitForSetting(QStringLiteral("enabled"), false));
    const std::optional<QImage> paused = iconChangedFrom(*strict);
    ASSERT_TRUE(paused) << "the tray icon did not change for off";
    test::saveArtifact(*paused, QStringLiteral("acceptance-tray-icon-off"));
    EXPECT_TRUE(widget(QStringLiteral("Off: no hints until you turn it on")));
    picture(QStringLiteral("3-off"));
    ASSERT_TRUE(clickWidget(QStringLiteral("Hints on")));
    EXPECT_TRUE(waitForSetting(QStringLiteral("enabled"), true));
    EXPECT_TRUE(iconChangedFrom(*paused));
    ASSERT_TRUE(closePanel());

    // The icon's tooltip names the state, and its context menu (all that
    // some trays deliver) opens the panel.
    // A move within the icon wakes the tooltip; when one right after the
    // click that closed the panel does not, the pointer leaves and comes
    // back, moving over the icon as a person's does.
    const auto hover = [&] {
        const QString x = QString::number(icon_.center().x());
        const QString y = QString::number(icon_.center().y());
        return session_->xdotool({"mousemove", QString::number(icon_.center().x() - 80),
                                  QString::number(icon_.center().y() + 120), "sleep", "0.3", "mousemove", x, y,
                                  "sleep", "0.1", "mousemove", QString::number(icon_.center().x() + 1), y});
    };
    ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(icon_.center().x() + 1),
                                   QString::number(icon_.center().y())}));
    if (!widget(QStringLiteral("Tipwell · Strict"), 4s)) {
        ASSERT_TRUE(hover());
    }
    EXPECT_TRUE(widget(QStringLiteral("Tipwell · Strict"), 8s))
        << "no tooltip; the program shows:\n" << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    // Qt's tray menu is not on the accessibility bus: found as the window
    // the right click opens (three rows: taller than the tooltip), its first
    // row "Open Tipwell".
    ASSERT_TRUE(session_->xdotool({"click", "3"}));
    std::optional<ShownWindow> menu;
    waitUntil(
        [&] {
            for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                if (w.geometry.height() > 50 && w.geometry.height() < 200) menu = w;
            }
            return menu.has_value();
        },
        5s, 50ms);
    ASSERT_TRUE(menu) << "no context menu";
    picture(QStringLiteral("3-tray-menu"));
    ASSERT_TRUE(click(menu->geometry.topLeft() + QPoint(menu->geometry.width() / 2, 10)));
    ASSERT_TRUE(panel(5s)) << "the menu's “Open Tipwell” opened no panel";
    ASSERT_TRUE(widget(QStringLiteral("Quit")));
    ASSERT_TRUE(closePanel());
}

// The mode key from anywhere: one press switches the mode and says so in a
// bubble; a held key is one press; three quick presses turn hints off and on.
void Acceptance::stageModeKey() {
    const QPoint rest(700, 500);
    ASSERT_TRUE(moveTo(rest));
    ASSERT_TRUE(press(modeKey));
    EXPECT_TRUE(waitForSetting(QStringLiteral("mode"), QStringLiteral("relaxed")));
    const std::optional<ShownWindow> bubble = windowAt(rest, 3s);
    ASSERT_TRUE(bubble) << "no mode bubble by the pointer";
    EXPECT_TRUE(widget(QStringLiteral("Ctrl+Alt+Super+K Relaxed mode: fewer repeats"), 2s))
        << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    picture(QStringLiteral("3-mode-bubble"));

    // Out of the first press's second, then hold the key well past it.
    std::this_thread::sleep_for(1100ms);
    ASSERT_TRUE(session_->xdotool({"keydown", modeKey, "sleep", "1.2", "keyup", modeKey}));
    EXPECT_TRUE(waitForSetting(QStringLiteral("mode"), QStringLiteral("strict")));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(waitForSetting(QStringLiteral("enabled"), true, 0ms)) << "a held key counted more than once";
    EXPECT_TRUE(waitForSetting(QStringLiteral("mode"), QStringLiteral("strict"), 0ms));

    std::this_thread::sleep_for(1100ms);
    ASSERT_TRUE(session_->xdotool({"key", "--delay", "30", modeKey, modeKey, modeKey}));
    EXPECT_TRUE(waitForSetting(QStringLiteral("enabled"), false));
    // The two presses before the third switched there and back.
    EXPECT_TRUE(waitForSetting(QStringLiteral("mode"), QStringLiteral("strict"), 0ms));
    EXPECT_TRUE(widget(QStringLiteral("Ctrl+Alt+Super+K Tipwell is off. Press 3 times quickly to turn it on"), 2s));

    std::this_thread::sleep_for(1100ms);
    ASSERT_TRUE(session_->xdotool({"key", "--delay", "30", modeKey, modeKey, modeKey}));
    EXPECT_TRUE(waitForSetting(QStringLiteral("enabled"), true));
    EXPECT_TRUE(waitForSetting(QStringLiteral("mode"), QStringLiteral("strict"), 0ms));
    EXPECT_TRUE(noWindowAt(rest, 6s));
}

// 4. Teaching the toolbar's "Open", which has no shortcut: the next click
// shows it, and the pack list shows the user's own pack.

}  // namespace tipwell::acceptance
