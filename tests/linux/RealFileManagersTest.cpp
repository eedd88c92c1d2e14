// File managers as Debian installs them, beside the running program: a
// double-click on a folder in the file view, then the toolbar's Back and
// Forward, each shows the key the file manager binds. Each file manager runs
// on a session bus of its own: it never becomes the session's file manager.

#include "RealApplications.h"

#include <QStandardPaths>

namespace tipwell {
namespace {

struct FileManager {
    QString program;  // as Debian installs it
    QString appId;    // the desktop-file id the program names it by
    QString back;     // its toolbar buttons' titles
    QString forward;
};

// Role and title of the elements of a process, for a failure's message.
QString shownElements(LinuxBackend& backend, qint64 pid) {
    QStringList lines;
    std::deque<std::pair<AXElement, int>> queue{{backend.accessibility().application(qint32(pid)), 0}};
    for (int visited = 0; !queue.empty() && visited < 600; ++visited) {
        auto [e, depth] = queue.front();
        queue.pop_front();
        const QString title = AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed();
        lines << QString(depth * 2, u' ') + AX::role(e) + QStringLiteral(" “") + title + u'”';
        if (depth < 25) {
            for (const AXElement& c : AX::children(e)) queue.emplace_back(c, depth + 1);
        }
    }
    return lines.join(u'\n');
}

class RealFileManagers : public RealApplications {
protected:
    // Starts the file manager in a folder with a subfolder, beside the
    // program, and goes through the steps a user takes: into the subfolder
    // by a double-click, Back, Forward. Each step's verdict must show the key.
    void stepsShowTheKeys(const FileManager& manager) {
        if (QStandardPaths::findExecutable(manager.program).isEmpty()) {
            GTEST_SKIP() << manager.program.toStdString() << " is not installed (scripts/install-deps installs it)";
        }
        const QString home = session_->launchEnvironment().value(QStringLiteral("HOME"));
        const QString start = home + QStringLiteral("/Browse-") + manager.program;
        ASSERT_TRUE(QDir(start).mkpath(QStringLiteral("Letters")));

        RunningProgram::Options options;
        options.settings = RunningProgram::Options::strictWithLog();
        QString why;
        const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
        ASSERT_TRUE(program) << why.toStdString();

        const auto pid = session_->launchApplicationAlone(manager.program, {start}, &why);
        ASSERT_TRUE(pid) << why.toStdString();
        const auto window = session_->windowOf(*pid);
        ASSERT_TRUE(window);
        ASSERT_TRUE(find(*pid, QStringLiteral("AXButton"), manager.back, 30s))
            << "the file manager shows:\n" << shownElements(*backend_, *pid).toStdString();

        // Until the program's tap is live: a click on the status bar does
        // nothing.
        const QPoint status(window->geometry.center().x(), window->geometry.bottom() - 8);
        ASSERT_TRUE(program->clickUntilHeard(status, 30s)) << program->output().toStdString();

        const QString app = QStringLiteral(" @") + manager.appId + QStringLiteral(" -> ");
        // The verdict of the newest line of this gesture in the file manager.
        const auto verdictAfter = [&](qsizetype before, const QString& gesture) {
            QString verdict;
            waitUntil(
                [&] {
                    for (const QString& line : program->logLines().mid(before)) {
                        if (line.contains(u' ' + gesture + u' ') && line.contains(app))
                            verdict = line.section(QStringLiteral(" -> "), 1);
                    }
                    return !verdict.isEmpty();
                },
                10s);
            return verdict;
        };
        const auto activate = [&] {
            session_->xdotool({"windowactivate", "--sync", QString::number(window->id)});
        };
        const auto clickButton = [&](const QString& title) -> QString {
            activate();
            const auto at = find(*pid, QStringLiteral("AXButton"), title);
            if (!at) return QStringLiteral("no button “") + title + u'”';
            const qsizetype before = program->logLines().size();
            session_->xdotool({"mousemove", QString::number(at->x()), QString::number(at->y()), "mousedown", "1",
                               "sleep", "0.1", "mouseup", "1"});
            const QString verdict = verdictAfter(before, QStringLiteral("click"));
            // Apart from the next one, never a double click.
            pause(700ms);
            return verdict;
        };
        const auto doubleClickFolder = [&]() -> QString {
            activate();
            // Caja shows its icons to the accessibility bus; Thunar only its
            // view, whose first item sits at its top left.
            std::optional<QPointF> at = findWhere(
                *pid,
                [](const QString& role, const QString& title) {
                    return role != QStringLiteral("AXWindow") && title == QStringLiteral("Letters");
                },
                3s);
            if (!at) {
                const auto view = findFrameWhere(*pid, [](const QString& role, const QString& title) {
                    return role == QStringLiteral("AXGroup") && title.compare(QStringLiteral("Icon view"),
                                                                              Qt::CaseInsensitive) == 0;
                });
                if (view) at = view->topLeft() + QPointF(48, 40);
            }
            if (!at) return QStringLiteral("no item “Letters”");
            const qsizetype before = program->logLines().size();
            session_->xdotool({"mousemove", QString::number(at->x()), QString::number(at->y()), "click", "--repeat",
                               "2", "--delay", "80", "1"});
            const QString verdict = verdictAfter(before, QStringLiteral("doubleClick"));
            pause(700ms);
            return verdict;
        };

        struct Step {
            const char* what;
            std::function<QString()> act;
            QString verdict;
        };
        const std::vector<Step> steps = {
            {"a double-click on a folder", doubleClickFolder, QStringLiteral("[↩] Open the selected item (shown")},
            {"Back", [&] { return clickButton(manager.back); }, QStringLiteral("[⌥ ←] Go back (shown")},
            {"Forward", [&] { return clickButton(manager.forward); }, QStringLiteral("[⌥ →] Go forward (shown")},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const QString got = step.act();
            EXPECT_TRUE(got.startsWith(step.verdict))
                << "verdict “" << got.toStdString() << "”; the log:\n"
                << program->logLines().join(u'\n').toStdString() << "\nthe file manager shows:\n"
                << shownElements(*backend_, *pid).toStdString();
        }
    }
};

TEST_F(RealFileManagers, ThunarsOpenBackAndForwardShowTheirKeys) {
    stepsShowTheKeys({QStringLiteral("thunar"), QStringLiteral("thunar"), QStringLiteral("Back"),
                      QStringLiteral("Forward")});
}

TEST_F(RealFileManagers, CajasOpenBackAndForwardShowTheirKeys) {
    stepsShowTheKeys({QStringLiteral("caja"), QStringLiteral("caja"), QStringLiteral("Back"),
                      QStringLiteral("Forward")});
}

}  // namespace
}  // namespace tipwell
