// The program's command line as a user types it: help and the version print
// and exit without a display, an unknown option is refused with the usage,
// and Qt's own options pass.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

struct Ran {
    int status = -1;
    QString out;
    QString err;
};

Ran tipwell(const QStringList& arguments, bool display) {
    const QString folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No X server is reached: offscreen, and a display name that names none.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (display) env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":87654"));
    else env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    p.setProcessEnvironment(env);
    p.start(folder + QStringLiteral("/tipwell"), arguments);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithoutADisplay) {
    struct Case {
        QStringList arguments;
        QString starts;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, QStringLiteral("Usage: tipwell")},
        {{QStringLiteral("-h")}, QStringLiteral("Usage: tipwell")},
        {{QStringLiteral("--selftest"), QStringLiteral("--help")}, QStringLiteral("Usage: tipwell")},
        {{QStringLiteral("--version")}, QStringLiteral("Tipwell ")},
        // Beside an option only Qt knows.
        {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--version")}, QStringLiteral("Tipwell ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Ran r = tipwell(c.arguments, false);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.starts)) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    const Ran help = tipwell({QStringLiteral("--help")}, false);
    for (const char* option : {"--onboarding ", "--onboarding-step", "--selftest", "--version"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(help.out.contains(QStringLiteral("welcome, permission, tryIt, practice, mode, done")));
    EXPECT_TRUE(tipwell({QStringLiteral("--version")}, false).out.contains(QRegularExpression(QStringLiteral(
        R"(^Tipwell \d+\.\d+\.\d+ \(.*\)\n$)"))));
}

TEST(CommandLine, AnUnknownOptionIsRefusedWithTheUsage) {
    struct Case {
        QStringList arguments;
        QString problem;  // empty: no complaint about the command line
    };
    const Case cases[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("unknown option “--bogus”")},
        {{QStringLiteral("--onboarding"), QStringLiteral("-x")}, QStringLiteral("unknown option “-x”")},
        {{QStringLiteral("stray")}, QStringLiteral("unexpected argument “stray”")},
        // Qt's own options are Qt's.
        {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--bogus")},
         QStringLiteral("unknown option “--bogus”")},
        {{QStringLiteral("-style"), QStringLiteral("fusion")}, {}},
        {{QStringLiteral("--onboarding-step"), QStringLiteral("practice")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Ran r = tipwell(c.arguments, true);
        if (c.problem.isEmpty()) {
            // It goes on to start, and stops at the missing X server.
            EXPECT_FALSE(r.err.contains(QStringLiteral("Usage:"))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("X server"))) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("tipwell: ") + c.problem + u'\n')) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: tipwell"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
}  // namespace tipwell
