// Child processes: arguments passed as they are, a deadline, an output cap,
// terminate, kill and reap.

#include "platform/ProcessRunner.h"
#include "platform/fake/FakePlatform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tipwell;

namespace {

QString sh() { return QStringLiteral("/bin/sh"); }

// A shell script that writes its own process id (kept by `exec`) to `file`
// first, so that a test can see whether the child was reaped.
QStringList scriptWritingPid(const QString& file, const QString& rest) {
    return {QStringLiteral("-c"), QStringLiteral("echo $$ > '%1'; %2").arg(file, rest)};
}

qint64 pidIn(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toLongLong();
}

// A reaped child has no entry left; a zombie still has one.
bool processEntryExists(qint64 pid) { return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

}  // namespace

TEST(QtProcessRunner, CapturesOutputAndExitStatus) {
    QtProcessRunner runner;
    const ProcessResult ok = runner.run(QStringLiteral("/bin/echo"), {QStringLiteral("a b"), QStringLiteral("c")}, 5);
    EXPECT_TRUE(ok.succeeded());
    EXPECT_EQ(ok.standardOutput, QByteArray("a b c\n"));

    const ProcessResult failed = runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 5);
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.succeeded());

    const ProcessResult missing = runner.run(QStringLiteral("/nonexistent/tool"), {}, 1);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.succeeded());
}

TEST(QtProcessRunner, NeverGoesThroughAShell) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("marker"));
    QtProcessRunner runner;
    const ProcessResult r =
        runner.run(QStringLiteral("/bin/echo"), {QStringLiteral("x; touch ") + marker, QStringLiteral("$(id)")}, 5);
    EXPECT_EQ(r.standardOutput, (QStringLiteral("x; touch ") + marker + QStringLiteral(" $(id)\n")).toUtf8());
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(QtProcessRunner, KillsAChildThatOutlivesTheDeadline) {
    QtProcessRunner runner;
    QElapsedTimer timer;
    timer.start();
    const ProcessResult r = runner.run(QStringLiteral("/bin/sleep"), {QStringLiteral("10")}, 0.3);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(QtProcessRunner, ExecutableFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QtProcessRunner runner;
    EXPECT_TRUE(runner.isExecutable(QStringLiteral("/bin/sh")));
    EXPECT_FALSE(runner.isExecutable(plain));
    EXPECT_FALSE(runner.isExecutable(QStringLiteral("/bin")));
    EXPECT_FALSE(runner.isExecutable(QStringLiteral("/nonexistent")));
}

TEST(QtProcessRunner, OutputCapOnEitherStream) {
    struct Case {
        const char* name;
        QString script;
        qint64 cap;
        bool succeeded;
        bool tooMuch;
        qsizetype outputSize;
    };
    const std::vector<Case> cases = {
        {"output at the cap", QStringLiteral("head -c 1000 /dev/zero"), 1000, true, false, 1000},
        {"one byte over", QStringLiteral("head -c 1001 /dev/zero"), 1000, false, true, 0},
        {"errors over the cap", QStringLiteral("head -c 1001 /dev/zero >&2"), 1000, false, true, 0},
        {"several pipes' worth", QStringLiteral("head -c 300000 /dev/zero"), 300000, true, false, 300000},
        {"nothing printed, no room", QStringLiteral("exit 0"), 0, true, false, 0},
    };
    QtProcessRunner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = runner.run(ProcessRequest{sh(), {QStringLiteral("-c"), c.script}, 10, c.cap});
        EXPECT_EQ(r.succeeded(), c.succeeded);
        EXPECT_EQ(r.tooMuchOutput, c.tooMuch);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.standardOutput.size(), c.outputSize);
    }
}

