// The backend beside real applications, as a user meets them: GTK 3
// applications installed from Debian (mousepad, gtk3-widget-factory) and our
// Qt test application, under a window manager, with the desktop's
// accessibility on. Clicks go through the engine's press and release
// reading, as in the program; xdotool plays the user.

#include "DesktopSession.h"
#include "RunningProgram.h"
#include "platform/Printers.h"

#include "engine/AX.h"
#include "engine/Engine.h"
#include "engine/MenuReader.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxBackend.h"
#include "platform/linux/XInputEventSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

namespace tipwell {
namespace {

using namespace std::chrono_literals;
using testing::DesktopOptions;
using testing::DesktopSession;
using testing::pumpUntil;
using testing::ensureApplication;
using testing::RunningProgram;
using testing::TestApp;
using testing::waitUntil;

// What the engine reported for one click.
struct Seen {
    ElementInfo info;
    MouseAction action;
    std::optional<Hint> hint;
};

// One desktop with a window manager, mousepad started before the backend,
// and the backend with an engine fed by its event tap.

class RealApplications : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ensureApplication();
        QString why;
        DesktopOptions options;
        options.windowManager = true;
        options.accessibilityOn = true;
        options.width = 1600;
        options.height = 1000;
        session_ = DesktopSession::start(&why, &noXServer_, options).release();
        if (!session_) {
            setupFailure_ = why;
            return;
        }
        // mousepad shows its toolbar.
        QDir().mkpath(session_->configFolder() + QStringLiteral("/glib-2.0/settings"));
        QFile keyfile(session_->configFolder() + QStringLiteral("/glib-2.0/settings/keyfile"));
        if (!keyfile.open(QIODevice::WriteOnly) ||
            keyfile.write("[org/xfce/mousepad/preferences/window]\ntoolbar-visible=true\n") < 0) {
            setupFailure_ = QStringLiteral("cannot write mousepad's settings");
            return;
        }
        keyfile.close();
        // An application that runs before Tipwell starts.
        const auto pid = session_->launchApplication(QStringLiteral("mousepad"), {}, &why);
        if (!pid) {
            setupFailure_ = why;
            return;
        }
        mousepad_ = *pid;
        suiteApplications_ = session_->applicationCount();
        backend_ = LinuxBackend::start(session_->display()).release();
        if (!backend_) {
            setupFailure_ = QStringLiteral("the backend did not connect");
            return;
        }
        platform_ = new ScopedPlatform(backend_->platform());
        engine_ = new Engine(OutsideSources{});
        engine_->onResult = [](const std::optional<Hint>& hint, const ElementInfo& info, MouseAction action,
                               QPointF) { seen_.push_back(Seen{info, action, hint}); };
        const std::uint64_t mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseUp) |
                                   eventMaskBit(EventType::rightMouseUp) | eventMaskBit(EventType::keyDown);
        if (!backend_->eventTapSource().create(mask, [](const InputEvent& e) {
                const double seconds = static_cast<double>(e.timestamp) / 1e9;
                switch (e.type) {
                case EventType::leftMouseDown: engine_->mouseDown(e.location); break;
                case EventType::leftMouseUp:
                    engine_->mouseUp(e.location, static_cast<int>(e.clickState), false, seconds);
                    break;
                case EventType::rightMouseUp:
                    engine_->mouseUp(e.location, static_cast<int>(e.clickState), true, seconds);
                    break;
                case EventType::keyDown: {
                    std::lock_guard guard(keysMutex_);
                    keys_.push_back(static_cast<int>(e.keyCode));
                    break;
                }
                default: break;
                }
            })) {
            setupFailure_ = QStringLiteral("the event tap could not be created");
            return;
        }
        tap_ = std::thread([] { backend_->eventTapSource().run(); });
    }

    static void TearDownTestSuite() {
        if (tap_.joinable()) {
            backend_->eventTapSource().stop();
            tap_.join();
        }
        // The engine's queues read through the backend: they go first.
        delete engine_;
        delete platform_;
        delete backend_;
        delete session_;
        engine_ = nullptr;
        platform_ = nullptr;
        backend_ = nullptr;
        session_ = nullptr;
    }

    void SetUp() override {
        if (!session_ && noXServer_) GTEST_SKIP() << "No X server could be started here: " << setupFailure_.toStdString();
        ASSERT_TRUE(setupFailure_.isEmpty()) << setupFailure_.toStdString();
        seen_.clear();
    }

    void TearDown() override {
        // What a test started goes with it; mousepad stays for the next.
        if (session_) session_->stopTestApps(suiteApplications_);
        if (session_ && mousepad_ > 0) {
            if (const auto w = session_->windowOf(mousepad_))
                session_->xdotool({"windowactivate", "--sync", QString::number(w->id)});
        }
    }

    static QString describe(const Seen& s) {
        return QStringLiteral("%1 \"%2\"").arg(s.info.role, s.info.title.value_or(QString()));
    }

    // Clicks at a point as a hand does (the button held a little while) and
    // waits for the engine's report of it.
    static std::optional<Seen> click(QPointF at) {
        const std::size_t before = seen_.size();
        const auto requests = LinuxAccessibility::requestCount();
        if (!session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1",
                                "sleep", "0.12", "mouseup", "1"}))
            return std::nullopt;
        if (!pumpUntil([&] { return seen_.size() > before; }, 5s)) return std::nullopt;
        // A click reads a few dozen elements at most (the press's and the
        // release's readings, and a window's dialog buttons once), each with
        // a handful of requests: never the whole window (once some 1,200).
        // The count also holds what focus changes read meanwhile.
        EXPECT_LT(LinuxAccessibility::requestCount() - requests, 400u) << describe(seen_.back()).toStdString();
        return seen_.back();
    }

    static void pause(std::chrono::milliseconds how) { pumpUntil([] { return false; }, how); }

    // The centre of the first element of a process with this role and
    // (trimmed) title whose frame shows, breadth first; only in its dialogs
    // when `inDialog`.
    static std::optional<QPointF> find(qint64 pid, const QString& role, const QString& title,
                                       std::chrono::milliseconds deadline = 10s, bool inDialog = false) {
        std::optional<QPointF> found;
        waitUntil(
            [&] {
                std::deque<std::pair<AXElement, int>> queue{{backend_->accessibility().application(qint32(pid)), 0}};
                for (int visited = 0; !queue.empty() && visited < 3000; ++visited) {
                    auto [e, depth] = queue.front();
                    queue.pop_front();
                    if (inDialog && depth == 1 &&
                        AX::string(e, QStringLiteral("AXSubrole")) != QStringLiteral("AXDialog"))
                        continue;
                    if (AX::role(e) == role && AX::string(e, QStringLiteral("AXTitle")).value_or(QString()).trimmed() ==
                                                   title) {
                        const auto f = AX::frame(e);
                        if (f && f->width() > 0 && f->height() > 0 && f->x() > -10000) {
                            found = f->center();
                            return true;
                        }
                    }
                    if (depth < 25) {
                        for (const AXElement& c : AX::children(e)) queue.emplace_back(c, depth + 1);
                    }
                }
                return false;
            },
            deadline, 200ms);
        return found;
    }

    static std::vector<int> keys() {
        std::lock_guard guard(keysMutex_);
        return keys_;
    }

    static inline DesktopSession* session_ = nullptr;
    static inline LinuxBackend* backend_ = nullptr;
    static inline ScopedPlatform* platform_ = nullptr;
    static inline Engine* engine_ = nullptr;
    static inline bool noXServer_ = false;
    static inline QString setupFailure_;
    static inline qint64 mousepad_ = 0;
    static inline std::size_t suiteApplications_ = 0;
    static inline std::thread tap_;
    static inline std::vector<Seen> seen_;  // main thread
    static inline std::mutex keysMutex_;
    static inline std::vector<int> keys_;
};

