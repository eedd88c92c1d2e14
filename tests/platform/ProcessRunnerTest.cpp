// Child processes: arguments passed as they are, a deadline, kill and reap.

#include "platform/ProcessRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tipwell;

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
