// GTK 4 applications (GNOME's calculator and text editor) place their
// elements from their own windows' origins; their keys are in descriptions,
// in button names and beside a popover's items. And a GTK 3 dialog over its
// window: its Cancel is read as itself, with Esc.

#include "RealApplications.h"

#include "model/KeyDisplay.h"

#include <iostream>

namespace tipwell {
namespace {

struct Click {
    const char* role;
    const char* title;
    const char* keys;  // as the bubble writes them; nullptr: none is checked
};

// Whether the process's window is the one on top at a point (a window an
// earlier test closed may linger a moment).
bool onTopAt(QPointF at, qint64 pid) {
    return waitUntil(
        [&] {
            const auto e = AX::element(at);
            const auto owner = e ? AX::pid(*e) : std::nullopt;
            return owner && *owner == pid;
        },
        20s, 200ms);
}

// A hit test on an application's window, so that its places are known
// before its elements are looked for; the application may join the
// accessibility bus a while after its window shows.
bool placeFrom(const QRect& window, qint64 pid) { return onTopAt(QPointF(window.center()), pid); }

TEST_F(RealApplications, Gtk4ApplicationsAreReadWhereTheyAreClicked) {
    QString why;
    const auto calculator = session_->launchApplication(QStringLiteral("gnome-calculator"), {}, &why);
    if (!calculator && why.contains(QStringLiteral("not installed"))) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(calculator) << why.toStdString();
    const auto window = session_->windowOf(*calculator);
    ASSERT_TRUE(window);
    // In front of what an earlier test left there.
    ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(window->id)}));
    ASSERT_TRUE(placeFrom(window->geometry, *calculator));
    const std::vector<Click> cases = {
        // The digit, not the one GTK finds at the same point of the screen.
        {"AXButton", "7 7", nullptr},
        {"AXButton", "4 4", nullptr},
        // "Root [Ctrl+R]"
        {"AXButton", "√ √", "Ctrl+R"},
        // "Divide [/]": the key typed into the calculator, alone.
        {"AXButton", "÷ ÷", "/"},
        // "Calculate Result", with no key.
        {"AXButton", "= =", nullptr},
    };
    for (const Click& c : cases) {
        SCOPED_TRACE(c.title);
        const auto at = find(*calculator, QString::fromUtf8(c.role), QString::fromUtf8(c.title));
        ASSERT_TRUE(at) << "not found";
        ASSERT_TRUE(window->geometry.contains(at->toPoint())) << at->x() << "," << at->y();
        ASSERT_TRUE(onTopAt(*at, *calculator));
        // A window an earlier test closed may still take a click: up to
        // three tries.
        std::optional<Seen> seen;
        for (int tries = 0; tries < 3; ++tries) {
            seen = click(*at);
            if (seen && seen->info.pid == *calculator) break;
            pause(500ms);
        }
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen), QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(c.role), QString::fromUtf8(c.title)));
        EXPECT_EQ(seen->info.pid, *calculator);
        if (c.keys) {
            ASSERT_TRUE(seen->hint);
            EXPECT_EQ(KeyDisplay::inlineText(seen->hint->keys), QString::fromUtf8(c.keys));
        }
        pause(300ms);
    }
}

TEST_F(RealApplications, Gtk4PopoverItemsShowTheKeyBesideThem) {
    QString why;
    const auto editor = session_->launchApplication(QStringLiteral("gnome-text-editor"), {QStringLiteral("--new-window")},
                                                    &why);
    if (!editor && why.contains(QStringLiteral("not installed"))) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(editor) << why.toStdString();
    const auto window = session_->windowOf(*editor);
    ASSERT_TRUE(window);
    ASSERT_TRUE(placeFrom(window->geometry, *editor));

    // Under load the application may answer too late for a click's reading,
    // which then shows nothing: each click is tried up to three times, and
    // none may show other keys.
    const auto judge = [&](const Click& c, const std::function<std::optional<Seen>()>& attempt) {
        bool right = false;
        QStringList read;
        for (int tries = 0; tries < 3 && !right; ++tries) {
            const auto seen = attempt();
            read.append(seen ? describe(*seen) + QStringLiteral(" -> ") +
                                   (seen->hint ? seen->hint->keys : QStringLiteral("none"))
                             : QStringLiteral("no click read"));
            if (!seen) continue;
            if (seen->hint) {
                EXPECT_EQ(KeyDisplay::inlineText(seen->hint->keys), QString::fromUtf8(c.keys)) << describe(*seen).toStdString();
            }
            right = describe(*seen) ==
                        QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(c.role), QString::fromUtf8(c.title)) &&
                    seen->hint && KeyDisplay::inlineText(seen->hint->keys) == QString::fromUtf8(c.keys);
        }
        EXPECT_TRUE(right) << c.title << " never showed " << c.keys << ": " << read.join(QStringLiteral("; ")).toStdString();
    };

    const std::vector<Click> headerButtons = {
        // Its key in its name.
        {"AXButton", "New tab (Ctrl+T)", "Ctrl+T"},
        // The button inside a menu button described "Open recent document
        // (Ctrl+K)".
        {"AXButton", "Open", "Ctrl+K"},
    };
    for (const Click& c : headerButtons) {
        SCOPED_TRACE(c.title);
        judge(c, [&]() -> std::optional<Seen> {
            const auto at = find(*editor, QString::fromUtf8(c.role), QString::fromUtf8(c.title));
            if (!at || !onTopAt(*at, *editor)) return std::nullopt;
            const auto seen = click(*at);
            pause(500ms);
            // The popover it may have opened closes.
            session_->xdotool({"key", "Escape"});
            pause(300ms);
            return seen;
        });
    }

    // The main menu's popover, a window of its own; its items bind only
    // their click (<Space>), with the key as a label beside them.
    const auto menu = find(*editor, QStringLiteral("AXButton"), QStringLiteral("Menu"));
    ASSERT_TRUE(menu);
    const std::vector<Click> items = {
        {"AXMenuItem", "Save As…", "Ctrl+Shift+S"},
    };
    for (const Click& c : items) {
        SCOPED_TRACE(c.title);
        judge(c, [&]() -> std::optional<Seen> {
            if (!click(*menu)) {
                std::cerr << "the menu button's click was not read\n";
                return std::nullopt;
            }
            // It opens under the button; a hit test there tells where it lies.
            if (!find(*editor, QString::fromUtf8(c.role), QString::fromUtf8(c.title))) {
                std::cerr << "the menu did not open\n";
                return std::nullopt;
            }
            pause(300ms);
            std::optional<Seen> seen;
            if (placeFrom(QRect(menu->toPoint() + QPoint(0, 80), QSize(1, 1)), *editor)) {
                const auto at = find(*editor, QString::fromUtf8(c.role), QString::fromUtf8(c.title));
                if (at && at->y() > menu->y()) seen = click(*at);
                else std::cerr << "the item was not found below the button\n";
                if (at && at->y() > menu->y() && !seen) std::cerr << "the item's click was not read\n";
            } else {
                std::cerr << "no hit test found the menu\n";
            }
            // Whatever it opened closes.
            pause(1500ms);
            session_->xdotool({"key", "Escape"});
            pause(500ms);
            return seen;
        });
    }
}