TEST_F(RealApplications, GtkClicksAreDescribedThroughPressAndRelease) {
    // mousepad started before the backend: its toolbar, a dialog's Cancel
    // that closes the dialog, its text area (in a notebook page whose extents
    // are unknown), its menu bar, and an item of an open menu with its
    // accelerator.
    auto cancelTheDialog = [&] {
        // Saving an untitled document asks where: Cancel closes the dialog
        // on its release.
        const auto cancel = find(mousepad_, QStringLiteral("AXButton"), QStringLiteral("Cancel"));
        ASSERT_TRUE(cancel) << "no save dialog";
        const auto seen = click(*cancel);
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen), QStringLiteral("AXButton \"Cancel\""));
        EXPECT_TRUE(waitUntil(
            [&] { return !find(mousepad_, QStringLiteral("AXButton"), QStringLiteral("Cancel"), 0ms); }, 5s))
            << "the dialog stayed";
    };

    const auto save = find(mousepad_, QStringLiteral("AXButton"), QStringLiteral("Save"));
    ASSERT_TRUE(save) << "no toolbar button Save";
    auto seen = click(*save);
    ASSERT_TRUE(seen);
    EXPECT_EQ(describe(*seen), QStringLiteral("AXButton \"Save\""));
    EXPECT_TRUE(seen->info.ancestorRoles.contains(QStringLiteral("AXToolbar")));
    EXPECT_EQ(seen->info.pid, mousepad_);
    cancelTheDialog();

    const auto text = find(mousepad_, QStringLiteral("AXTextArea"), QString());
    ASSERT_TRUE(text);
    seen = click(*text);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->info.role, QStringLiteral("AXTextArea"));

    const auto file = find(mousepad_, QStringLiteral("AXMenuBarItem"), QStringLiteral("File"));
    ASSERT_TRUE(file);
    seen = click(*file);
    ASSERT_TRUE(seen);
    EXPECT_EQ(describe(*seen), QStringLiteral("AXMenuBarItem \"File\""));

    // The menu is open: its "Save" item, which GTK pads with spaces, reads
    // trimmed and says ⌃S.
    const auto item = find(mousepad_, QStringLiteral("AXMenuItem"), QStringLiteral("Save"));
    ASSERT_TRUE(item) << "the File menu did not open";
    seen = click(*item);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->info.role, QStringLiteral("AXMenuItem"));
    EXPECT_EQ(seen->info.title, QStringLiteral("Save"));
    EXPECT_EQ(seen->info.shortcut, (Shortcut{Modifiers::control(), QStringLiteral("S")}));
    cancelTheDialog();
}

