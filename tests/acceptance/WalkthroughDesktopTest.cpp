// The walkthrough of the real program on a desktop with a compositing
// manager: what only a real X server shows. A held lesson key (real key
// repeats, delivered to the lesson card or to another window) and the dark
// notch panel over a coloured desktop background.

#include "AccessibleTree.h"
#include "DesktopBackground.h"
#include "DesktopSession.h"
#include "LessonKey.h"
#include "PanelOnDesktop.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include "walkthrough/OnboardingFlow.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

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
using testing::distance;
using testing::lessonKeyForXdotool;
using testing::setBackground;
using testing::waitUntil;

class WalkthroughDesktop : public ::testing::Test, protected testing::PanelOnDesktop {
protected:
    void SetUp() override { ensureApplication(); }

    // The desktop, with openbox to hand the keyboard around when asked.
    void startDesktop(bool windowManager) {
        testing::DesktopOptions options;
        options.windowManager = windowManager;
        options.accessibilityOn = true;
        PanelOnDesktop::startDesktop(options);
    }

    void TearDown() override { end(); }

    ::testing::AssertionResult startAt(const QString& step) {
        RunningProgram::Options options;
        options.compositor = true;
        options.arguments = {QStringLiteral("--onboarding-step"), step};
        QString why;
        tipwell_ = RunningProgram::start(*session_, options, &why);
        if (!tipwell_) return ::testing::AssertionFailure() << why.toStdString();
        return ::testing::AssertionSuccess();
    }

    // The practice count the lesson card shows: its counter reads "… n/goal"
    // until the goal, then the counter goes.
    std::optional<int> practiced() const {
        static const QRegularExpression counter(QStringLiteral("(\\d+)/%1$").arg(OnboardingFlow::practiceGoal));
        bool cardShown = false;
        for (const AccessibleNode& node : tree_->shown(tipwell_->pid())) {
            const QRegularExpressionMatch match = counter.match(node.name);
            if (match.hasMatch()) return match.captured(1).toInt();
            cardShown = cardShown || node.name == QStringLiteral("Learned. It goes quiet now");
        }
        return cardShown ? std::optional<int>(OnboardingFlow::practiceGoal) : std::nullopt;
    }

    bool practicedIs(int count, std::chrono::milliseconds deadline) const {
        return waitUntil([&] { return practiced() == count; }, deadline, 50ms);
    }

    // The process of the window that has the keyboard.
    qint64 activeWindowPid() const {
        QProcess xdotool;
        xdotool.setProcessEnvironment(session_->environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
        if (!xdotool.waitForFinished(5000)) return 0;
        return xdotool.readAllStandardOutput().trimmed().toLongLong();
    }

    // Holds the key down past the keyboard's repeat delay, as a user does.
    bool hold(const QString& key) {
        return session_->xdotool({QStringLiteral("keydown"), key, QStringLiteral("sleep"), QStringLiteral("1.5"),
                                  QStringLiteral("keyup"), key});
    }

};

// A held lesson key is one press, on both of the roads it arrives by: the
// lesson card's own window (focused) and the listen-only stream (another
// window focused).
TEST_F(WalkthroughDesktop, AHeldLessonKeyCountsOnceWhereverTheKeyboardIs) {
    startDesktop(true);
    if (IsSkipped() || HasFatalFailure()) return;
    const QString key = lessonKeyForXdotool(dpy_);
    ASSERT_FALSE(key.isEmpty()) << "the lesson key has no key on this keyboard";
    ASSERT_TRUE(session_->xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("795")}));
    QString why;
    const std::optional<testing::TestApp> app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    ASSERT_TRUE(startAt(QStringLiteral("practice")));
    ASSERT_TRUE(practicedIs(0, 10s)) << testing::describe(tree_->shown(tipwell_->pid())).toStdString();
    ASSERT_TRUE(waitUntil([&] { return activeWindowPid() == tipwell_->pid(); }, 5s, 50ms))
        << "the lesson card does not have the keyboard";

    ASSERT_TRUE(hold(key));
    EXPECT_TRUE(practicedIs(1, 3s)) << "counted " << practiced().value_or(-1) << " with the card focused";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(practiced(), 1);

    // Another window has the keyboard: the listen-only stream's road.
    ASSERT_TRUE(session_->xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                   QString::number(app->windowId)}));
    ASSERT_TRUE(waitUntil([&] { return activeWindowPid() == app->pid; }, 5s, 50ms));
    ASSERT_TRUE(hold(key));
    EXPECT_TRUE(practicedIs(2, 3s)) << "counted " << practiced().value_or(-1) << " with another window focused";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(practiced(), 2);
}

// The dark notch panel hangs from the top of the screen: beside it, the
// desktop shows as it was, whatever the compositing manager does with the
// panel's window (its see-through margins hold the shadow).
TEST_F(WalkthroughDesktop, BesideTheNotchPanelTheDesktopShowsAsItWas) {
    // Without a window manager the program's windows are the root's own
    // children, where their places are read.
    startDesktop(false);
    if (IsSkipped() || HasFatalFailure()) return;
    const QColor background(128, 166, 213);
    setBackground(dpy_, background);
    ASSERT_TRUE(session_->xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("700")}));
    ASSERT_TRUE(startAt(QStringLiteral("welcome")));
    const std::optional<AccessibleNode> showMe = tree_->waitForNamed(tipwell_->pid(), QStringLiteral("Show me"), 10s);
    ASSERT_TRUE(showMe);
    // The notch panel's window: the one that holds its button, narrower than
    // the screen (the demo layer covers it all).
    std::optional<QRect> notch;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
                if (w.geometry.contains(showMe->extents.center()) && w.geometry.width() < 1280) notch = w.geometry;
            }
            return notch.has_value() && notch->top() <= 0;
        },
        5s, 50ms));
    std::this_thread::sleep_for(800ms);  // slid and faded in
    const QImage screen = testing::grabScreen(session_->display());
    test::saveArtifact(screen, QStringLiteral("walkthrough-desktop-welcome"));
    // The panel is the window less its shadow margins, which are as wide on
    // either side.
    const int panelWidth = 400;
    const int left = notch->left() + (notch->width() - panelWidth) / 2;
    const int right = left + panelWidth - 1;
    EXPECT_LT(qGray(screen.pixel(left + 40, 10)), 80) << "the panel itself is dark";
    for (int y = 0; y < 30; y += 3) {
        for (int beside : {15, 30}) {
            EXPECT_LT(distance(screen.pixel(left - beside, y), background), 40) << beside << " left, y " << y;
            EXPECT_LT(distance(screen.pixel(right + beside, y), background), 40) << beside << " right, y " << y;
        }
    }
}

}  // namespace
}  // namespace tipwell
