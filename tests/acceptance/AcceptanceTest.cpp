// The whole program as a user meets it, on a real X server: Xvfb with a
// private session bus and the accessibility bus, trayer as the tray, xcompmgr
// as the compositing manager, our test application driven by xdotool, and a
// throw-away home. One run goes through the stages a new user does, in order,
// and saves a picture of the screen at each one.
//
// Where to click in the program's own windows is read over the accessibility
// bus, as a screen reader would, and the click itself is a real one.

#include "AccessibleTree.h"
#include "DesktopSession.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::ensureApplication;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::TestApp;
using testing::waitUntil;

// Typed into the test application's name field: it must never reach a file.
const QString typedWord = QStringLiteral("quokkaplumage");
const QString modeKey = QStringLiteral("ctrl+alt+super+k");
const QString teachKey = QStringLiteral("ctrl+alt+super+t");
// The walkthrough's lesson key, ⌥← (Back in the browsers).
const QString lessonKey = QStringLiteral("alt+Left");
// "Save" of the test application (its toolbar button and its push button):
// the hint key of the menu item's keys.
const QString saveKey = QStringLiteral("button|tipwell-test-app|Save");

class Acceptance : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        auto [session, app, why, noXServer] = testing::startWithTestApp();
        if (noXServer) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(app) << why.toStdString();
        session_ = std::move(session);
        app_ = *app;
        tree_ = AccessibleTree::connect(&why);
        ASSERT_TRUE(tree_) << why.toStdString();
    }

    void TearDown() override {
        // The program first: it talks to the desktop until it ends.
        tipwell_.reset();
        tree_.reset();
        session_.reset();
    }

    // --- the user's hands

    bool moveTo(QPoint at) {
        return session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    }
    // One click, never taken with the one before for a double click.
    bool click(QPoint at) {
        const auto since = std::chrono::steady_clock::now() - lastClick_;
        if (since < apartClicks) std::this_thread::sleep_for(apartClicks - since);
        const bool done =
            session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        lastClick_ = std::chrono::steady_clock::now();
        return done;
    }
    bool press(const QString& keys) { return session_->xdotool({"key", keys}); }

    // Clicks the middle of the program's widget with this name.
    ::testing::AssertionResult clickWidget(const QString& name, const QString& role = {}) {
        const std::optional<AccessibleNode> node = tree_->waitForNamed(tipwell_->pid(), name, 5s, role);
        if (!node) {
            return ::testing::AssertionFailure() << "no “" << name.toStdString() << "” shown; the program shows:\n"
                                                 << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
        }
        if (!click(node->extents.center())) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }

    std::optional<AccessibleNode> widget(const QString& name, std::chrono::milliseconds deadline = 5s) {
        return tree_->waitForNamed(tipwell_->pid(), name, deadline);
    }

    bool widgetGone(const QString& name, std::chrono::milliseconds deadline = 5s) {
        return waitUntil(
            [&] {
                for (const AccessibleNode& node : tree_->shown(tipwell_->pid())) {
                    if (node.name == name) return false;
                }
                return true;
            },
            deadline, 50ms);
    }

    // --- what the screen and the files show

    // Once the program's windows have kept their places a moment (panels
    // slide and fade in), what the whole screen shows.
    void picture(const QString& name) {
        std::vector<QRect> last;
        auto still = std::chrono::steady_clock::now();
        waitUntil(
            [&] {
                std::vector<QRect> now;
                for (const ShownWindow& w : tipwell_->windows(false)) now.push_back(w.geometry);
                if (now != last) {
                    last = now;
                    still = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - still >= 300ms;
            },
            3s, 50ms);
        test::saveArtifact(testing::grabScreen(session_->display()), QStringLiteral("acceptance-") + name);
    }

    QJsonObject settings() const { return tipwell_->readJson(QStringLiteral("settings.json")); }

    ::testing::AssertionResult waitForSetting(const QString& key, const QJsonValue& value,
                                              std::chrono::milliseconds deadline = 5s) const {
        if (waitUntil([&] { return settings().value(key) == value; }, deadline, 50ms)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "settings.json holds "
                                             << QJsonDocument(settings()).toJson(QJsonDocument::Compact).toStdString();
    }

    // The program's top-level window that holds the point, once there is one.
    std::optional<ShownWindow> windowAt(QPoint at, std::chrono::milliseconds deadline) const {
        std::optional<ShownWindow> found;
        waitUntil(
            [&] {
                for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                    if (w.geometry.contains(at)) found = w;
                }
                return found.has_value();
            },
            deadline, 30ms);
        if (found) found->image = testing::grabScreen(session_->display(), found->geometry);
        return found;
    }

    bool noWindowAt(QPoint at, std::chrono::milliseconds deadline) const {
        return waitUntil(
            [&] {
                for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                    if (w.geometry.contains(at)) return false;
                }
                return true;
            },
            deadline, 30ms);
    }

    // The panel: a top-level window of the program right under the tray icon.
    std::optional<ShownWindow> panel(std::chrono::milliseconds deadline) const {
        std::optional<ShownWindow> found;
        waitUntil(
            [&] {
                for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                    if (w.geometry.top() > icon_.bottom() && w.geometry.left() <= icon_.center().x() &&
                        w.geometry.right() >= icon_.center().x() && w.geometry.height() > 200) {
                        found = w;
                    }
                }
                return found.has_value();
            },
            deadline, 30ms);
        return found;
    }

    ::testing::AssertionResult openPanel() {
        if (!click(icon_.center())) return ::testing::AssertionFailure() << "xdotool failed";
        if (!panel(5s)) return ::testing::AssertionFailure() << "no panel under the tray icon";
        // Laid out and registered with the accessibility bus.
        if (!widget(QStringLiteral("Quit"))) return ::testing::AssertionFailure() << "the panel shows no footer";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult closePanel() {
        if (!click(icon_.center())) return ::testing::AssertionFailure() << "xdotool failed";
        if (!waitUntil([&] { return !panel(0ms); }, 5s, 30ms)) {
            return ::testing::AssertionFailure() << "the panel stays open";
        }
        return ::testing::AssertionSuccess();
    }

    // The walkthrough's welcome panel over the demo layer, which covers the
    // whole screen.
    ::testing::AssertionResult walkthroughOpens() {
        if (!widget(QStringLiteral("Meet Tipwell"), 10s)) {
            return ::testing::AssertionFailure() << "no welcome panel; the program shows:\n"
                                                 << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
        }
        if (!widget(QStringLiteral("Show me"))) return ::testing::AssertionFailure() << "no “Show me”";
        const QImage screen = testing::grabScreen(session_->display());
        bool layer = false;
        for (const ShownWindow& w : tipwell_->topLevelWindows(false)) layer = layer || w.geometry == screen.rect();
        if (!layer) return ::testing::AssertionFailure() << "no demo layer over the screen";
        return ::testing::AssertionSuccess();
    }

    QImage trayIconImage() const {
        const std::optional<ShownWindow> icon = tipwell_->trayIcon(3s);
        return icon ? icon->image : QImage();
    }

    // Waits until the tray icon shows something else than `before`.
    std::optional<QImage> iconChangedFrom(const QImage& before) const {
        QImage now;
        if (!waitUntil(
                [&] {
                    now = trayIconImage();
                    return !now.isNull() && now != before;
                },
                5s, 50ms)) {
            return std::nullopt;
        }
        return now;
    }

    // New lines of the click log after a click at `at`.
    std::optional<QStringList> clickAndRead(QPoint at) {
        const qsizetype before = tipwell_->logLines().size();
        if (!click(at) || !tipwell_->waitForLogLines(before, 5s)) return std::nullopt;
        return tipwell_->logLines().mid(before);
    }

public:
    void stageWalkthrough();
    void stageHintAndCredit();
    void stagePanel();
    void stageModeKey();
    void stageTeach();
    void stageShareCard();
    void stageQuit();
    void stageReopenWalkthrough();

protected:
    std::unique_ptr<DesktopSession> session_;
    TestApp app_;
    std::unique_ptr<AccessibleTree> tree_;
    std::unique_ptr<RunningProgram> tipwell_;
    QRect icon_;
    // Longer than any double-click interval.
    static constexpr std::chrono::milliseconds apartClicks{700};
    std::chrono::steady_clock::time_point lastClick_;
};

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
    EXPECT_TRUE(widget(QStringLiteral("Nothing yet. Click a menu item that has a shortcut and a hint appears next to your cursor.")));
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
    ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(icon_.center().x() + 1),
                                   QString::number(icon_.center().y())}));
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
void Acceptance::stageTeach() {
    ASSERT_TRUE(moveTo(app_.toolbarButton.center()));
    ASSERT_TRUE(press(teachKey));
    ASSERT_TRUE(widget(QStringLiteral("? Click the button you want a shortcut for. Esc cancels")))
        << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    ASSERT_TRUE(click(app_.toolbarButton.center()));
    ASSERT_TRUE(widget(QStringLiteral("Ctrl+? Now press the shortcut for “Open”")))
        << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    picture(QStringLiteral("4-teach-keys"));
    ASSERT_TRUE(press(QStringLiteral("ctrl+shift+o")));
    // The program's own question; its "Save" writes the pack.
    ASSERT_TRUE(widget(QStringLiteral("Save this shortcut?"), 5s))
        << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    picture(QStringLiteral("4-teach-confirm"));
    ASSERT_TRUE(clickWidget(QStringLiteral("Save"), QStringLiteral("push button")));
    ASSERT_TRUE(waitUntil([&] { return !tipwell_->read(QStringLiteral("Packs/my-tipwell-test-app.json")).isEmpty(); }, 5s,
                          50ms))
        << "no taught pack written";

    // The next click on "Open" shows the taught keys (Strict: every time).
    const std::optional<QStringList> lines = clickAndRead(app_.toolbarButton.center());
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->last().endsWith(QStringLiteral(" click AXButton “Open” @tipwell-test-app -> [⌃ ⇧ O] Open (shown, strict)")))
        << lines->last().toStdString();
    const std::optional<ShownWindow> bubble = windowAt(app_.toolbarButton.center(), 3s);
    ASSERT_TRUE(bubble) << "no bubble for the taught hint";
    picture(QStringLiteral("4-taught-bubble"));

    // The pack list: the user's own pack among the built-in ones.
    ASSERT_TRUE(noWindowAt(app_.toolbarButton.center(), 8s));
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(clickWidget(QStringLiteral("Shortcut packs")));
    std::optional<AccessibleNode> own = widget(QStringLiteral("tipwell-test-app"));
    ASSERT_TRUE(own) << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    // Scrolled into view with the wheel, for the picture.
    const std::optional<ShownWindow> list = panel(0ms);
    ASSERT_TRUE(list);
    ASSERT_TRUE(moveTo(list->geometry.center()));
    for (int turn = 0; turn < 20 && own && own->extents.bottom() > list->geometry.bottom() - 80; ++turn) {
        ASSERT_TRUE(session_->xdotool({"click", "--repeat", "3", "5"}));
        own = widget(QStringLiteral("tipwell-test-app"));
    }
    ASSERT_TRUE(own);
    EXPECT_LT(own->extents.bottom(), list->geometry.bottom());
    picture(QStringLiteral("4-pack-list"));
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(widget(QStringLiteral("Quit")));
    ASSERT_TRUE(closePanel());
}