TEST_F(RealApplications, GtkWidgetsOfAnApplicationStartedAfterwards) {
    QString why;
    const auto factory = session_->launchApplication(QStringLiteral("gtk3-widget-factory"), {}, &why);
    ASSERT_TRUE(factory) << why.toStdString();
    struct Case {
        const char* role;
        const char* title;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"AXCheckBox", "checkbutton", "AXCheckBox \"checkbutton\""},
        {"AXCheckBox", "togglebutton", "AXCheckBox \"togglebutton\""},
        {"AXTextField", "", "AXTextField \"\""},
        // A regular button: it opens a dialog, whose Cancel closes it.
        {"AXButton", "Sans Regular", "AXButton \"Sans Regular\""},
        {"AXButton", "Cancel", "AXButton \"Cancel\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const auto at = find(*factory, QString::fromUtf8(c.role), QString::fromUtf8(c.title));
        ASSERT_TRUE(at);
        const auto seen = click(*at);
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen), QString::fromUtf8(c.want));
        EXPECT_EQ(seen->info.pid, *factory);
        EXPECT_EQ(seen->info.bundleId, QStringLiteral("gtk3-widget-factory"));
    }
}

TEST_F(RealApplications, QtClicksAreDescribedThroughPressAndRelease) {
    QString why;
    const auto app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    const auto at = [&](const char* widget) { return QPointF(app->widgets.value(QString::fromLatin1(widget)).center()); };
    struct Case {
        std::function<std::optional<QPointF>()> where;
        const char* want;
    };
    const std::vector<Case> cases = {
        {[&] { return at("toolbar"); }, "AXButton \"Open\""},
        {[&] { return at("save"); }, "AXButton \"Save\""},
        {[&] { return at("wrap"); }, "AXCheckBox \"Wrap lines\""},
        {[&] { return at("name"); }, "AXTextField \"Name\""},
        {[&] { return find(app->pid, QStringLiteral("AXMenuBarItem"), QStringLiteral("File")); }, "AXMenuBarItem \"File\""},
        {[&] { return find(app->pid, QStringLiteral("AXMenuItem"), QStringLiteral("Save")); }, "AXMenuItem \"Save\""},
        {[&] { return at("options"); }, "AXButton \"Options...\""},
        {[&] { return find(app->pid, QStringLiteral("AXButton"), QStringLiteral("Cancel")); }, "AXButton \"Cancel\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const auto where = c.where();
        ASSERT_TRUE(where);
        // A menu or dialog that has just appeared in the tree may not yet
        // answer a hit test at its place; nobody clicks that fast.
        pause(200ms);
        const auto seen = click(*where);
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen), QString::fromUtf8(c.want));
        if (seen->info.role == QLatin1String("AXMenuItem")) {
            EXPECT_EQ(seen->info.shortcut, (Shortcut{Modifiers::control(), QStringLiteral("S")}));
        }
        pause(150ms);
    }
    EXPECT_FALSE(find(app->pid, QStringLiteral("AXButton"), QStringLiteral("Cancel"), 0ms)) << "the dialog stayed";

    // After the GTK application's clicks, another application's are read too.
    const auto text = find(mousepad_, QStringLiteral("AXTextArea"), QString());
    ASSERT_TRUE(text);
    auto seen = click(*text);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->info.pid, mousepad_);
    ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(app->windowId)}));
    seen = click(at("save"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(describe(*seen), QStringLiteral("AXButton \"Save\""));
    EXPECT_EQ(seen->info.pid, app->pid);
}

TEST_F(RealApplications, ADialogsCancelGetsEscAndOnlyItsDefaultGetsReturn) {
    // Pressing a button focuses it, and GTK and Qt then flag it as the
    // default: read at the press, Cancel once said "↩ Cancel is the default
    // button". Each button is read held down, as the engine reads it at the
    // press; where releasing it is harmless, the click's hint is checked too.
    // The default's own click would save a file: it is released away from it.
    QString why;
    const auto app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    const auto mousepadWindow = session_->windowOf(mousepad_);
    ASSERT_TRUE(mousepadWindow);
    auto keysTo = [&](quint64 window, const char* keys) {
        return session_->xdotool({"windowactivate", "--sync", QString::number(window), "key", keys});
    };
    const auto openSaveAs = [&] { return keysTo(mousepadWindow->id, "ctrl+shift+s"); };
    const auto openReplace = [&] { return keysTo(mousepadWindow->id, "ctrl+r"); };
    const auto openOptions = [&] {
        const QPoint options = app->widgets.value(QStringLiteral("options")).center();
        return session_->xdotool({"windowactivate", "--sync", QString::number(app->windowId), "mousemove",
                                  QString::number(options.x()), QString::number(options.y()), "click", "1"});
    };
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
    };
    Accessibility& ax = backend_->accessibility();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QString::fromUtf8(c.button);
        ASSERT_TRUE(c.open());
        const auto at = find(c.pid, QStringLiteral("AXButton"), title, 10s, true);
        ASSERT_TRUE(at) << "no dialog with " << c.button;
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

TEST_F(RealApplications, KeysTypedIntoAPasswordFieldAtOnceAfterFocusingItStayPrivate) {
    QString why;
    const auto app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    // Typing goes on while the focus moves, without waiting for anything:
    // into the password field at once after clicking it, then into the name
    // field again. (Keys typed just before such a change may be held back
    // too; those typed in a settled field pass.)
    const auto clickOn = [&](QRect r) {
        return session_->xdotool({"mousemove", QString::number(r.center().x()), QString::number(r.center().y()),
                                  "click", "1"});
    };
    ASSERT_TRUE(clickOn(app->name));
    ASSERT_TRUE(session_->xdotool({"type", "ab"}));
    pause(300ms);
    ASSERT_TRUE(clickOn(app->password));
    ASSERT_TRUE(session_->xdotool({"type", "xyz"}));
    ASSERT_TRUE(clickOn(app->name));
    ASSERT_TRUE(session_->xdotool({"type", "cd"}));
    // A key typed well after the last change: everything before it has been judged.
    pause(500ms);
    ASSERT_TRUE(session_->xdotool({"key", "q"}));
    ASSERT_TRUE(waitUntil(
        [] {
            const auto k = keys();
            return std::find(k.begin(), k.end(), 12) != k.end();  // q
        },
        5s));
    const std::vector<int> typed = keys();
    for (int code : {7, 16, 6}) {  // x, y, z
        EXPECT_EQ(std::count(typed.begin(), typed.end(), code), 0) << "key " << code << " left the password field";
    }
    EXPECT_EQ(std::count(typed.begin(), typed.end(), 0), 1) << "a, typed into a settled name field, was held back";
}

TEST_F(RealApplications, AClickInASlowApplicationWithoutExtentsHoldsUpNoOther) {
    // Thirty boxes that take 100 ms each to tell their state and report no
    // extents: reading a click there in full would take seconds (as it did in
    // an application whose frames have no extents). The click's reading ends
    // by its deadline in nothing, and the next click, in another application,
    // is read at once.
    QString why;
    const auto slow = session_->launchTestApp(&why, {QStringLiteral("--slow")});
    ASSERT_TRUE(slow) << why.toStdString();
    ASSERT_TRUE(slow->widgets.contains(QStringLiteral("slow")));
    const QPointF box(slow->widgets.value(QStringLiteral("slow")).center());
    ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(box.x()), QString::number(box.y()), "mousedown", "1",
                                   "sleep", "0.12", "mouseup", "1"}));
    const std::size_t afterSlow = seen_.size();

    const auto mousepadWindow = session_->windowOf(mousepad_);
    ASSERT_TRUE(mousepadWindow);
    // Beside the slow application's window, or where mousepad shows anyway.
    const QPointF other(mousepadWindow->geometry.right() - 30, mousepadWindow->geometry.bottom() - 40);
    ASSERT_FALSE(QRectF(slow->widgets.value(QStringLiteral("save"))).adjusted(-10, -200, 10, 200).contains(other));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(other.x()), QString::number(other.y()), "mousedown",
                                   "1", "sleep", "0.12", "mouseup", "1"}));
    ASSERT_TRUE(pumpUntil(
        [&] {
            return std::any_of(seen_.begin() + afterSlow, seen_.end(),
                               [](const Seen& s) { return s.info.pid == mousepad_; });
        },
        5s))
        << "the click beside the slow application was not read";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    for (auto s = seen_.begin() + afterSlow; s != seen_.end(); ++s)
        EXPECT_NE(s->info.pid, slow->pid) << "read past its deadline: " << describe(*s).toStdString();
}

