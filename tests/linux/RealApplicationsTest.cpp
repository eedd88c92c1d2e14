// Clicks and keys in real applications read through the engine, as in the program.

#include "RealApplications.h"

namespace tipwell {
namespace {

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

TEST_F(RealApplications, ANotebooksPageOnViewIsReadNotItsTabs) {
    // With a second tab open, GTK places each tab where its label is and
    // every tab shows, but only the page on view does: a click on the page
    // reads what is there, one on a tab reads the tab. Each application runs
    // alone (on a bus of its own), so that mousepad opens a window of its
    // own and the suite's mousepad keeps its one tab.
    struct Case {
        const char* app;
        QStringList arguments;
        const char* newTab;  // xdotool keys
        QString role, title;  // where to click, found after the new tab opened
        QString want;
    };
    const QString home = session_->launchEnvironment().value(QStringLiteral("HOME"));
    const std::vector<Case> cases = {
        {"mousepad", {}, "ctrl+n", QStringLiteral("AXTextArea"), QString(), QStringLiteral("AXTextArea \"\"")},
        {"mousepad", {}, "ctrl+n", QStringLiteral("AXRadioButton"), QStringLiteral("Untitled 1"),
         QStringLiteral("AXRadioButton \"Untitled 1\"")},
        {"thunar", {home}, "ctrl+t", QStringLiteral("AXGroup"), QStringLiteral("Icon view"),
         QStringLiteral("AXGroup \"\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app + (u' ' + c.role + u' ' + c.title).toStdString());
        QString why;
        const auto pid = session_->launchApplicationAlone(QString::fromLatin1(c.app), c.arguments, &why);
        ASSERT_TRUE(pid) << why.toStdString();
        const auto window = session_->windowOf(*pid);
        ASSERT_TRUE(window);
        ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(window->id), "key", c.newTab}));
        // The first page's tab shows once there are two.
        ASSERT_TRUE(find(*pid, QStringLiteral("AXRadioButton"), c.app == std::string("mousepad")
                                                                    ? QStringLiteral("Untitled 1")
                                                                    : QStringLiteral("home")));
        pause(500ms);
        const auto at = find(*pid, c.role, c.title);
        ASSERT_TRUE(at);
        const auto seen = click(*at);
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen).toStdString(), c.want.toStdString());
        EXPECT_EQ(seen->info.pid, *pid);
        session_->stopTestApps(suiteApplications_);
    }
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
    options.settings = RunningProgram::Options::withLog();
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

TEST_F(RealApplications, TheFocusOfAnApplicationWithNoActiveWindowIsNoneAndNotSearched) {
    // The test application is active; mousepad's window is not, so no
    // element of it has the focus. Its focus is asked as a look after a
    // click asks it, in a scope of its own; once mousepad is active again
    // its text area is found.
    QString why;
    const auto app = session_->launchTestApp(&why);
    ASSERT_TRUE(app) << why.toStdString();
    ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(app->windowId)}));
    Accessibility& ax = backend_->accessibility();
    const auto focusOfMousepad = [&](std::uint64_t* requests) {
        const Accessibility::ReadScope read(AX::oneLookDeadline);
        const auto before = LinuxAccessibility::requestCount();
        const auto focus = AX::element(ax.application(qint32(mousepad_)), QStringLiteral("AXFocusedUIElement"));
        *requests = LinuxAccessibility::requestCount() - before;
        return focus;
    };
    std::uint64_t requests = 0;
    ASSERT_TRUE(pumpUntil([&] { return !focusOfMousepad(&requests); }, 3s));
    // The application's windows and their states, not every element of one.
    EXPECT_LT(requests, 10u);

    const auto w = session_->windowOf(mousepad_);
    ASSERT_TRUE(w);
    ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(w->id)}));
    std::optional<AXElement> focus;
    ASSERT_TRUE(pumpUntil([&] { return (focus = focusOfMousepad(&requests)).has_value(); }, 3s));
    EXPECT_EQ(AX::role(*focus), QStringLiteral("AXTextArea"));
}

