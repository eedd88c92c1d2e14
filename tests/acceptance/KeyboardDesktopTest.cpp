// The program from the keyboard alone, on a desktop with a compositing
// manager and a tray: the walkthrough, then the panel opened by starting the
// program again, every page of it, each change checked in the store. On the
// way, every control on the screen is read over the accessibility bus for a
// role and a name, and the ring around each kind of control is pictured
// (build/artifacts/desktop-focus-<kind>.png). The tray icon is pictured on
// a dark and on a light tray (desktop-tray-<look>.png) and must stand out
// 3:1 against it. A listener on the accessibility bus hears each change of
// state the keyboard makes, and a news bubble once.

#include "AccessibleTree.h"
#include "DesktopBackground.h"
#include "DesktopSession.h"
#include "LessonKey.h"
#include "PanelOnDesktop.h"
#include "RunningProgram.h"
#include "support/Artifacts.h"

#include "app/TrayColors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::RunningProgram;
using testing::ShownWindow;
using testing::waitUntil;

const QColor desktop(128, 166, 213);

// What a screen reader would call a control.
bool isControl(const QString& role) {
    static const QStringList roles{QStringLiteral("push button"), QStringLiteral("check box"),
                                   QStringLiteral("radio button"), QStringLiteral("toggle button"),
                                   QStringLiteral("list item"),   QStringLiteral("heading"),
                                   QStringLiteral("link"),        QStringLiteral("menu item"),
                                   QStringLiteral("list"),        QStringLiteral("page tab")};
    return roles.contains(role);
}

// What a screen reader hears of the program's state changes: the
// accessibility bus's StateChanged signals, registered for with the
// registry as screen readers do (Qt sends only what someone listens to).
class StateEvents : public QObject {
    Q_OBJECT
public:
    struct Heard {
        QString sender;
        QString path;
        QString kind;  // "checked", "expanded", "showing"…
        int value = 0;
    };

    StateEvents() : bus_(QStringLiteral("tipwell-test-a11y")) {
        bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                     QStringLiteral("StateChanged"), this, SLOT(heard(QDBusMessage)));
        const QString event = QStringLiteral("object:state-changed");
        // The registry's signature grew over the versions of AT-SPI.
        const QList<QVariantList> shapes = {{event, QStringList(), QString()}, {event, QStringList()}, {event}};
        for (const QVariantList& arguments : shapes) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            call.setArguments(arguments);
            if (bus_.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage) {
                registered = true;
                break;
            }
        }
    }

    // Waits for a change of `kind` to `value` on the widget at `path`.
    bool waitFor(const QString& path, const QString& kind, int value, std::chrono::milliseconds deadline) {
        return testing::pumpUntil(
            [&] {
                return std::any_of(heard_.begin(), heard_.end(), [&](const Heard& h) {
                    return h.path == path && h.kind == kind && h.value == value;
                });
            },
            deadline);
    }
    void clear() { heard_.clear(); }
    int count(const QString& path, const QString& kind, int value) const {
        return static_cast<int>(std::count_if(heard_.begin(), heard_.end(), [&](const Heard& h) {
            return h.path == path && h.kind == kind && h.value == value;
        }));
    }
    QString told() const {
        QStringList lines;
        for (const Heard& h : heard_) lines << h.path + u' ' + h.kind + u'=' + QString::number(h.value);
        return lines.join(u'\n');
    }
    bool registered = false;

private Q_SLOTS:
    void heard(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2) return;
        heard_.push_back({message.service(), message.path(), arguments[0].toString(), arguments[1].toInt()});
    }

private:
    QDBusConnection bus_;
    std::vector<Heard> heard_;
};

class KeyboardDesktop : public ::testing::Test, protected testing::PanelOnDesktop {
protected:
    void SetUp() override { testing::ensureApplication(); }

    void TearDown() override { end(); }

    void start(const QString& trayTint, const std::optional<QJsonObject>& settings = std::nullopt) {
        testing::DesktopOptions options;
        options.windowManager = true;
        options.accessibilityOn = true;
        startDesktop(options, desktop);
        if (IsSkipped() || HasFatalFailure()) return;

        RunningProgram::Options program;
        program.compositor = true;
        program.settings = settings;
        // A solid tray of that colour.
        program.trayArguments = {QStringLiteral("--transparent"), QStringLiteral("true"), QStringLiteral("--alpha"),
                                 QStringLiteral("0"), QStringLiteral("--tint"), trayTint};
        startProgram(program);
    }