TEST_F(RealApplications, TipwellBesideAGtkApplicationDescribesEveryOneOfTwentyClicks) {
    // The program itself, started while a GTK application runs that offers a
    // direct accessibility connection, clicked twenty times: it once hung
    // for good on the second or third click.
    // A user who finished the walkthrough, with the click log on, beside a
    // tray (without one the panel would open as a window at start).
    RunningProgram::Options options;
    options.settings = QJsonObject{{QStringLiteral("onboarded"), true}, {QStringLiteral("debugLog"), true}};
    QString why;
    const std::unique_ptr<RunningProgram> tipwell = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(tipwell) << why.toStdString();
    auto lines = [&] { return tipwell->logLines(); };

    QList<QPointF> targets;
    for (const char* title : {"Undo", "Redo", "Cut", "Copy"}) {
        const auto at = find(mousepad_, QStringLiteral("AXButton"), QString::fromLatin1(title));
        ASSERT_TRUE(at) << title;
        targets.append(*at);
    }
    const auto text = find(mousepad_, QStringLiteral("AXTextArea"), QString());
    ASSERT_TRUE(text);
    targets.append(*text);

    // One line per click: "<time> click <role> “<title>” @<application> -> <verdict>".
    static const QRegularExpression clickLine(QStringLiteral("^\\S+ click (.*) -> "));
    auto clicks = [&] {
        QStringList described;
        for (const QString& line : lines()) {
            const auto m = clickLine.match(line);
            if (m.hasMatch()) described.append(m.captured(1));
        }
        return described;
    };
    // The tap is live once a click is logged: click the first target until
    // then, and count from there.
    ASSERT_TRUE(tipwell->clickUntilHeard(targets.front().toPoint(), 20s))
        << "the program never logged a click: " << tipwell->output().toStdString();
    ASSERT_FALSE(clicks().isEmpty());
    pause(450ms);  // no double click with the next
    const qsizetype before = clicks().size();

    for (int i = 0; i < 20; ++i) {
        const QPointF at = targets[i % targets.size()];
        ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
        if (!waitUntil([&] { return clicks().size() > before + i; }, 5s)) {
            // Late or never: a stall and a lost click are different faults.
            const QString stacks = tipwell->stacks();
            const auto late = std::chrono::steady_clock::now();
            const bool arrived = waitUntil([&] { return clicks().size() > before + i; }, 15s);
            FAIL() << "click " << i + 1 << " was not reported within 5 s; "
                   << (arrived ? "it came after " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - late + 5s)
                                                         .count()) +
                                     " ms"
                               : std::string("it never came"))
                   << "\nthe log:\n"
                   << lines().join(u'\n').toStdString() << "\nthe output:\n"
                   << tipwell->output().toStdString() << "\nthe program's threads 5 s after the click:\n"
                   << stacks.toStdString();
        }
        pause(450ms);  // no double clicks
    }
    const QStringList described = clicks().mid(before);
    ASSERT_EQ(described.size(), 20);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(described[i].endsWith(QLatin1String("@org.xfce.mousepad"))) << described[i].toStdString();
        EXPECT_TRUE(described[i].startsWith(QLatin1String("AXButton")) ||
                    described[i].startsWith(QLatin1String("AXTextArea")))
            << described[i].toStdString();
    }
}


