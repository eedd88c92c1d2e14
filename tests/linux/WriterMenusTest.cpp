// LibreOffice Writer beside the running program: its menus are long (some
// 400 items) and it writes a warning for most requests about them; reading
// them must not silence it. The first click on a toolbar button reads the
// menus; the clicks after it are read and get the menus' keys.

#include "DesktopSession.h"
#include "DesktopSessionSuite.h"
#include "RunningProgram.h"

#include "engine/AX.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxBackend.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <deque>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::DesktopSessionSuite;
using testing::RunningProgram;
using testing::waitUntil;

class WriterMenus : public DesktopSessionSuite<WriterMenus> {
protected:
    static void SetUpTestSuite() {
        testing::ensureApplication();
        const QString office = DesktopSession::officeProgram();
        if (office.isEmpty()) {
            setupFailure_ = QStringLiteral("LibreOffice Writer is not installed (scripts/install-deps installs it)");
            return;
        }
        if (!startDesktop(testing::DesktopOptions::forApplications())) return;
        const QString profile = session_->prepareOfficeProfile(office);
        // Its GTK 3 face is the one that speaks AT-SPI.
        QProcessEnvironment gtk;
        gtk.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
        QString why;
        const auto pid = session_->launchApplicationAlone(
            office, {profile, QStringLiteral("--writer"), QStringLiteral("--norestore"), QStringLiteral("--nologo")},
            &why, gtk);
        if (!pid) {
            setupFailure_ = QStringLiteral("Writer did not start: ") + why;
            return;
        }
        writer_ = *pid;
        startBackend();
    }

    static void TearDownTestSuite() { stopDesktop(); }

    // Where the toolbar buttons of these names show. Writer tells its
    // toolbars' places as if its window had no title bar: they are moved by
    // the client window's origin less the window's reported one.
    static std::optional<QList<QPoint>> toolbarButtons(const QStringList& names) {
        QHash<QString, QPointF> found;
        std::optional<QPointF> frame;
        waitUntil(
            [&] {
                const AXElement app = Platform::current().accessibility->application(qint32(writer_));
                std::deque<std::pair<AXElement, int>> queue{{app, 0}};
                for (int visited = 0; !queue.empty() && visited < 1500; ++visited) {
                    auto [e, depth] = queue.front();
                    queue.pop_front();
                    const QString role = AX::role(e);
                    if (depth == 1 && role == QLatin1String("AXWindow")) {
                        if (const auto f = AX::frame(e)) frame = f->topLeft();
                    }
                    // Menus are left alone: reading them is what is tested.
                    if (role == QLatin1String("AXMenuBar")) continue;
                    const QString title = AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed();
                    if (names.contains(title) && !found.contains(title) && role != QLatin1String("AXMenuItem")) {
                        const auto f = AX::frame(e);
                        if (f && f->width() > 0 && f->height() > 0 && f->x() >= 0) found.insert(title, f->center());
                    }
                    if (found.size() == names.size() && frame) return true;
                    if (depth < 12) {
                        for (const AXElement& c : AX::children(e)) queue.emplace_back(c, depth + 1);
                    }
                }
                return false;
            },
            60s, 500ms);
        const auto client = session_->windowOf(writer_);
        if (found.size() != names.size() || !frame || !client) return std::nullopt;
        Display* dpy = XOpenDisplay(session_->display().constData());
        if (!dpy) return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy, Window(client->id), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        XCloseDisplay(dpy);
        const QPointF shift = QPointF(x, y) - *frame;
        QList<QPoint> points;
        for (const QString& name : names) points.append((found.value(name) + shift).toPoint());
        return points;
    }

    static inline qint64 writer_ = 0;
};

TEST_F(WriterMenus, TheClicksAfterTheMenusWereReadAreReadAndGetTheMenusKeys) {
    const auto buttons =
        toolbarButtons({QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Ordered List")});
    ASSERT_TRUE(buttons) << "Writer's Bold, Italic and Ordered List did not show";
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog();
    QString why;
    const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(program) << why.toStdString();
    if (const auto w = session_->windowOf(writer_))
        session_->xdotool({"windowactivate", "--sync", QString::number(w->id)});

    // The first click is heard once the program's tap is live; its reading
    // reads Writer's menus.
    const auto first = program->clickUntilHeard(buttons->at(0), 60s);
    ASSERT_TRUE(first) << "no click on Writer was logged: " << program->output().toStdString();

    // Then each click a second apart, as a hand clicks: every one is read
    // and shows the key of its menu item.
    struct Click {
        int button;
        QString expected;
    };
    const std::vector<Click> clicks = {{1, QStringLiteral("-> [⌃I] Italic (shown, strict)")},
                                       {0, QStringLiteral("-> [⌃B] Bold (shown, strict)")},
                                       {1, QStringLiteral("-> [⌃I] Italic (shown, strict)")},
                                       {0, QStringLiteral("-> [⌃B] Bold (shown, strict)")},
                                       // Writer's hidden second menu bar names the mnemonic O.
                                       {2, QStringLiteral("-> [F12] Ordered List (shown, strict)")}};
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.expected.toStdString());
        const qsizetype before = program->logLines().size();
        const QPoint at = buttons->at(c.button);
        session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        ASSERT_TRUE(program->waitForLogLines(before, 10s))
            << "the click was not read: " << program->logLines().join(u'\n').toStdString();
        EXPECT_TRUE(program->logLines().value(before).endsWith(c.expected))
            << program->logLines().join(u'\n').toStdString();
        std::this_thread::sleep_for(1s);
    }
}

}  // namespace
}  // namespace tipwell