TEST_F(RealApplications, AProgramStartedBesideAnApplicationFindsItsFocusWithoutReadingItsMenus) {
    // mousepad is active with its text area focused before a backend
    // starts: no focus event tells the new one where the focus is, so it
    // walks the window for it, past the menu bar and its closed menus.
    const auto w = session_->windowOf(mousepad_);
    ASSERT_TRUE(w);
    ASSERT_TRUE(session_->xdotool({"windowactivate", "--sync", QString::number(w->id)}));
    pause(500ms);
    const auto before = LinuxAccessibility::requestCount();
    const auto fresh = LinuxBackend::start(session_->display());
    ASSERT_TRUE(fresh);
    Accessibility& ax = fresh->accessibility();
    std::optional<AXElement> focus;
    ASSERT_TRUE(pumpUntil(
        [&] {
            const Accessibility::ReadScope read(AX::oneLookDeadline);
            AXValue value;
            if (ax.copyAttributeValue(ax.application(qint32(mousepad_)), QStringLiteral("AXFocusedUIElement"), value) !=
                    AXError::success ||
                !value.element())
                return false;
            focus = *value.element();
            return true;
        },
        5s));
    AXValue role;
    ASSERT_EQ(ax.copyAttributeValue(*focus, QStringLiteral("AXRole"), role), AXError::success);
    ASSERT_TRUE(role.string());
    EXPECT_EQ(*role.string(), QStringLiteral("AXTextArea"));
    // Here 156; about 200 for a walk into its menus' items, 330 asking each
    // one's role as well.
    EXPECT_LT(LinuxAccessibility::requestCount() - before, 180u);
}

TEST_F(RealApplications, AGtkMenusKeysAreReadFromTheActionsListAlone) {
    // GTK 3 lists each action's binding with it: the keys of mousepad's File
    // menu (items without a key among them) take one GetActions and one
    // GetAll an item, and the toolkit's name and version once; an item
    // without a key is not asked its binding again.
    Accessibility& ax = backend_->accessibility();
    ASSERT_TRUE(find(mousepad_, QStringLiteral("AXMenuBarItem"), QStringLiteral("File")));
    std::vector<AXElement> items;
    for (const AXElement& bar : AX::children(ax.application(qint32(mousepad_)))) {
        std::deque<AXElement> queue{bar};
        while (!queue.empty() && items.empty()) {
            const AXElement e = queue.front();
            queue.pop_front();
            if (AX::role(e) == QLatin1String("AXMenuBarItem") &&
                AX::string(e, QStringLiteral("AXTitle")) == QStringLiteral("File")) {
                for (const AXElement& c : AX::children(e))
                    if (AX::role(c) == QLatin1String("AXMenuItem")) items.push_back(c);
            }
            for (const AXElement& c : AX::children(e)) queue.push_back(c);
        }
    }
    ASSERT_GE(items.size(), 8u);
    const auto keys = [&](std::uint64_t* requests) {
        const auto before = LinuxAccessibility::requestCount();
        auto rows = ax.copyAttributeValuesOfElements(
            items, {QStringLiteral("AXMenuItemCmdChar"), QStringLiteral("AXMenuItemCmdModifiers")});
        *requests = LinuxAccessibility::requestCount() - before;
        return rows;
    };
    std::uint64_t requests = 0;
    keys(&requests);
    EXPECT_LE(requests, 2 * items.size() + 2);
    // Asked again, the toolkit is known.
    const auto rows = keys(&requests);
    EXPECT_LE(requests, 2 * items.size());
    ASSERT_EQ(rows.size(), items.size());
    int withKey = 0, without = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        if (row[0].first == AXError::success) ++withKey;
        else if (row[0].first == AXError::noValue) ++without;
    }
    EXPECT_GE(withKey, 3);
    EXPECT_GE(without, 1);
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

}  // namespace
}  // namespace tipwell