TEST_F(RealApplications, SeveralElementsReadAtOnceAnswerAsOneAtATime) {
    // The menu walk asks all items of a menu together: every answer must be
    // the one a single question gets, and an element of another kind spoils
    // no other answer.
    Accessibility& ax = backend_->accessibility();
    ASSERT_TRUE(find(mousepad_, QStringLiteral("AXMenuBarItem"), QStringLiteral("File")));  // readable by now
    std::optional<AXElement> fileItem;
    for (const AXElement& bar : AX::children(ax.application(qint32(mousepad_)))) {
        std::deque<AXElement> queue{bar};
        while (!queue.empty() && !fileItem) {
            const AXElement e = queue.front();
            queue.pop_front();
            if (AX::role(e) == QLatin1String("AXMenuBarItem") &&
                AX::string(e, QStringLiteral("AXTitle")) == QStringLiteral("File"))
                fileItem = e;
            for (const AXElement& c : AX::children(e)) queue.push_back(c);
        }
    }
    ASSERT_TRUE(fileItem);
    std::vector<AXElement> elements;
    for (const AXElement& c : AX::children(*fileItem)) elements.push_back(c);
    ASSERT_GE(elements.size(), 10u);
    elements.insert(elements.begin() + 3, AXElement());  // no element at all
    const std::vector<QString> names = {QStringLiteral("AXRole"),          QStringLiteral("AXTitle"),
                                        QStringLiteral("AXMenuItemCmdChar"), QStringLiteral("AXMenuItemCmdModifiers"),
                                        QStringLiteral("AXEnabled"),       QStringLiteral("AXChildren"),
                                        QStringLiteral("AXNoSuchThing")};
    auto text = [](AXError error, const AXValue& v) {
        QString s = QString::number(static_cast<int>(error)) + u':';
        if (v.string()) s += *v.string();
        if (v.number()) s += QString::number(*v.number());
        if (v.boolean()) s += *v.boolean() ? u"true" : u"false";
        if (v.list()) s += QStringLiteral("[%1]").arg(v.list()->size());
        return s;
    };
    const auto rows = ax.copyAttributeValuesOfElements(elements, names);
    ASSERT_EQ(rows.size(), elements.size());
    int shortcuts = 0;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        ASSERT_EQ(rows[e].size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("element %1, %2").arg(e).arg(names[i]).toStdString());
            AXValue one;
            const AXError error = ax.copyAttributeValue(elements[e], names[i], one);
            EXPECT_EQ(text(rows[e][i].first, rows[e][i].second), text(error, one));
            if (names[i] == QLatin1String("AXMenuItemCmdChar") && one.string() && !one.string()->isEmpty()) ++shortcuts;
        }
    }
    EXPECT_EQ(rows[3][0].first, AXError::invalidUIElement);
    EXPECT_GE(shortcuts, 5);  // New, Open, Save, … show theirs
}

