// Every view of the real program at the two screen sizes most laptops and
// desktops have, with a compositing manager and without one: the walkthrough
// step by step, a hint by a real application's button, and the panel with
// what a first day leaves in it (hints counted, a keyboard score of 0 % and
// then time saved, a notice, a pack page with a switched-off hint). Each is
// saved as build/artifacts/screen-<size>-<compositing>-<view>.png, cut to
// the program's windows with some desktop around them, for a look. Each
// window must lie within the screen, and no corner may be painted black
// (what a see-through corner shows without a compositor when it is drawn
// as if there were one).

#include "LessonKey.h"
#include "PanelOnDesktop.h"
#include "support/Artifacts.h"

#include "ui/Theme.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <vector>

#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::waitUntil;

struct Screen {
    int width;
    int height;
    bool compositor;
};

std::string screenName(const Screen& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + (s.compositor ? "-composited" : "-plain");
}

class ScreenSizes : public ::testing::TestWithParam<Screen>, protected testing::PanelOnDesktop {
protected:
    void SetUp() override { testing::ensureApplication(); }
    void TearDown() override { end(); }

    void start() {
        const Screen& s = GetParam();
        testing::DesktopOptions options;
        options.windowManager = true;
        options.accessibilityOn = true;
        options.width = s.width;
        options.height = s.height;
        startDesktop(options, QColor(128, 166, 213));
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
        RunningProgram::Options program;
        program.compositor = s.compositor;
        startProgram(program);
    }

    // The program's windows that hold anything of the views (not the
    // walkthrough's layer over the whole screen), once they have come to rest.
    std::vector<QRect> shownWindows() const {
        std::vector<QRect> out;
        for (const ShownWindow& w : tipwell_->settledWindows(450ms, 5s)) {
            if (w.geometry.size() != screen_.size()) out.push_back(w.geometry);
        }
        return out;
    }

