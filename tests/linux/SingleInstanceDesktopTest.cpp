// The real program started twice on one store, as autostart and a manual
// start do: the second start shows the running copy's panel and ends, and the
// counters stay the running copy's. A copy that was killed never stops the
// next start; one that does not answer is left alone.

#include "DesktopSession.h"
#include "RunningProgram.h"

#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>

#include <optional>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::waitUntil;

// The panel's width, and a bubble is narrower.
constexpr int panelWidth = 340;

const QString saveKey = QStringLiteral("button|tipwell-test-app|Save");

class SingleInstanceDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        auto [session, app, why, noXServer] = testing::startWithTestApp();
        if (noXServer) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(app) << why.toStdString();
        session_ = std::move(session);
        app_ = *app;
        // A user past the walkthrough, with the click log, beside a tray.
        RunningProgram::Options options;
        options.settings = RunningProgram::Options::strictWithLog(
            {{QStringLiteral("bubbleSeconds"), 6}, {QStringLiteral("bubbleFollowsCursor"), false}});
        tipwell_ = RunningProgram::start(*session_, options, &why);
        ASSERT_TRUE(tipwell_) << why.toStdString();
        // Running in full once it decides about clicks.
        const std::optional<QStringList> heard = tipwell_->clickUntilHeard(app_.save.center(), 20s);
        ASSERT_TRUE(heard) << "no decision logged; the program said: " << tipwell_->output().toStdString();
    }

    void TearDown() override {
        if (tipwell_ && tipwell_->running()) ::kill(static_cast<pid_t>(tipwell_->pid()), SIGCONT);
        tipwell_.reset();
        session_.reset();
    }

    std::optional<ShownWindow> panel() const {
        for (const ShownWindow& w : tipwell_->topLevelWindows(false)) {
            if (w.geometry.width() == panelWidth) return w;
        }
        return std::nullopt;
    }

    std::unique_ptr<DesktopSession> session_;
    testing::TestApp app_;
    std::unique_ptr<RunningProgram> tipwell_;
};

TEST_F(SingleInstanceDesktop, ASecondStartShowsTheRunningPanelAndEndsAndTheFirstKeepsCounting) {
    ASSERT_FALSE(panel()) << "with a tray the panel waits for a click";
    const QString stats = tipwell_->store() + QStringLiteral("/State/stats.json");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(stats); }, 10s, 50ms)) << "the shown hint is saved";

    const std::optional<RunningProgram::Ended> second = tipwell_->runAnother({}, 60s);
    ASSERT_TRUE(second) << "the second start did not end";
    EXPECT_FALSE(second->crashed);
    EXPECT_EQ(second->exitCode, 0) << second->output.toStdString();
    EXPECT_TRUE(second->output.contains(QStringLiteral("Tipwell is already running; its panel was shown.")))
        << second->output.toStdString();
    EXPECT_TRUE(tipwell_->running());
    std::optional<ShownWindow> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = panel()).has_value(); }, 10s, 50ms))
        << "the running copy's panel did not show";

    // The first copy still hears clicks and credits the shortcut it showed.
    if (shown) {
        ASSERT_FALSE(shown->geometry.intersects(app_.save)) << "the panel lies over the button";
    }
    const std::optional<QStringList> heard = tipwell_->clickUntilHeard(app_.save.center(), 20s);
    ASSERT_TRUE(heard) << tipwell_->output().toStdString();
    EXPECT_TRUE(heard->last().contains(QStringLiteral("“Save”"))) << heard->join(u'\n').toStdString();
    ASSERT_TRUE(session_->xdotool({"key", "ctrl+s"}));
    const auto used = [&] {
        return tipwell_->readJson(QStringLiteral("State/stats.json"))
            .value(QStringLiteral("used"))
            .toObject()
            .value(saveKey)
            .toInt();
    };
    EXPECT_TRUE(waitUntil([&] { return used() == 1; }, 20s, 100ms)) << "the press was not counted and saved";
    EXPECT_TRUE(tipwell_->terminate(10s)) << tipwell_->output().toStdString();
    EXPECT_EQ(used(), 1) << tipwell_->read(QStringLiteral("State/stats.json")).toStdString();
    EXPECT_FALSE(QFileInfo::exists(tipwell_->store() + QStringLiteral("/State/tipwell.lock")))
        << "the lock goes with the program";
}

TEST_F(SingleInstanceDesktop, AStoppedCopyIsLeftAloneAndAKilledOneDoesNotStopTheNextStart) {
    // Stopped, it cannot answer: the second start says so and ends.
    ASSERT_EQ(::kill(static_cast<pid_t>(tipwell_->pid()), SIGSTOP), 0);
    const std::optional<RunningProgram::Ended> second = tipwell_->runAnother({}, 60s);
    ASSERT_EQ(::kill(static_cast<pid_t>(tipwell_->pid()), SIGCONT), 0);
    ASSERT_TRUE(second) << "the second start did not end";
    EXPECT_FALSE(second->crashed);
    EXPECT_NE(second->exitCode, 0);
    EXPECT_TRUE(second->output.contains(QStringLiteral("Tipwell is already running but did not answer")))
        << second->output.toStdString();
    EXPECT_TRUE(tipwell_->running());

    // Killed, it leaves its lock and socket behind; the next start runs all
    // the same, and a start after that reaches it.
    ASSERT_EQ(::kill(static_cast<pid_t>(tipwell_->pid()), SIGKILL), 0);
    tipwell_->waitForExit(10s);
    ASSERT_FALSE(tipwell_->running());
    ASSERT_TRUE(QFileInfo::exists(tipwell_->store() + QStringLiteral("/State/tipwell.lock")));
    QString why;
    ASSERT_TRUE(tipwell_->relaunch({}, &why)) << why.toStdString();
    const std::optional<QStringList> heard = tipwell_->clickUntilHeard(app_.save.center(), 20s);
    ASSERT_TRUE(heard) << "the restarted copy did not run; it said: " << tipwell_->output().toStdString();
    const std::optional<RunningProgram::Ended> third = tipwell_->runAnother({}, 60s);
    ASSERT_TRUE(third) << "the third start did not end";
    EXPECT_EQ(third->exitCode, 0) << third->output.toStdString();
    EXPECT_TRUE(waitUntil([&] { return panel().has_value(); }, 10s, 50ms));
}

}  // namespace
}  // namespace tipwell
