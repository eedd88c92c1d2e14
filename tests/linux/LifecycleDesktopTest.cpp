// A user's day around the running program: logging out (SIGTERM and the X
// server's end, in either order) and in again, a copy left hung by a session
// that has ended, a store made read-only over a killed copy's lock, the data
// folder deleted under the running copy, and clicks made while the program
// was stopped.

#include "DesktopSession.h"
#include "RunningProgram.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::waitUntil;

const QString saveKey = QStringLiteral("button|tipwell-test-app|Save");

RunningProgram::Options strictWithLog() {
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog();
    return options;
}

qint64 savedShown(const RunningProgram& program) {
    const QJsonObject stats = program.readJson(QStringLiteral("State/stats.json"));
    return stats.value(QStringLiteral("shown")).toObject().value(saveKey).toInteger();
}

qsizetype linesNaming(const QStringList& lines, const QString& name) {
    qsizetype n = 0;
    for (const QString& line : lines) {
        if (line.contains(u'“' + name + u'”')) ++n;
    }
    return n;
}

// Ended, even if not yet reaped.
bool processEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

qint64 shownSaves(const QStringList& lines) {
    qint64 n = 0;
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("“Save” @tipwell-test-app -> [⌃S] Save (shown, strict)"))) ++n;
    }
    return n;
}

struct LogoutOrder {
    const char* name;
    bool signalFirst;
};

void PrintTo(const LogoutOrder& order, std::ostream* out) { *out << order.name; }

class Logout : public ::testing::TestWithParam<LogoutOrder> {};

TEST_P(Logout, TheProgramSavesAndEndsAndTheNextLoginStartsIt) {
    auto [session, app, why, noXServer] = testing::startWithTestApp();
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(app) << why.toStdString();
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, strictWithLog(), &why);
    ASSERT_TRUE(tipwell) << why.toStdString();
    for (int i = 0; i < 2; ++i) {
        if (i > 0) std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(tipwell->clickUntilHeard(app->save.center(), 20s)) << tipwell->output().toStdString();
    }
    const qint64 shown = shownSaves(tipwell->logLines());
    ASSERT_GE(shown, 2);

    // As a logout does it: the signal and the server's end together.
    const pid_t pid = static_cast<pid_t>(tipwell->pid());
    if (GetParam().signalFirst) {
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ASSERT_TRUE(session->killXServer(SIGTERM));
    } else {
        ASSERT_TRUE(session->killXServer(SIGTERM));
        // It may have ended already.
        ::kill(pid, SIGTERM);
    }
    const auto before = std::chrono::steady_clock::now();
    const bool ended = tipwell->waitForExit(10s);
    const QString stacks = ended ? QString() : tipwell->stacks();
    ASSERT_TRUE(ended) << tipwell->ending().toStdString() << "; the program said: " << tipwell->output().toStdString()
                       << "\n" << stacks.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(savedShown(*tipwell), shown) << tipwell->read(QStringLiteral("State/stats.json")).toStdString();

    // The next login: a new X server, a new runtime folder, the same home.
    auto next = testing::startWithTestApp();
    ASSERT_TRUE(next.app) << next.why.toStdString();
    ASSERT_TRUE(tipwell->startOn(*next.session, {}, &why)) << why.toStdString();
    const std::optional<QStringList> heard = tipwell->clickUntilHeard(next.app->save.center(), 30s);
    ASSERT_TRUE(heard) << "the next login's start did not run (" << tipwell->ending().toStdString()
                       << "); it said: " << tipwell->output().toStdString();
    EXPECT_FALSE(tipwell->output().contains(QStringLiteral("already running")));
    EXPECT_TRUE(tipwell->terminate(10s)) << tipwell->output().toStdString();
    EXPECT_EQ(savedShown(*tipwell), shown + shownSaves(*heard));
}