    // Saves the screen around the windows that hold `inside` (all of them
    // when empty) and checks each lies on the screen with no black corner.
    ::testing::AssertionResult picture(const QString& view, const QRect& inside = {}) {
        std::vector<QRect> windows;
        for (const QRect& w : shownWindows()) {
            if (inside.isNull() || w.intersects(inside)) windows.push_back(w);
        }
        if (windows.empty()) return ::testing::AssertionFailure() << "no window for " << view.toStdString();
        const QImage screen = testing::grabScreen(session_->display());
        if (screen.isNull()) return ::testing::AssertionFailure() << "no picture of the screen";
        QRect area;
        for (const QRect& w : windows) area |= w;
        const QString name = QStringLiteral("screen-") + QString::fromStdString(screenName(GetParam())) + u'-' + view;
        const QString saved = test::saveArtifact(screen.copy(area.adjusted(-24, -24, 24, 24).intersected(screen.rect())), name);
        if (saved.isEmpty()) return ::testing::AssertionFailure() << "could not save " << name.toStdString();
        for (const QRect& w : windows) {
            if (!screen_.contains(w)) {
                return ::testing::AssertionFailure() << "a window of " << w.width() << "x" << w.height() << " at "
                                                     << w.x() << "," << w.y() << " leaves the screen in "
                                                     << saved.toStdString();
            }
            for (const QPoint& corner : {w.topLeft(), w.topRight(), w.bottomLeft(), w.bottomRight()}) {
                if (qGray(screen.pixel(corner)) < 40) {
                    return ::testing::AssertionFailure() << "a black corner at " << corner.x() << "," << corner.y()
                                                         << " in " << saved.toStdString();
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The panel's picture once `name` shows in it.
    ::testing::AssertionResult panelPicture(const QString& view, const QString& name) {
        const std::optional<AccessibleNode> node = tree_->waitFor(
            tipwell_->pid(), [&](const AccessibleNode& n) { return n.name.contains(name); }, 5s);
        if (!node) return ::testing::AssertionFailure() << "no “" << name.toStdString() << "”:\n" << described();
        return picture(QStringLiteral("panel-") + view, node->extents);
    }

};

TEST_P(ScreenSizes, EveryViewFromAFirstDay) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    const QString lessonKey = testing::lessonKeyForXdotool(dpy_);
    ASSERT_FALSE(lessonKey.isEmpty());

    // --- the walkthrough

    ASSERT_TRUE(widget(QStringLiteral("Meet Tipwell"), 10s)) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-welcome")));
    if (GetParam().compositor) {
        // The pointer demo over the whole screen, once its comparison card
        // (a lemon pill) is up, away from the welcome panel's own button.
        const std::vector<QRect> panels = shownWindows();
        QImage demo;
        const bool cardUp = waitUntil(
            [&] {
                demo = testing::grabScreen(session_->display());
                int lemon = 0;
                for (int y = 0; y < demo.height(); y += 2) {
                    for (int x = 0; x < demo.width(); x += 2) {
                        const QPoint at(x, y);
                        if (std::any_of(panels.begin(), panels.end(), [&](const QRect& r) { return r.contains(at); })) continue;
                        if (testing::distance(demo.pixel(at), Brand::lemon()) < 12) ++lemon;
                    }
                }
                return lemon > 200;
            },
            10s, 200ms);
        EXPECT_TRUE(cardUp) << "no comparison card in the demo";
        std::this_thread::sleep_for(700ms);  // its bars grown
        EXPECT_FALSE(test::saveArtifact(testing::grabScreen(session_->display()),
                                        QStringLiteral("screen-") + QString::fromStdString(screenName(GetParam())) +
                                            QStringLiteral("-walkthrough-welcome-demo"))
                         .isEmpty());
    }
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(widget(QStringLiteral("Click Back with your mouse"), 10s)) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-try-it")));
    ASSERT_TRUE(clickWidget(QStringLiteral("Back"), QStringLiteral("push button")));
    ASSERT_TRUE(widget(QStringLiteral("Now press Alt+← instead"))) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-lesson")));
    ASSERT_TRUE(press(lessonKey));
    ASSERT_TRUE(widget(QStringLiteral("Same click. No mouse."))) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-tried")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(widget(QStringLiteral("Use it five times"))) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-practice")));
    for (int done = 0; done < 5; ++done) {
        ASSERT_TRUE(widget(QStringLiteral("Press Alt+←   %1/5").arg(done))) << described();
        ASSERT_TRUE(press(lessonKey));
    }
    ASSERT_TRUE(widget(QStringLiteral("Learned. It goes quiet now"))) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-learned")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(widget(QStringLiteral("How much should Tipwell talk?"))) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-mode")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(widget(QStringLiteral("You're all set"))) << described();
    EXPECT_TRUE(picture(QStringLiteral("walkthrough-done")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 5s, 50ms))
        << "a window of the walkthrough stays";

    // --- a hint by a real application's button

    QString why;
    const std::optional<testing::TestApp> app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    const QPoint save = app->widgets.value(QStringLiteral("toolbarSave")).center();
    std::optional<QRect> bubble;
    for (int attempt = 0; attempt < 4 && !bubble; ++attempt) {
        ASSERT_TRUE(click(save));
        waitUntil(
            [&] {
                for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                    if (w.geometry.adjusted(-40, -40, 40, 40).contains(save) && w.geometry.height() < 200) bubble = w.geometry;
                }
                return bubble.has_value();
            },
            2s, 30ms);
    }
    ASSERT_TRUE(bubble) << "no bubble for a click on “Save”; the program said: " << tipwell_->output().toStdString();
    EXPECT_TRUE(picture(QStringLiteral("bubble"), *bubble));

    // The same button clicked again once its hint was shown: a click that
    // had a shortcut, and none pressed yet, is a keyboard score of 0 %.
    ASSERT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 10s, 100ms)) << "the bubble stays";
    ASSERT_TRUE(click(save));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(openPanel());
    EXPECT_TRUE(panelPicture(QStringLiteral("savings-none"), QStringLiteral("0%")));
    ASSERT_TRUE(closePanel());

    // Its keys pressed: time saved.
    ASSERT_TRUE(press(QStringLiteral("ctrl+s")));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(openPanel());
    EXPECT_TRUE(panelPicture(QStringLiteral("home"), QStringLiteral("Share card")));

    // A notice: a value of the wrong type in settings.json.
    QJsonObject edited = tipwell_->readJson(QStringLiteral("settings.json"));
    edited.insert(QStringLiteral("bubbleSeconds"), QStringLiteral("long"));
    QSaveFile file(tipwell_->store() + QStringLiteral("/settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(edited).toJson());
    ASSERT_TRUE(file.commit());
    EXPECT_TRUE(panelPicture(QStringLiteral("home-notice"), QStringLiteral("\"bubbleSeconds\"")));

    // The pack list, and a pack page with one hint switched off.
    ASSERT_TRUE(clickWidget(QStringLiteral("Shortcut packs")));
    EXPECT_TRUE(panelPicture(QStringLiteral("packs"), QStringLiteral("Browser")));
    ASSERT_TRUE(clickWidget(QStringLiteral("Browser")));
    const std::optional<AccessibleNode> hintSwitch = tree_->waitFor(
        tipwell_->pid(),
        [](const AccessibleNode& n) {
            // A row's switch, not the whole pack's.
            return n.role == QStringLiteral("check box") && n.name.startsWith(QStringLiteral("Hints for ")) &&
                   n.name != QStringLiteral("Hints for Browser") && n.checked;
        },
        5s);
    ASSERT_TRUE(hintSwitch) << described();
    ASSERT_TRUE(click(hintSwitch->extents.center()));
    ASSERT_TRUE(waitUntil([&] { const auto now = tree_->reread(*hintSwitch); return now && !now->checked; }, 5s, 50ms))
        << described();
    EXPECT_TRUE(panelPicture(QStringLiteral("app-hint-off"), QStringLiteral("Back to Packs")));
    ASSERT_TRUE(click(hintSwitch->extents.center()));
}

// The small screen without a compositor (the picture tests cover a
// composited desktop); TIPWELL_EVERY_SCREEN=1 adds the other three
// pairings, for pictures of all four.
std::vector<Screen> screens() {
    std::vector<Screen> all = {{1366, 768, false}};
    if (qEnvironmentVariableIntValue("TIPWELL_EVERY_SCREEN") == 1) {
        all.push_back({1920, 1080, true});
        all.push_back({1920, 1080, false});
        all.push_back({1366, 768, true});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(FirstDay, ScreenSizes, ::testing::ValuesIn(screens()),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             std::string name = screenName(info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace tipwell