TEST(QtProcessRunner, ChildThatPrintsForeverIsStoppedAtTheCap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QString rest;
    };
    const std::vector<Case> cases = {
        {"standard output", QStringLiteral("exec yes")},
        {"standard error", QStringLiteral("exec yes >&2")},
        {"deaf to the polite request", QStringLiteral("trap '' TERM; exec yes")},
    };
    QtProcessRunner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pidFile = dir.filePath(QString::fromUtf8(c.name));
        QElapsedTimer timer;
        timer.start();
        const ProcessResult r =
            runner.run(ProcessRequest{sh(), scriptWritingPid(pidFile, c.rest), 20, 64 * 1024});
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.tooMuchOutput);
        EXPECT_FALSE(r.timedOut);
        EXPECT_FALSE(r.succeeded());
        EXPECT_TRUE(r.standardOutput.isEmpty());
        EXPECT_TRUE(r.standardError.isEmpty());
        const qint64 pid = pidIn(pidFile);
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(processEntryExists(pid));
    }
}

TEST(QtProcessRunner, ChildThatIgnoresTerminateIsKilledAfterTheGraceAndReaped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    QtProcessRunner runner;
    QElapsedTimer timer;
    timer.start();
    const ProcessResult r = runner.run(sh(), scriptWritingPid(pidFile, QStringLiteral("trap '' TERM; exec sleep 30")), 0.3);
    const qint64 elapsed = timer.elapsed();
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.tooMuchOutput);
    EXPECT_FALSE(r.succeeded());
    // The deadline, then the whole grace, then the kill.
    EXPECT_GE(elapsed, 300 + static_cast<qint64>(QtProcessRunner::terminateGraceSeconds * 1000) - 20);
    EXPECT_LT(elapsed, 5000);
    const qint64 pid = pidIn(pidFile);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(processEntryExists(pid));
}

TEST(QtProcessRunner, ChildThatExitsAtOnce) {
    QtProcessRunner runner;
    struct Case {
        const char* name;
        QString script;
        QByteArray output;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"nothing printed", QStringLiteral("exit 0"), {}, 0},
        {"a failure", QStringLiteral("echo no; exit 7"), "no\n", 7},
        // A grandchild that keeps the pipe open does not hold the answer back.
        {"a helper left behind", QStringLiteral("sleep 5 & echo hi"), "hi\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const ProcessResult r = runner.run(sh(), {QStringLiteral("-c"), c.script}, 10);
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.standardOutput, c.output);
    }
}

TEST(QtProcessRunner, AnInfiniteDeadlineIsNoDeadline) {
    QtProcessRunner runner;
    const ProcessResult r =
        runner.run(QStringLiteral("/bin/echo"), {QStringLiteral("ok")}, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, QByteArray("ok\n"));
}

TEST(ProcessRunner, RunnersWithoutTheirOwnCapGetItAppliedToTheirAnswer) {
    // A runner that only knows the three-argument form answers with canned
    // output; the request form caps it.
    fake::FakeProcessRunner runner;
    ProcessResult canned;
    canned.started = true;
    canned.exitCode = 0;
    canned.standardOutput = QByteArray(100, 'x');
    runner.results.insert(QStringLiteral("/bin/tool list"), canned);
    struct Case {
        qint64 cap;
        bool succeeded;
    };
    for (const Case& c : std::vector<Case>{{100, true}, {99, false}}) {
        SCOPED_TRACE(c.cap);
        const ProcessResult r = runner.run(ProcessRequest{QStringLiteral("/bin/tool"), {QStringLiteral("list")}, 1, c.cap});
        EXPECT_EQ(r.succeeded(), c.succeeded);
        EXPECT_EQ(r.tooMuchOutput, !c.succeeded);
        EXPECT_EQ(runner.calls.back().maxOutputBytes, c.cap);
    }
    // The three-argument form takes the default cap.
    runner.run(QStringLiteral("/bin/tool"), {QStringLiteral("list")}, 1);
    EXPECT_EQ(runner.calls.back().maxOutputBytes, ProcessRequest::defaultMaxOutputBytes);
}