INSTANTIATE_TEST_SUITE_P(Orders, Logout,
                         ::testing::Values(LogoutOrder{"SignalThenServerEnd", true},
                                           LogoutOrder{"ServerEndThenSignal", false}),
                         [](const ::testing::TestParamInfo<LogoutOrder>& info) {
                             return std::string(info.param.name);
                         });

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        auto [session, app, why, noXServer] = testing::startWithTestApp();
        if (noXServer) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(app) << why.toStdString();
        session_ = std::move(session);
        app_ = *app;
        tipwell_ = RunningProgram::start(*session_, strictWithLog(), &why);
        ASSERT_TRUE(tipwell_) << why.toStdString();
        ASSERT_TRUE(tipwell_->clickUntilHeard(app_.save.center(), 20s))
            << "no decision logged; the program said: " << tipwell_->output().toStdString();
    }

    void TearDown() override {
        if (tipwell_ && tipwell_->running()) ::kill(static_cast<pid_t>(tipwell_->pid()), SIGCONT);
        tipwell_.reset();
        session_.reset();
    }

    std::unique_ptr<DesktopSession> session_;
    testing::TestApp app_;
    std::unique_ptr<RunningProgram> tipwell_;
};

TEST_F(Lifecycle, ACopyHungOnAnEndedSessionDoesNotStopTheNextLogin) {
    // An earlier copy that never ended (stopped here) when its X server went.
    const qint64 hung = tipwell_->pid();
    ASSERT_EQ(::kill(static_cast<pid_t>(hung), SIGSTOP), 0);
    ASSERT_TRUE(session_->killXServer(SIGTERM));

    QString why;
    auto next = testing::startWithTestApp();
    ASSERT_TRUE(next.app) << next.why.toStdString();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(tipwell_->startOn(*next.session, {}, &why)) << why.toStdString();
    EXPECT_TRUE(waitUntil([&] { return processEnded(hung); }, 10s, 50ms))
        << "the hung copy still runs";
    const std::optional<QStringList> heard = tipwell_->clickUntilHeard(next.app->save.center(), 30s);
    ASSERT_TRUE(heard) << "the new start did not run; it said: " << tipwell_->output().toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 25s);

    // And this one is the copy a later start reaches.
    const std::optional<RunningProgram::Ended> another = tipwell_->runAnother({}, 60s);
    ASSERT_TRUE(another);
    EXPECT_EQ(another->exitCode, 0) << another->output.toStdString();
    EXPECT_TRUE(another->output.contains(QStringLiteral("Tipwell is already running; its panel was shown.")));
    EXPECT_TRUE(tipwell_->terminate(10s)) << tipwell_->output().toStdString();
    const QString output = tipwell_->output();
    EXPECT_FALSE(output.contains(QStringLiteral("already running"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("lost its X server and does not answer; it is ended")))
        << output.toStdString();
    next.session.reset();
}

TEST_F(Lifecycle, AKilledCopysLockInAStoreMadeReadOnlyDoesNotStopAStart) {
    ASSERT_EQ(::kill(static_cast<pid_t>(tipwell_->pid()), SIGKILL), 0);
    tipwell_->waitForExit(10s);
    const QString lock = tipwell_->store() + QStringLiteral("/State/tipwell.lock");
    ASSERT_TRUE(QFileInfo::exists(lock));
    test::ReadOnlyFolder readOnly(tipwell_->store());
    if (!readOnly.readOnly()) GTEST_SKIP() << "the store could not be made read-only here";

    QString why;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(tipwell_->relaunch({}, &why)) << why.toStdString();
    // It runs (with no click log to write, its tray icon says so), with no
    // wait for an answer from the dead copy: a second start reaches it.
    ASSERT_TRUE(tipwell_->trayIcon(30s)) << tipwell_->output().toStdString();
    const std::optional<RunningProgram::Ended> another = tipwell_->runAnother({}, 60s);
    ASSERT_TRUE(another);
    EXPECT_EQ(another->exitCode, 0) << another->output.toStdString() << "\n" << tipwell_->output().toStdString();
    EXPECT_TRUE(another->output.contains(QStringLiteral("Tipwell is already running; its panel was shown.")))
        << another->output.toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 15s);
    EXPECT_TRUE(tipwell_->running()) << tipwell_->output().toStdString();
    EXPECT_TRUE(tipwell_->terminate(10s)) << tipwell_->output().toStdString();
    const QString output = tipwell_->output();
    EXPECT_FALSE(output.contains(QStringLiteral("already running"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("is left from a copy that has ended and can't be removed")))
        << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(lock)) << "a read-only store keeps what it holds";
}

TEST_F(Lifecycle, DeletingTheDataFolderLetsNoSecondCopyStart) {
    ASSERT_TRUE(QDir(tipwell_->store()).removeRecursively());
    const std::optional<RunningProgram::Ended> second = tipwell_->runAnother({}, 60s);
    ASSERT_TRUE(second) << "the second start did not end";
    EXPECT_EQ(second->exitCode, 0) << second->output.toStdString();
    EXPECT_TRUE(second->output.contains(QStringLiteral("Tipwell is already running; its panel was shown.")))
        << second->output.toStdString();
    EXPECT_TRUE(tipwell_->running());
    EXPECT_TRUE(tipwell_->terminate(10s)) << tipwell_->output().toStdString();
}

