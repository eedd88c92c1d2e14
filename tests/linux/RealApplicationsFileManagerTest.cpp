// A file manager's menus: Thunar fills a menu only when it first opens, so a
// toolbar button's key is known once the menu has been open, not before.
// Thunar runs on a session bus of its own: it never becomes the session's
// file manager.

#include "RealApplications.h"

#include <QJsonArray>

namespace tipwell {
namespace {

TEST_F(RealApplications, AFileManagersToolbarButtonGetsItsKeyOnceItsMenuWasOpen) {
    const QString home = session_->launchEnvironment().value(QStringLiteral("HOME"));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Projects/Notes")));
    QString why;
    const auto thunar =
        session_->launchApplicationAlone(QStringLiteral("thunar"), {home + QStringLiteral("/Projects")}, &why);
    ASSERT_TRUE(thunar) << why.toStdString();
    const auto window = session_->windowOf(*thunar);
    ASSERT_TRUE(window);

    // The file managers' pack answers Back on its own; without it, what the
    // menus say is all there is.
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog(
        {{QStringLiteral("disabledPacks"), QJsonArray{QStringLiteral("finder.json")}}});
    const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(program) << why.toStdString();
    const auto back = find(*thunar, QStringLiteral("AXButton"), QStringLiteral("Back"));
    const auto go = find(*thunar, QStringLiteral("AXMenuBarItem"), QStringLiteral("Go"));
    ASSERT_TRUE(back && go);
    // Until the program's tap is live: the status bar does nothing.
    const QPoint status(window->geometry.center().x(), window->geometry.bottom() - 8);
    ASSERT_TRUE(program->clickUntilHeard(status, 20s)) << program->output().toStdString();

    const auto activate = [&] {
        session_->xdotool({"windowactivate", "--sync", QString::number(window->id)});
    };
    // Back's verdict, with a folder to go back to.
    const auto clickBack = [&]() -> QString {
        activate();
        session_->xdotool({"key", "alt+Up"});
        pause(500ms);
        const qsizetype before = program->logLines().size();
        session_->xdotool({"mousemove", QString::number(back->x()), QString::number(back->y()), "click", "1"});
        QString verdict;
        waitUntil(
            [&] {
                for (const QString& line : program->logLines().mid(before)) {
                    if (line.contains(QStringLiteral("click AXButton “Back” @")))
                        verdict = line.section(QStringLiteral(" -> "), 1);
                }
                return !verdict.isEmpty();
            },
            5s);
        return verdict;
    };
    // Opens and closes the Go menu, with a folder to go back to or none.
    const auto openGo = [&](bool backOn) -> QString {
        activate();
        if (backOn) {
            session_->xdotool({"key", "alt+Up"});
            pause(500ms);
        }
        session_->xdotool({"mousemove", QString::number(go->x()), QString::number(go->y()), "click", "1"});
        const bool opened = find(*thunar, QStringLiteral("AXMenuItem"), QStringLiteral("Back")).has_value();
        session_->xdotool({"key", "Escape"});
        // The cache asks empty menus again at most once a second.
        pause(std::chrono::milliseconds(static_cast<int>(MenuCache::checkSeconds * 1000) + 200));
            return opened ? QString() : QStringLiteral("the Go menu did not open");
    };

    struct Step {
        const char* what;
        std::function<QString()> act;
        QString verdict;  // for a click on Back
    };
    const std::vector<Step> steps = {
        // Thunar's menus are empty until opened: nothing is known of Back.
        {"Back, the Go menu never opened", clickBack, QStringLiteral("none")},
        // Thunar fills a menu as it opens and leaves it so: its Back stays
        // off, without its key, until the menu opens again.
        {"the Go menu opened with Back off", [&] { return openGo(false); }, {}},
        {"Back, the menu's Back off", clickBack, QStringLiteral("none")},
        {"the Go menu opened with Back on", [&] { return openGo(true); }, {}},
        {"Back", clickBack, QStringLiteral("[⌥←] Back (shown, strict)")},
        {"Back again", clickBack, QStringLiteral("[⌥←] Back (shown, strict)")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QString got = step.act();
        EXPECT_EQ(got.toStdString(), step.verdict.toStdString()) << program->logLines().join(u'\n').toStdString();
    }
}

}  // namespace
}  // namespace tipwell
