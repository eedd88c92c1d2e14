// The X server goes away under the running program: a logout ends it with
// SIGTERM, a crash with anything (SIGKILL here). The program saves the counts
// it had not written yet, once, and ends by itself with status 0.

#include "DesktopSession.h"
#include "RunningProgram.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <ostream>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;

struct ServerEnd {
    const char* name;
    int signal;
};

void PrintTo(const ServerEnd& end, std::ostream* out) { *out << end.name; }

class XServerGone : public ::testing::TestWithParam<ServerEnd> {};

const QString saveKey = QStringLiteral("button|tipwell-test-app|Save");

qint64 savedShown(const RunningProgram& program) {
    const QJsonObject stats = program.readJson(QStringLiteral("State/stats.json"));
    return stats.value(QStringLiteral("shown")).toObject().value(saveKey).toInteger();
}

qint64 loggedShown(const RunningProgram& program) {
    qint64 n = 0;
    for (const QString& line : program.logLines()) {
        if (line.contains(QStringLiteral("“Save” @tipwell-test-app -> [⌃S] Save (shown, strict)"))) ++n;
    }
    return n;
}

TEST_P(XServerGone, TheCountsNotYetWrittenAreSavedOnceAndTheProgramEndsWithStatusZero) {
    auto [session, app, why, noXServer] = testing::startWithTestApp();
    if (noXServer) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(app) << why.toStdString();

    // Strict mode shows the hint of every click, and each one is counted.
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog();
    std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session, options, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();

    // A few clicks, apart enough not to make a double click; each change puts
    // the save off for 2 s, so the last ones are not written yet.
    const QPoint at = app->save.center();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(tipwell->clickUntilHeard(at, 20s))
            << "no decision logged; the program said: " << tipwell->output().toStdString();
    }
    const qint64 shownBefore = loggedShown(*tipwell);
    ASSERT_GE(shownBefore, 3) << tipwell->logLines().join(u'\n').toStdString();
    EXPECT_LT(savedShown(*tipwell), shownBefore) << "already saved: the server went too late to tell";

    ASSERT_TRUE(session->killXServer(GetParam().signal));
    const bool clean = tipwell->waitForExit(10s);
    const QString output = tipwell->output();
    EXPECT_TRUE(clean) << tipwell->ending().toStdString() << "; the program said: " << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("Tipwell: the X server went away")), 1) << output.toStdString();
    EXPECT_EQ(savedShown(*tipwell), loggedShown(*tipwell))
        << tipwell->read(QStringLiteral("State/stats.json")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, XServerGone,
                         ::testing::Values(ServerEnd{"Term", SIGTERM}, ServerEnd{"Kill", SIGKILL}),
                         [](const ::testing::TestParamInfo<ServerEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tipwell
