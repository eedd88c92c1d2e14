// The program on a desktop whose accessibility bus is killed and started
// again, as a desktop session may do: it notices the bus going and coming
// back, and describes clicks again, in applications started afterwards and
// in those whose toolkit joins the new bus.

#include "DesktopSession.h"
#include "RunningProgram.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::waitUntil;

// The processor time a process has used so far (user and system).
std::optional<std::chrono::milliseconds> cpuTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = stat.readAll();
    // The fields after the command, which may hold spaces, in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return std::nullopt;
    const long long ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// The clicks the program described in these log lines: "<role> “<title>” @<application>".
QStringList clicksIn(const QStringList& lines) {
    static const QRegularExpression clickLine(QStringLiteral("^\\S+ click (.*) -> "));
    QStringList described;
    for (const QString& line : lines) {
        const auto m = clickLine.match(line);
        if (m.hasMatch()) described.append(m.captured(1));
    }
    return described;
}

class BusRestart : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        bool noXServer = false;
        testing::DesktopOptions options;
        options.windowManager = true;
        options.accessibilityOn = true;
        session_ = DesktopSession::start(&why, &noXServer, options);
        if (!session_ && noXServer) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(session_) << why.toStdString();
    }

    void startProgram() {
        RunningProgram::Options options;
        options.settings = RunningProgram::Options::withLog();
        QString why;
        tipwell_ = RunningProgram::start(*session_, options, &why);
        ASSERT_TRUE(tipwell_) << why.toStdString();
        // No first click lost to a start still under way.
        tipwell_->waitForTap(10s);
    }

    // Clicks at a point (again and again, up to the deadline) until the
    // program describes a click; what it described.
    std::optional<QString> clickUntilDescribed(QPoint at, std::chrono::milliseconds deadline) {
        const qsizetype before = tipwell_->logLines().size();
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end && tipwell_->running()) {
            if (!session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}))
                return std::nullopt;
            std::optional<QString> described;
            waitUntil(
                [&] {
                    const QStringList clicks = clicksIn(tipwell_->logLines().mid(before));
                    if (!clicks.isEmpty()) described = clicks.last();
                    return described.has_value();
                },
                1500ms, 50ms);
            if (described) return described;
        }
        return std::nullopt;
    }

    std::string story() { return (tipwell_->logLines().join(u'\n') + u'\n' + tipwell_->output()).toStdString(); }

    std::unique_ptr<DesktopSession> session_;
    std::unique_ptr<RunningProgram> tipwell_;
};

TEST_F(BusRestart, ClicksAreDescribedAgainOnceTheBusIsBack) {
    QString why;
    const std::optional<testing::TestApp> before = session_->launchTestApp(&why);
    ASSERT_TRUE(before) << why.toStdString();
    startProgram();
    const QString saveButton = QStringLiteral("AXButton “Save” @tipwell-test-app");
    const std::optional<QString> first = clickUntilDescribed(before->save.center(), 20s);
    ASSERT_TRUE(first) << story();
    EXPECT_EQ(*first, saveButton);

    // Twice: the second restart finds the program on a bus it reconnected to.
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        session_->stopAccessibilityBus();
        // While the bus is down a click ends in nothing, and at once: the
        // next one after the bus is back is still described.
        std::this_thread::sleep_for(500ms);
        const qsizetype linesBefore = tipwell_->logLines().size();
        ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(before->save.center().x()),
                                       QString::number(before->save.center().y()), "click", "1"}));
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(clicksIn(tipwell_->logLines().mid(linesBefore)).isEmpty()) << story();
        // Waiting for the bus costs next to nothing.
        const auto cpuBefore = cpuTime(tipwell_->pid());
        std::this_thread::sleep_for(4s);
        const auto cpuAfter = cpuTime(tipwell_->pid());
        ASSERT_TRUE(cpuBefore && cpuAfter);
        EXPECT_LT((*cpuAfter - *cpuBefore).count(), 200) << "ms of processor time in 4 s while the bus was down";
        ASSERT_TRUE(tipwell_->running()) << story();

        ASSERT_TRUE(session_->startAccessibilityBus(&why)) << why.toStdString();

        // An application started afterwards is on the new bus only.
        const std::optional<testing::TestApp> after = session_->launchTestApp(&why);
        ASSERT_TRUE(after) << why.toStdString();
        const std::optional<QString> again = clickUntilDescribed(after->save.center(), 20s);
        ASSERT_TRUE(again) << "no click described after the bus came back:\n" << story();
        EXPECT_EQ(*again, saveButton);
        session_->stopTestApps(1);
    }

    // The application that ran before stays off the new bus: neither Qt's
    // bridge nor GTK's joins a bus that restarted. A click on it is described
    // only if it did; either way the next click elsewhere still is.
    const std::optional<QString> old = clickUntilDescribed(before->save.center(), 3s);
    if (old) {
        EXPECT_EQ(*old, saveButton);
    }
    const std::optional<testing::TestApp> last = session_->launchTestApp(&why);
    ASSERT_TRUE(last) << why.toStdString();
    const std::optional<QString> next = clickUntilDescribed(last->save.center(), 20s);
    ASSERT_TRUE(next) << story();
    EXPECT_EQ(*next, saveButton);
}

}  // namespace
}  // namespace tipwell

