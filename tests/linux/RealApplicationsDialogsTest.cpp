// A real dialog's buttons: Cancel gets Esc, only its default gets Return.

#include "RealApplications.h"

#include <signal.h>

namespace tipwell {
namespace {

TEST_F(RealApplications, ADialogsCancelGetsEscAndOnlyItsDefaultGetsReturn) {
    // Pressing a button focuses it, and GTK and Qt then flag it as the
    // default: read at the press, Cancel once said "↩ Cancel is the default
    // button". Each button is read held down, as the engine reads it at the
    // press; where releasing it is harmless, the click's hint is checked too.
    // The default's own click would save a file: it is released away from it.
    QString why;
    const auto app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    // Its Options... opens a message box, which focuses its default as it
    // opens.
    const auto boxes = session_->launchTestApp(&why, {QStringLiteral("--message-box")});
    ASSERT_TRUE(boxes) << why.toStdString();
    const auto mousepadWindow = session_->windowOf(mousepad_);
    ASSERT_TRUE(mousepadWindow);
    auto keysTo = [&](quint64 window, const char* keys) {
        return session_->xdotool({"windowactivate", "--sync", QString::number(window), "key", keys});
    };
    const auto openSaveAs = [&] { return keysTo(mousepadWindow->id, "ctrl+shift+s"); };
    const auto openReplace = [&] { return keysTo(mousepadWindow->id, "ctrl+r"); };
    const auto openOptionsOf = [&](const TestApp& of) {
        const QPoint options = of.widgets.value(QStringLiteral("options")).center();
        return session_->xdotool({"windowactivate", "--sync", QString::number(of.windowId), "mousemove",
                                  QString::number(options.x()), QString::number(options.y()), "click", "1"});
    };
    const auto openOptions = [&] { return openOptionsOf(*app); };
    const auto openMessageBox = [&] { return openOptionsOf(*boxes); };
    struct Case {
        const char* name;
        std::function<bool()> open;
        qint64 pid;
        const char* button;
        bool isDefault;
        bool isCancel;
        bool release;  // on the button: the click's hint is checked
        bool focusOnPress;
        const char* keys;
    };
    const std::vector<Case> cases = {
        {"GTK file chooser's Cancel", openSaveAs, mousepad_, "Cancel", false, true, true, true, "Esc"},
        {"GTK file chooser's default", openSaveAs, mousepad_, "Save", true, false, false, false, nullptr},
        {"GTK dialog's Close", openReplace, mousepad_, "Close", false, true, true, true, "Esc"},
        {"Qt dialog's Cancel", openOptions, app->pid, "Cancel", false, true, true, true, "Esc"},
        {"Qt dialog's default", openOptions, app->pid, "OK", true, false, true, true, "↩"},
        {"Qt message box's Cancel", openMessageBox, boxes->pid, "Cancel", false, true, true, true, "Esc"},
        {"Qt message box's default, focused as it opened", openMessageBox, boxes->pid, "OK", true, false, true, true,
         "↩"},
    };
    Accessibility& ax = backend_->accessibility();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromUtf8(c.button);
        ASSERT_TRUE(c.open());
        auto at = find(c.pid, QStringLiteral("AXButton"), title, 10s, true);
        ASSERT_TRUE(at) << "no dialog with " << c.button;
        // A dialog may still be placed or laid out when its button first
        // shows: the button is pressed where it stays.
        for (int look = 0; look < 10; ++look) {
            pause(250ms);
            const auto again = find(c.pid, QStringLiteral("AXButton"), title, 2s, true);
            ASSERT_TRUE(again) << "the dialog with " << c.button << " went";
            if (*again == *at) break;
            at = again;
        }
        // Later than a hand reaches a button, and past the keeping of the
        // buttons' reading from when the dialog opened: the press is read.
        pause(1500ms);
        ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(at->x()), QString::number(at->y()), "mousedown",
                                       "1"}));
        // Once the application has taken the press, the button has the focus
        // (the file chooser's default leaves it in the name field).
        std::optional<AXElement> pressed;
        const bool focused = waitUntil(
            [&] {
                pressed = AX::element(*at);
                AXValue v;
                return pressed && ax.copyAttributeValue(*pressed, QStringLiteral("AXFocused"), v) == AXError::success &&
                       v.boolean() && *v.boolean();
            },
            c.focusOnPress ? 5s : 300ms, 50ms);
        std::optional<ElementInfo> held;
        if (pressed) held = AX::read(AX::actionable(*pressed, *at));
        const std::size_t before = seen_.size();
        if (c.release) {
            EXPECT_TRUE(session_->xdotool({"mouseup", "1"}));
        } else {
            // Released off the button, which then does nothing; Esc closes.
            EXPECT_TRUE(session_->xdotool({"mousemove_relative", "--", "0", "-80", "mouseup", "1"}));
            pause(200ms);
            EXPECT_TRUE(session_->xdotool({"key", "Escape"}));
        }
        EXPECT_TRUE(pumpUntil([&] { return seen_.size() > before; }, 5s)) << "the release was not read";
        EXPECT_TRUE(waitUntil([&] { return !find(c.pid, QStringLiteral("AXButton"), title, 0ms, true); }, 5s))
            << "the dialog stayed";
        ASSERT_TRUE(focused || !c.focusOnPress) << "the pressed button never had the focus";
        ASSERT_TRUE(held);
        EXPECT_EQ(held->title, title);
        EXPECT_EQ(held->isDefaultButton, c.isDefault);
        EXPECT_EQ(held->isCancelButton, c.isCancel);
        if (c.release && seen_.size() > before) {
            const Seen& clicked = seen_.back();
            EXPECT_EQ(describe(clicked), QStringLiteral("AXButton \"%1\"").arg(title));
            ASSERT_TRUE(clicked.hint);
            EXPECT_EQ(clicked.hint->keys, QString::fromUtf8(c.keys));
            EXPECT_EQ(clicked.hint->key.section(u'|', 0, 0), QLatin1String(c.isDefault ? "default" : "cancel"));
        }
    }
}