// 5. "Share card" writes the day's image into Downloads and says so.
void Acceptance::stageShareCard() {
    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(clickWidget(QStringLiteral("Share card")));
    const QString name = QStringLiteral("Tipwell-card-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral(".png");
    const QString card = tipwell_->downloads() + u'/' + name;
    QImage image;
    ASSERT_TRUE(waitUntil(
        [&] {
            image = QImage(card);
            return !image.isNull();
        },
        5s, 50ms))
        << "no " << card.toStdString();
    EXPECT_EQ(image.size(), QSize(1200, 630));
    // Shown in the desktop's file manager (the session's stand-in), which
    // is all that was handed to other programs.
    const QString shown = QStringLiteral("FileManager1.ShowItems ") + QString::fromUtf8(QUrl::fromLocalFile(card).toEncoded());
    EXPECT_TRUE(waitUntil([&] { return !session_->asked().isEmpty(); }, 5s, 50ms));
    EXPECT_EQ(session_->asked(), QStringList{shown});
    // Said on the panel, not only by the file manager.
    EXPECT_TRUE(widget(QStringLiteral("Saved ") + name + QStringLiteral(" to Downloads")));
    test::saveArtifact(image, QStringLiteral("acceptance-5-card"));
    picture(QStringLiteral("5-share-card"));
}

// 6. Typing into the test application, then the footer's Quit by its key,
// ⌃Q: the day's counts are saved, and what was typed is nowhere.
void Acceptance::stageQuit() {
    ASSERT_TRUE(closePanel());
    ASSERT_TRUE(click(app_.name.center()));
    ASSERT_TRUE(session_->xdotool({"type", "--delay", "40", typedWord}));
    // It reached the field, so the program heard it typed.
    const std::optional<AccessibleNode> field =
        tree_->waitFor(app_.pid, [](const AccessibleNode& n) { return n.name == QStringLiteral("Name"); }, 5s);
    ASSERT_TRUE(field);
    EXPECT_TRUE(waitUntil([&] { return tree_->text(*field) == typedWord; }, 5s, 50ms)) << tree_->text(*field).toStdString();
    picture(QStringLiteral("6-typed"));

    ASSERT_TRUE(openPanel());
    ASSERT_TRUE(press(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(tipwell_->waitForExit(10s)) << tipwell_->output().toStdString();

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QJsonObject stats = tipwell_->readJson(QStringLiteral("State/stats.json"));
    EXPECT_EQ(stats.value(QStringLiteral("day")).toString(), today);
    // "Save" and the taught "Open".
    EXPECT_GE(stats.value(QStringLiteral("shownToday")).toInt(), 2) << QJsonDocument(stats).toJson().toStdString();
    const QJsonObject day =
        tipwell_->readJson(QStringLiteral("State/savings.json")).value(QStringLiteral("days")).toObject().value(today).toObject();
    EXPECT_EQ(day.value(QStringLiteral("presses")).toInt(), 1) << tipwell_->read(QStringLiteral("State/savings.json")).toStdString();
    EXPECT_GE(day.value(QStringLiteral("mouseActions")).toInt(), 3);

    // Nothing typed in any file of the home folder, nor in what it printed.
    int files = 0;
    QDirIterator it(tipwell_->home(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(typedWord.toUtf8())) << file.fileName().toStdString();
        EXPECT_FALSE(bytes.contains(typedWord.left(5).toUtf8())) << file.fileName().toStdString();
    }
    EXPECT_GE(files, 5);  // settings, stats, savings, the log, the packs, the card
    EXPECT_FALSE(tipwell_->output().contains(typedWord.left(5))) << tipwell_->output().toStdString();
    EXPECT_EQ(session_->asked().size(), 1) << session_->asked().join(u'\n').toStdString();
}

// "--onboarding" opens the walkthrough again for a user who finished it;
// Esc skips the lessons and Return on the closing step ends it.
void Acceptance::stageReopenWalkthrough() {
    QString why;
    ASSERT_TRUE(tipwell_->relaunch({QStringLiteral("--onboarding")}, &why)) << why.toStdString();
    ASSERT_TRUE(walkthroughOpens());
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    ASSERT_TRUE(widget(QStringLiteral("You're all set")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 5s, 50ms))
        << "a window of the walkthrough stays";
    EXPECT_TRUE(waitForSetting(QStringLiteral("onboarded"), true, 0ms));
    EXPECT_TRUE(tipwell_->terminate(10s)) << tipwell_->output().toStdString();
}

TEST_F(Acceptance, ANewUserMeetsTheWholeProgramOnAnX11Desktop) {
    const auto stage = [this](const char* name, void (Acceptance::*run)()) {
        SCOPED_TRACE(name);
        (this->*run)();
        if (HasFailure()) picture(QString::fromLatin1(name) + QStringLiteral("-failed"));
        return !HasFatalFailure();
    };
    stage("1-walkthrough", &Acceptance::stageWalkthrough) && stage("2-hint", &Acceptance::stageHintAndCredit) &&
        stage("3-panel", &Acceptance::stagePanel) && stage("3-mode-key", &Acceptance::stageModeKey) &&
        stage("4-teach", &Acceptance::stageTeach) && stage("5-share-card", &Acceptance::stageShareCard) &&
        stage("6-quit", &Acceptance::stageQuit) && stage("7-reopen", &Acceptance::stageReopenWalkthrough);
}

}  // namespace
}  // namespace tipwell