TEST_F(RealApplications, AGtkDialogOverItsWindowIsReadAtItsCancel) {
    // Each dialog lies over its application's window: the point is in both
    // windows' places. Each application starts once, each dialog opens a
    // few times.
    struct Case {
        const char* what;
        const char* keys;  // open the dialog, typed into the main window
    };
    struct Application {
        const char* program;
        QStringList arguments;
        // On a bus of its own: pluma waits for the session's file services
        // otherwise.
        bool alone;
        std::vector<Case> dialogs;
    };
    const std::vector<Application> applications = {
        {"pluma", {}, true, {{"Print", "ctrl+p"}}},
        // A document named at the start skips the welcome screen.
        {"inkscape",
         {QStringLiteral("/usr/share/inkscape/templates/default.svg")},
         false,
         {{"Save As", "ctrl+shift+s"}, {"Open", "ctrl+o"}}},
    };
    for (const Application& a : applications) {
        SCOPED_TRACE(a.program);
        QString why;
        const QString program = QString::fromUtf8(a.program);
        // pluma hands its start to a copy already running on the machine,
        // found through a socket in the temporary folder: one of its own,
        // apart from the other tests' too.
        QProcessEnvironment extra;
        if (a.alone) {
            const QString temporary = session_->launchEnvironment().value(QStringLiteral("HOME")) + u'/' + program +
                                      QStringLiteral("-dialog-tmp");
            ASSERT_TRUE(QDir().mkpath(temporary));
            extra.insert(QStringLiteral("TMPDIR"), temporary);
        }
        const auto pid = a.alone ? session_->launchApplicationAlone(program, a.arguments, &why, extra)
                                 : session_->launchApplication(program, a.arguments, &why);
        if (!pid && why.contains(QStringLiteral("not installed"))) {
            std::cerr << a.program << ": " << why.toStdString() << "\n";
            continue;
        }
        ASSERT_TRUE(pid) << why.toStdString();
        const auto window = session_->windowOf(*pid);
        ASSERT_TRUE(window);
        for (const Case& c : a.dialogs) {
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QString::fromUtf8(c.what)).arg(round).toStdString());
                ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(window->id), "key", c.keys}));
                // A large dialog may still be placed or laid out as its
                // Cancel first shows: it is clicked where it stays.
                const auto cancel = findWhereItStays(*pid, QStringLiteral("AXButton"), QStringLiteral("Cancel"));
                ASSERT_TRUE(cancel) << "no dialog, or its Cancel never stayed in one place";
                pause(1000ms);
                const auto seen = click(*cancel);
                ASSERT_TRUE(seen);
                EXPECT_EQ(describe(*seen), QStringLiteral("AXButton \"Cancel\""));
                EXPECT_EQ(seen->info.pid, *pid);
                ASSERT_TRUE(seen->hint);
                EXPECT_EQ(seen->hint->keys, QStringLiteral("Esc"));
                ASSERT_TRUE(waitUntil(
                    [&] { return !find(*pid, QStringLiteral("AXButton"), QStringLiteral("Cancel"), 0ms, true); }, 5s))
                    << "the dialog stayed";
                pause(300ms);
            }
        }
        session_->stopTestApps(suiteApplications_);
    }
}

}  // namespace
}  // namespace tipwell