TEST_F(RealApplications, AClickOnAGtkToolbarButtonShowsTheMenusShortcut) {
    // mousepad's toolbar "Save" does what its File menu's "Save" (⌃S) does:
    // the hint is the menu's shortcut.
    RunningProgram::Options options;
    options.settings = QJsonObject{{QStringLiteral("onboarded"), true},
                                   {QStringLiteral("debugLog"), true},
                                   {QStringLiteral("mode"), QStringLiteral("strict")}};
    QString why;
    const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(program) << why.toStdString();
    const auto save = find(mousepad_, QStringLiteral("AXButton"), QStringLiteral("Save"));
    ASSERT_TRUE(save);
    QString verdict;
    // Until the program's tap is live; the save dialog a click opens is
    // closed again each time.
    ASSERT_TRUE(waitUntil(
        [&] {
            session_->xdotool({"mousemove", QString::number(save->x()), QString::number(save->y()), "click", "1"});
            pause(700ms);
            session_->xdotool({"key", "Escape"});
            for (const QString& line : program->logLines()) {
                if (line.contains(QStringLiteral("click AXButton “Save” @org.xfce.mousepad -> "))) verdict = line;
            }
            return !verdict.isEmpty();
        },
        20s))
        << "no click on Save was logged: " << program->logLines().join(u'\n').toStdString();
    EXPECT_TRUE(verdict.endsWith(QStringLiteral("-> [⌃S] Save (shown, strict)"))) << verdict.toStdString();

    // GTK shows no shortcut on a menu item that is off: Undo in a new
    // document. Once there is something to undo, the toolbar's Undo gets the
    // menu's ⌃Z, though the menus were read while it was off.
    const auto undo = find(mousepad_, QStringLiteral("AXButton"), QStringLiteral("Undo"));
    const auto text = find(mousepad_, QStringLiteral("AXTextArea"), QString());
    ASSERT_TRUE(undo && text);
    auto clickUndo = [&] {
        const qsizetype before = program->logLines().size();
        session_->xdotool({"mousemove", QString::number(undo->x()), QString::number(undo->y()), "click", "1"});
        QString line;
        waitUntil(
            [&] {
                for (const QString& l : program->logLines().mid(before)) {
                    if (l.contains(QStringLiteral("click AXButton “Undo” @org.xfce.mousepad -> "))) line = l;
                }
                return !line.isEmpty();
            },
            5s);
        return line;
    };
    const QString off = clickUndo();
    ASSERT_FALSE(off.isEmpty()) << "no click on Undo was logged";
    EXPECT_FALSE(off.contains(QStringLiteral("⌃Z"))) << off.toStdString();
    const auto typed = std::chrono::steady_clock::now();
    // Two steps to undo: the click itself undoes one before the menus are
    // read again.
    ASSERT_TRUE(session_->xdotool({"mousemove", QString::number(text->x()), QString::number(text->y()), "click", "1",
                                   "type", "hello"}));
    ASSERT_TRUE(session_->xdotool({"key", "Home", "type", "x"}));
    pause(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(MenuCache::incompleteSeconds) - (std::chrono::steady_clock::now() - typed)));
    const QString on = clickUndo();
    EXPECT_TRUE(on.endsWith(QStringLiteral("-> [⌃Z] Undo (shown, strict)")))
        << program->logLines().join(u'\n').toStdString();
}