TEST_F(RealApplications, ADialogShownAgainKeepsItsDefault) {
    // GTK keeps a font button's chooser and shows it again: as it does, its
    // focus comes back to the button pressed last, and for a moment no
    // button is flagged the default. Cancel, then the chooser again and its
    // default, a few times.
    QString why;
    const auto pid = session_->launchApplication(QStringLiteral("gtk3-widget-factory"), {}, &why);
    ASSERT_TRUE(pid) << why.toStdString();
    const auto fontButton = find(*pid, QStringLiteral("AXButton"), QStringLiteral("Sans Regular"), 20s);
    ASSERT_TRUE(fontButton) << "no font button";
    const auto window = session_->windowOf(*pid);
    ASSERT_TRUE(window);
    struct Case {
        const char* button;
        const char* keys;
    };
    const std::vector<Case> cases = {{"Cancel", "Esc"}, {"Select", "↩"}, {"Cancel", "Esc"}, {"Select", "↩"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const QString title = QString::fromUtf8(c.button);
        ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(window->id)}));
        ASSERT_TRUE(click(*fontButton));
        const auto at = findWhereItStays(*pid, QStringLiteral("AXButton"), title, 10s);
        ASSERT_TRUE(at) << "no chooser with " << c.button;
        pause(800ms);
        const auto seen = click(*at);
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen), QStringLiteral("AXButton \"%1\"").arg(title));
        ASSERT_TRUE(seen->hint);
        EXPECT_EQ(seen->hint->keys, QString::fromUtf8(c.keys));
        ASSERT_TRUE(waitUntil([&] { return !find(*pid, QStringLiteral("AXButton"), title, 0ms, true); }, 5s))
            << "the chooser stayed";
        pause(300ms);
    }
}

TEST_F(RealApplications, ADialogsCancelIsFoundWhereItLayWhileItsApplicationCannotAnswer) {
    // A busy application answers a hit test down to a button only after it
    // has handled the release, which hides the dialog. Here the application
    // is stopped from before the press until past the click's late reading:
    // the button and what it is come from what was read of the dialog
    // before.
    struct Case {
        const char* name;
        const char* keys;
        const char* button;
    };
    struct Application {
        const char* program;  // mousepad: the suite's own
        QStringList arguments;
        std::vector<Case> dialogs;
    };
    const std::vector<Application> applications = {
        {"mousepad", {}, {{"GTK file chooser's Cancel", "ctrl+shift+s", "Cancel"}, {"GTK dialog's Close", "ctrl+r", "Close"}}},
        // A large dialog: a notebook of pages above its buttons.
        {"geany",
         {QStringLiteral("--no-session"), QStringLiteral("--no-plugins"), QStringLiteral("--new-instance")},
         {{"Preferences' Cancel", "ctrl+alt+p", "Cancel"}}},
    };
    for (const Application& a : applications) {
        SCOPED_TRACE(a.program);
        qint64 pid = mousepad_;
        if (QLatin1String(a.program) != QLatin1String("mousepad")) {
            QString why;
            const auto launched = session_->launchApplication(QString::fromUtf8(a.program), a.arguments, &why);
            if (!launched && why.contains(QStringLiteral("not installed"))) {
                std::cerr << a.program << ": " << why.toStdString() << "\n";
                continue;
            }
            ASSERT_TRUE(launched) << why.toStdString();
            pid = *launched;
        }
        const auto window = session_->windowOf(pid);
        ASSERT_TRUE(window);
        // A stopped application goes on whatever the test's end.
        struct Resume {
            pid_t pid;
            ~Resume() { ::kill(pid, SIGCONT); }
        } resume{static_cast<pid_t>(pid)};
        for (const Case& c : a.dialogs) {
            SCOPED_TRACE(c.name);
            const QString title = QString::fromUtf8(c.button);
            ASSERT_TRUE(session_->xdotool(
                {"windowactivate", "--sync", QString::number(window->id), "key", QString::fromUtf8(c.keys)}));
            const auto at = findWhereItStays(pid, QStringLiteral("AXButton"), title, 10s);
            ASSERT_TRUE(at) << "no dialog with " << c.button << ", or it never stayed in one place";
            pause(1000ms);
            const std::size_t before = seen_.size();
            ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
            const bool clicked = session_->xdotool({"mousemove", QString::number(at->x()), QString::number(at->y()),
                                                    "mousedown", "1", "sleep", "0.12", "mouseup", "1"});
            // Past the 2 s a click is read late for.
            pause(2500ms);
            ::kill(static_cast<pid_t>(pid), SIGCONT);
            ASSERT_TRUE(clicked);
            ASSERT_TRUE(pumpUntil([&] { return seen_.size() > before; }, 5s)) << "the click was not read";
            const Seen& seen = seen_.back();
            EXPECT_EQ(describe(seen), QStringLiteral("AXButton \"%1\"").arg(title));
            EXPECT_EQ(seen.info.pid, pid);
            ASSERT_TRUE(seen.hint);
            EXPECT_EQ(seen.hint->keys, QStringLiteral("Esc"));
            ASSERT_TRUE(waitUntil([&] { return !find(pid, QStringLiteral("AXButton"), title, 0ms, true); }, 5s))
                << "the dialog stayed";
            pause(300ms);
        }
        session_->stopTestApps(suiteApplications_);
    }
}

}  // namespace
}  // namespace tipwell