    std::optional<AccessibleNode> focused() const {
        for (const AccessibleNode& node : tree_->shown(tipwell_->pid())) {
            if (node.focused && isControl(node.role)) return node;
        }
        return std::nullopt;
    }

    // Waits until the control named `name` holds the keyboard.
    ::testing::AssertionResult focusIs(const QString& name, std::chrono::milliseconds deadline = 3s) const {
        std::optional<AccessibleNode> now;
        if (waitUntil(
                [&] {
                    now = focused();
                    return now && now->name == name;
                },
                deadline, 50ms)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the keyboard is on “" << (now ? now->name.toStdString() : "nothing")
                                             << "”, not “" << name.toStdString() << "”";
    }

    // Presses Tab until a control that passes `match` holds the keyboard.
    std::optional<AccessibleNode> tabTo(const std::function<bool(const AccessibleNode&)>& match, int most = 20) {
        for (int i = 0; i < most; ++i) {
            if (!press(QStringLiteral("Tab"))) return std::nullopt;
            std::optional<AccessibleNode> now;
            waitUntil(
                [&] {
                    now = focused();
                    return now.has_value();
                },
                1s, 30ms);
            if (now && match(*now)) return now;
        }
        return std::nullopt;
    }
    std::optional<AccessibleNode> tabTo(const QString& name, int most = 20) {
        return tabTo([&](const AccessibleNode& node) { return node.name == name; }, most);
    }

    // Every control on the screen has a role of its own and a name.
    void everyControlNamed(const char* where) {
        const std::vector<AccessibleNode> nodes = tree_->shown(tipwell_->pid());
        ASSERT_FALSE(nodes.empty()) << where;
        int controls = 0;
        for (const AccessibleNode& node : nodes) {
            if (!isControl(node.role)) continue;
            ++controls;
            EXPECT_FALSE(node.name.trimmed().isEmpty())
                << where << ": a " << node.role.toStdString() << " without a name at " << node.extents.x() << ","
                << node.extents.y();
        }
        EXPECT_GT(controls, 2) << where << ":\n" << described();
    }

    QJsonObject settings() const { return tipwell_->readJson(QStringLiteral("settings.json")); }
    ::testing::AssertionResult settingIs(const QString& key, const QJsonValue& value) const {
        if (waitUntil([&] { return settings().value(key) == value; }, 5s, 50ms)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << key.toStdString() << " is not as expected: "
                                             << tipwell_->read(QStringLiteral("settings.json")).toStdString();
    }

    // The screen around the focused control, saved; the ring drawn round it
    // in the accent colour is counted.
    void focusPicture(const QString& kind, bool onDark = false) {
        const std::optional<AccessibleNode> now = focused();
        ASSERT_TRUE(now) << kind.toStdString() << ": nothing has the keyboard";
        // The ring's colour is only drawn once the window settled.
        QImage shot;
        int ring = 0;
        const QRect control = now->extents;
        waitUntil(
            [&] {
                shot = testing::grabScreen(session_->display());
                ring = 0;
                const QRect around = control.adjusted(-4, -4, 4, 4);
                for (int x = around.left(); x <= around.right(); ++x) {
                    for (int y = around.top(); y <= around.bottom(); ++y) {
                        if (control.adjusted(-1, -1, 1, 1).contains(x, y) || !shot.rect().contains(x, y)) continue;
                        const QColor c = shot.pixelColor(x, y);
                        // The accent blue on light panels, white on the dark one.
                        const bool drawn = onDark ? c.red() > 225 && c.green() > 225 && c.blue() > 225
                                                  : c.blue() > c.red() + 80 && c.blue() > 150;
                        if (drawn) ++ring;
                    }
                }
                return ring > control.width();
            },
            3s, 100ms);
        ASSERT_FALSE(shot.isNull());
        const QRect area = control.adjusted(-60, -40, 60, 40).intersected(shot.rect());
        test::saveArtifact(shot.copy(area), QStringLiteral("desktop-focus-") + kind);
        EXPECT_GT(ring, control.width()) << kind.toStdString() << ": no ring round “" << now->name.toStdString() << "”";
    }

    // The tray around the icon, saved; the icon's body must stand out 3:1
    // against the tray's colour (the tape is amber whatever the tray).
    void trayPicture(const QString& look, const QColor& tray) {
        QImage shot;
        double best = 0;
        int standing = 0;
        waitUntil(
            [&] {
                shot = testing::grabScreen(session_->display(), icon_);
                standing = 0;
                best = 0;
                for (int y = 0; y < shot.height(); ++y) {
                    for (int x = 0; x < shot.width(); ++x) {
                        const QColor pixel = shot.pixelColor(x, y);
                        // The amber tape is no part of the body.
                        if (pixel.red() > 200 && pixel.green() > 130 && pixel.blue() < 90) continue;
                        const double ratio = TrayColors::contrast(pixel, tray);
                        best = std::max(best, ratio);
                        if (ratio >= 3.0) ++standing;
                    }
                }
                return standing >= 15;
            },
            8s, 200ms);
        shot = testing::grabScreen(session_->display(), icon_.adjusted(-8, -2, 8, 2));
        ASSERT_FALSE(shot.isNull());
        test::saveArtifact(shot.scaled(shot.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation),
                           QStringLiteral("desktop-tray-") + look);
        EXPECT_GE(standing, 15) << look.toStdString() << ": the best contrast is " << best;
    }

};

TEST_F(KeyboardDesktop, TheWalkthroughAndEveryPageOfThePanelWorkFromTheKeyboardAlone) {
    start(QStringLiteral("0x202024"));
    if (IsSkipped()) return;
    trayPicture(QStringLiteral("dark"), QColor(0x20, 0x20, 0x24));
    const QString lessonKey = testing::lessonKeyForXdotool(dpy_);
    ASSERT_FALSE(lessonKey.isEmpty());

    // The walkthrough: its buttons in reach of Tab, Space and Return.
    ASSERT_TRUE(widget(QStringLiteral("Meet Tipwell"), 15s)) << described();
    everyControlNamed("welcome");
    ASSERT_TRUE(tabTo(QStringLiteral("Show me"))) << described();
    focusPicture(QStringLiteral("walkthrough-pill"), true);
    ASSERT_TRUE(press(QStringLiteral("space")));
    ASSERT_TRUE(widget(QStringLiteral("Click Back with your mouse"), 10s)) << described();
    everyControlNamed("first lesson");
    ASSERT_TRUE(tabTo(QStringLiteral("Back"))) << described();
    ASSERT_TRUE(press(QStringLiteral("space")));
    ASSERT_TRUE(widget(QStringLiteral("Now press Alt+← instead"))) << described();
    ASSERT_TRUE(press(lessonKey));
    ASSERT_TRUE(widget(QStringLiteral("Same click. No mouse.")));
    // The lesson's Continue took the keyboard when it came.
    ASSERT_TRUE(focusIs(QStringLiteral("Continue")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    for (int done = 0; done < 5; ++done) {
        ASSERT_TRUE(widget(QStringLiteral("Press Alt+←   %1/5").arg(done))) << described();
        ASSERT_TRUE(press(lessonKey));
    }
    ASSERT_TRUE(widget(QStringLiteral("Learned. It goes quiet now")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(widget(QStringLiteral("How much should Tipwell talk?")));
    everyControlNamed("mode lesson");
    ASSERT_TRUE(widget(QStringLiteral("Relaxed"), 1s, QStringLiteral("radio button"))) << described();
    ASSERT_TRUE(tabTo(QStringLiteral("Relaxed"))) << described();
    ASSERT_TRUE(press(QStringLiteral("Right")));
    ASSERT_TRUE(focusIs(QStringLiteral("Strict")));
    focusPicture(QStringLiteral("walkthrough-tile"));
    ASSERT_TRUE(tabTo(QStringLiteral("Continue")));
    ASSERT_TRUE(press(QStringLiteral("space")));
    ASSERT_TRUE(widget(QStringLiteral("Strict mode"))) << described();
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return tipwell_->topLevelWindows(false).empty(); }, 5s, 50ms));
    EXPECT_TRUE(settingIs(QStringLiteral("mode"), QStringLiteral("strict")));
    EXPECT_TRUE(settingIs(QStringLiteral("onboarded"), true));

    // The panel, opened by starting the program again: its first control
    // holds the keyboard.
    const std::optional<RunningProgram::Ended> again = tipwell_->runAnother({}, 10s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->exitCode, 0) << again->output.toStdString();
    ASSERT_TRUE(widget(QStringLiteral("Quit"))) << described();
    ASSERT_TRUE(focusIs(QStringLiteral("Hints on")));
    everyControlNamed("home page");
    ASSERT_TRUE(widget(QStringLiteral("Tipwell"), 1s, QStringLiteral("heading"))) << described();
    // Off and on again with Space.
    ASSERT_TRUE(press(QStringLiteral("space")));
    EXPECT_TRUE(settingIs(QStringLiteral("enabled"), false));
    ASSERT_TRUE(press(QStringLiteral("space")));
    EXPECT_TRUE(settingIs(QStringLiteral("enabled"), true));
    // Shift+Tab from the first control comes round to the footer's last.
    ASSERT_TRUE(press(QStringLiteral("shift+Tab")));
    ASSERT_TRUE(focusIs(QStringLiteral("Quit")));
    focusPicture(QStringLiteral("footer-row"));
    ASSERT_TRUE(tabTo(QStringLiteral("Hints on")));
    focusPicture(QStringLiteral("switch"));
    // The mode: Tab enters the pair at the chosen one, an arrow changes it.
    ASSERT_TRUE(tabTo(QStringLiteral("Strict")));
    focusPicture(QStringLiteral("radio"));
    ASSERT_TRUE(press(QStringLiteral("Left")));
    EXPECT_TRUE(settingIs(QStringLiteral("mode"), QStringLiteral("relaxed")));
    ASSERT_TRUE(focusIs(QStringLiteral("Relaxed")));

    // The pack list and a group's page.
    ASSERT_TRUE(tabTo(QStringLiteral("Shortcut packs"))) << described();
    focusPicture(QStringLiteral("row-button"));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(focusIs(QStringLiteral("Back to Home")));
    focusPicture(QStringLiteral("back-button"));
    everyControlNamed("pack list");
    const std::optional<AccessibleNode> group = tabTo([](const AccessibleNode& node) {
        return node.role == QStringLiteral("push button") && node.ancestorRoles.contains(QStringLiteral("list item"));
    });
    ASSERT_TRUE(group) << described();
    focusPicture(QStringLiteral("list-row"));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(focusIs(QStringLiteral("Back to Packs")));
    everyControlNamed("group page");
    const std::optional<AccessibleNode> keys =
        tabTo([](const AccessibleNode& node) { return node.name.startsWith(QStringLiteral("Keys for ")); });
    ASSERT_TRUE(keys) << described();
    focusPicture(QStringLiteral("keys"));
    const QString headline = keys->name.mid(9, keys->name.indexOf(QStringLiteral(": ")) - 9);
    ASSERT_TRUE(tabTo(QStringLiteral("Hints for ") + headline)) << described();
    focusPicture(QStringLiteral("row-switch"));
    ASSERT_TRUE(press(QStringLiteral("space")));
    // The shortcut is off in the store.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QJsonObject packs = tipwell_->readJson(QStringLiteral("overrides.json")).value(QStringLiteral("packs")).toObject();
            for (const QJsonValue& entry : packs) {
                if (!entry.toObject().value(QStringLiteral("off")).toArray().isEmpty()) return true;
            }
            return false;
        },
        5s, 100ms))
        << tipwell_->read(QStringLiteral("overrides.json")).toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("Add a shortcut"), 60));
    focusPicture(QStringLiteral("link"));
    // Esc goes back a page at a time, and closes the panel at home.
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    ASSERT_TRUE(focusIs(group->name));
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    ASSERT_TRUE(focusIs(QStringLiteral("Shortcut packs")));
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return !widget(QStringLiteral("Quit"), 0ms); }, 5s, 50ms)) << "the panel stays open";
}