// A menu item clicked the moment its menu opens is read as itself or, when
// the menu's tree cannot be read in time, as nothing: never as the text or
// the toolbar lying under the menu. Idle, every item is read; with every
// core busy, none is read as something else.
TEST_F(RealApplications, AMenuItemIsNeverReadAsWhatLiesUnderTheMenu) {
    struct Item {
        QString menu;
        QString item;
        QPointF at;
    };
    std::vector<Item> items = {{QStringLiteral("Edit"), QStringLiteral("Select All"), {}},
                               {QStringLiteral("Search"), QStringLiteral("Find"), {}},
                               {QStringLiteral("Search"), QStringLiteral("Go to..."), {}},
                               {QStringLiteral("View"), QStringLiteral("Select Font..."), {}}};
    QHash<QString, QPointF> menus;
    // Where each item shows once its menu is open.
    for (Item& item : items) {
        const auto title = find(mousepad_, QStringLiteral("AXMenuBarItem"), item.menu);
        ASSERT_TRUE(title) << item.menu.toStdString();
        menus.insert(item.menu, *title);
        ASSERT_TRUE(click(*title));
        const auto at = find(mousepad_, QStringLiteral("AXMenuItem"), item.item);
        ASSERT_TRUE(at) << item.item.toStdString();
        item.at = *at;
        ASSERT_TRUE(session_->xdotool({"key", "Escape"}));
        pause(300ms);
    }

    const auto clickAll = [&](const char* how, bool allRead) {
        SCOPED_TRACE(how);
        int read = 0;
        for (const Item& item : items) {
            ASSERT_TRUE(click(menus.value(item.menu))) << item.menu.toStdString();
            const auto seen = click(item.at);
            if (seen && !seen->info.role.isEmpty()) {
                EXPECT_EQ(QStringLiteral("%1 \"%2\"").arg(seen->info.role, seen->info.title.value_or(QString()).trimmed()).toStdString(),
                          QStringLiteral("AXMenuItem \"%1\"").arg(item.item).toStdString());
                ++read;
            } else {
                EXPECT_FALSE(allRead) << item.item.toStdString() << " was not read";
            }
            // Whatever the item opened closes again.
            session_->xdotool({"key", "Escape"});
            pause(300ms);
            session_->xdotool({"key", "Escape"});
            pause(300ms);
        }
        std::cout << how << ": " << read << " of " << items.size() << " menu items read\n";
    };
    clickAll("idle", true);

    std::vector<std::unique_ptr<QProcess>> hogs;
    for (int i = 0; i < std::max(1, QThread::idealThreadCount()); ++i) {
        hogs.push_back(testing::startChild(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")},
                                           QProcessEnvironment::systemEnvironment(), QProcess::ForwardedChannels));
    }
    clickAll("every core busy", false);
    for (auto& hog : hogs) {
        hog->kill();
        hog->waitForFinished(2000);
    }
}

}  // namespace
}  // namespace tipwell