// Save three times, then Wrap lines, while the program cannot read them;
// the pointer rests on Wrap lines when it reads them. Answers the lines the
// program wrote about them.
std::optional<QStringList> clickWhileStopped(DesktopSession& session, const testing::TestApp& app,
                                             RunningProgram& tipwell) {
    const QRect wrap = app.widgets.value(QStringLiteral("wrap"));
    EXPECT_FALSE(wrap.isEmpty());
    const qsizetype before = tipwell.logLines().size();
    if (::kill(static_cast<pid_t>(tipwell.pid()), SIGSTOP) != 0) return std::nullopt;
    for (const QRect& target : {app.save, app.save, app.save, wrap}) {
        if (!session.xdotool({QStringLiteral("mousemove"), QString::number(target.center().x()),
                              QString::number(target.center().y()), QStringLiteral("click"), QStringLiteral("1")})) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(500ms);
    }
    if (::kill(static_cast<pid_t>(tipwell.pid()), SIGCONT) != 0) return std::nullopt;
    tipwell.waitForLogLines(before, 10s);
    std::this_thread::sleep_for(2s);
    return tipwell.logLines().mid(before);
}

// Each is named after the element it was made on, or not at all.
void expectEachNamedAfterItsOwnElement(const QStringList& lines) {
    const qsizetype wrapLines = linesNaming(lines, QStringLiteral("Wrap lines"));
    const qsizetype saveLines = linesNaming(lines, QStringLiteral("Save"));
    EXPECT_LE(wrapLines, 1) << lines.join(u'\n').toStdString();
    EXPECT_LE(saveLines, 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(wrapLines + saveLines, lines.size()) << lines.join(u'\n').toStdString();
}

TEST_F(Lifecycle, ClicksMadeWhileTheProgramWasStoppedAreNeverNamedAfterAnotherElement) {
    const std::optional<QStringList> lines = clickWhileStopped(*session_, app_, *tipwell_);
    ASSERT_TRUE(lines);
    expectEachNamedAfterItsOwnElement(*lines);
    // Where the server records clicks, each is placed where it was made.
    EXPECT_EQ(lines->size(), 4) << lines->join(u'\n').toStdString();

    // Clicks read in time are all heard.
    const std::optional<QStringList> heard = tipwell_->clickUntilHeard(app_.save.center(), 20s);
    ASSERT_TRUE(heard);
    EXPECT_EQ(linesNaming(*heard, QStringLiteral("Save")), 1) << heard->join(u'\n').toStdString();
}

// Without the server's record of clicks (a server built without RECORD), a
// click is placed where the pointer is when it is read: clicks read late
// are dropped, never named after the element the pointer reached since, and
// clicks read in time are heard.
TEST_F(Lifecycle, WithoutTheServersRecordClicksReadLateAreDroppedNotMisnamed) {
    ASSERT_TRUE(tipwell_->terminate(10s)) << tipwell_->output().toStdString();
    RunningProgram::Options options = strictWithLog();
    options.environment.insert(QStringLiteral("TIPWELL_NO_RECORD"), QStringLiteral("1"));
    QString why;
    tipwell_ = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(tipwell_) << why.toStdString();
    ASSERT_TRUE(tipwell_->clickUntilHeard(app_.save.center(), 20s)) << tipwell_->output().toStdString();

    const std::optional<QStringList> lines = clickWhileStopped(*session_, app_, *tipwell_);
    ASSERT_TRUE(lines);
    expectEachNamedAfterItsOwnElement(*lines);
    // Read 1.5 s or more late, the three Save clicks are dropped.
    EXPECT_EQ(linesNaming(*lines, QStringLiteral("Save")), 0) << lines->join(u'\n').toStdString();

    const std::optional<QStringList> heard = tipwell_->clickUntilHeard(app_.save.center(), 20s);
    ASSERT_TRUE(heard) << tipwell_->output().toStdString();
    EXPECT_EQ(linesNaming(*heard, QStringLiteral("Save")), 1) << heard->join(u'\n').toStdString();
}

}  // namespace
}  // namespace tipwell