TEST_F(KeyboardDesktop, TheTrayIconStandsOutOnALightTray) {
    start(QStringLiteral("0xeeeeec"));
    if (IsSkipped()) return;
    trayPicture(QStringLiteral("light"), QColor(0xee, 0xee, 0xec));
}

TEST_F(KeyboardDesktop, EachChangeOfStateMadeByTheKeyboardIsHeard) {
    start(QStringLiteral("0xeeeeec"), QJsonObject{{QStringLiteral("onboarded"), true}});
    if (IsSkipped()) return;
    StateEvents events;
    ASSERT_TRUE(events.registered) << "the registry took no listener";
    const std::optional<RunningProgram::Ended> again = tipwell_->runAnother({}, 10s);
    ASSERT_TRUE(again);
    ASSERT_TRUE(focusIs(QStringLiteral("Hints on"))) << described();

    // The on/off switch, both ways.
    const std::optional<AccessibleNode> onOff = widget(QStringLiteral("Hints on"));
    ASSERT_TRUE(onOff);
    ASSERT_TRUE(press(QStringLiteral("space")));
    EXPECT_TRUE(events.waitFor(onOff->path, QStringLiteral("checked"), 0, 3s)) << events.told().toStdString();
    ASSERT_TRUE(press(QStringLiteral("space")));
    EXPECT_TRUE(events.waitFor(onOff->path, QStringLiteral("checked"), 1, 3s)) << events.told().toStdString();

    // The mode: the radio the arrow chooses.
    ASSERT_TRUE(tabTo(QStringLiteral("Relaxed"))) << described();
    const std::optional<AccessibleNode> strict = widget(QStringLiteral("Strict"), 1s, QStringLiteral("radio button"));
    ASSERT_TRUE(strict) << described();
    ASSERT_TRUE(press(QStringLiteral("Right")));
    EXPECT_TRUE(events.waitFor(strict->path, QStringLiteral("checked"), 1, 3s)) << events.told().toStdString();

    // How we count this, opened.
    const std::optional<AccessibleNode> how = tabTo(QStringLiteral("How we count this"), 30);
    ASSERT_TRUE(how) << described();
    ASSERT_TRUE(press(QStringLiteral("space")));
    EXPECT_TRUE(events.waitFor(how->path, QStringLiteral("checked"), 1, 3s)) << events.told().toStdString();

    // A row's switch on a group's page.
    ASSERT_TRUE(tabTo(QStringLiteral("Shortcut packs"), 30)) << described();
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(focusIs(QStringLiteral("Back to Home")));
    ASSERT_TRUE(tabTo([](const AccessibleNode& node) {
        return node.role == QStringLiteral("push button") && node.ancestorRoles.contains(QStringLiteral("list item"));
    }));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(focusIs(QStringLiteral("Back to Packs")));
    const std::optional<AccessibleNode> row = tabTo([](const AccessibleNode& node) {
        return node.name.startsWith(QStringLiteral("Hints for ")) && node.ancestorRoles.contains(QStringLiteral("list item"));
    });
    ASSERT_TRUE(row) << described();
    ASSERT_TRUE(press(QStringLiteral("space")));
    EXPECT_TRUE(events.waitFor(row->path, QStringLiteral("checked"), 0, 3s)) << events.told().toStdString();

    // News: the group's pack shared through the save dialog, which closes
    // the panel; the result comes back as a bubble, heard once.
    ASSERT_TRUE(tabTo(QStringLiteral("Share"), 60)) << described();
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil([&] { return !widget(QStringLiteral("Back to Packs"), 0ms); }, 5s, 100ms));
    events.clear();
    testing::pumpUntil([] { return false; }, 500ms);  // the dialog takes the keyboard
    ASSERT_TRUE(press(QStringLiteral("Return")));
    std::optional<AccessibleNode> bubble;
    ASSERT_TRUE(testing::pumpUntil(
        [&] {
            for (const AccessibleNode& node : tree_->shown(tipwell_->pid())) {
                if (node.role == QStringLiteral("notification")) bubble = node;
            }
            return bubble.has_value();
        },
        10s))
        << described();
    EXPECT_TRUE(bubble->name.startsWith(QStringLiteral("Exported"))) << bubble->name.toStdString();
    ASSERT_TRUE(events.waitFor(bubble->path, QStringLiteral("showing"), 1, 3s)) << events.told().toStdString();
    testing::pumpUntil([] { return false; }, 1s);
    EXPECT_EQ(events.count(bubble->path, QStringLiteral("showing"), 1), 1) << events.told().toStdString();
}

}  // namespace
}  // namespace tipwell

#include "KeyboardDesktopTest.moc"
