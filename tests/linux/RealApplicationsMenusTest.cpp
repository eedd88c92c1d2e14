// Menus of real applications: a toolbar button shows its menu item's key, and an
// open menu is never read as what lies under it.

#include "RealApplications.h"

namespace tipwell {
namespace {

TEST_F(RealApplications, AClickOnAGtkToolbarButtonShowsTheMenusShortcut) {
    // mousepad's toolbar "Save" does what its File menu's "Save" (⌃S) does:
    // the hint is the menu's shortcut.
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog();
    QString why;
    const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(program) << why.toStdString();
    const auto save = find(mousepad_, QStringLiteral("AXButton"), QStringLiteral("Save"));
    ASSERT_TRUE(save);
    QString verdict;
    // Until the program's tap is live (waited for first, so that no click is
    // lost); the save dialog a click opens is closed again each time.
    program->waitForTap(10s);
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

// A GTK popover lies over its window's page and is listed among the
// window's children, naming the button it points at as its parent; the
// window's own answer at its place is the page beneath. Its items are read
// as themselves, with no shortcut. (Its items that open windows are left
// out: the new window's focus is looked up within the click's count of
// requests.)

TEST_F(RealApplications, AGtkPopoversItemsAreReadAsThemselves) {
    QString why;
    const auto factory = session_->launchApplication(QStringLiteral("gtk3-widget-factory"), {}, &why);
    ASSERT_TRUE(factory) << why.toStdString();
    struct Case {
        const char* role;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"AXCheckBox", "Dark Theme"},
        {"AXCheckBox", "Dark Theme"},  // back as it was
        {"AXCheckBox", "Slide Pages"},
        {"AXCheckBox", "Slide Pages"},
        // Last: the window is busy for a while after it.
        {"AXButton", "Get Busy"},
    };
    const auto menu = find(*factory, QStringLiteral("AXCheckBox"), QStringLiteral("Menu"));
    ASSERT_TRUE(menu) << "no header bar menu button";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(click(*menu));
        const auto at = find(*factory, QString::fromUtf8(c.role), QString::fromUtf8(c.title));
        ASSERT_TRUE(at) << "the popover did not open";
        pause(300ms);
        const auto seen = click(*at);
        ASSERT_TRUE(seen);
        EXPECT_EQ(describe(*seen), QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(c.role), QString::fromUtf8(c.title)));
        EXPECT_EQ(seen->info.pid, *factory);
        EXPECT_FALSE(seen->info.shortcut);
        EXPECT_FALSE(seen->hint) << seen->hint->keys.toStdString();
        pause(500ms);
        // A popover still open closes.
        if (find(*factory, QString::fromUtf8(c.role), QString::fromUtf8(c.title), 0ms))
            session_->xdotool({"key", "Escape"});
        pause(300ms);
    }
}

}  // namespace
}  // namespace tipwell

namespace tipwell {
namespace {

TEST_F(RealApplications, AMenuItemReadWhileItsDialogWasOpenHasItsKeyOnceItCloses) {
    // pluma switches its Print item off while the Print dialog is open, and
    // GTK shows no key on an item that is off; it publishes <Primary>p again
    // as the dialog closes.
    RunningProgram::Options options;
    options.settings = RunningProgram::Options::strictWithLog();
    QString why;
    const std::unique_ptr<RunningProgram> program = RunningProgram::start(*session_, options, &why);
    ASSERT_TRUE(program) << why.toStdString();
    // pluma hands its start to a copy already running on the machine, found
    // through a socket in the temporary folder: one of its own.
    const QString temporary = session_->launchEnvironment().value(QStringLiteral("HOME")) + QStringLiteral("/pluma-tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    const auto pluma = session_->launchApplicationAlone(QStringLiteral("pluma"), {}, &why, environment);
    ASSERT_TRUE(pluma) << why.toStdString();
    const auto print = find(*pluma, QStringLiteral("AXButton"), QStringLiteral("Print"), 30s);
    ASSERT_TRUE(print) << "pluma shows no Print button";
    const auto main = session_->windowOf(*pluma);
    ASSERT_TRUE(main);

    // Until the program's tap is live: a click on the text does nothing.
    const auto text = find(*pluma, QStringLiteral("AXTextArea"), QString());
    ASSERT_TRUE(text);
    ASSERT_TRUE(program->clickUntilHeard(text->toPoint(), 30s)) << program->output().toStdString();

    // Clicks Print and answers its verdict; the dialog it opens is closed.
    auto clickPrint = [&] {
        session_->xdotool({"windowactivate", "--sync", QString::number(main->id)});
        const qsizetype before = program->logLines().size();
        session_->xdotool({"mousemove", QString::number(print->x()), QString::number(print->y()), "mousedown", "1",
                           "sleep", "0.12", "mouseup", "1"});
        QString verdict;
        waitUntil(
            [&] {
                for (const QString& line : program->logLines().mid(before)) {
                    if (line.contains(QStringLiteral("click AXButton “Print” @"))) verdict = line;
                }
                return !verdict.isEmpty();
            },
            5s);
        // Until the dialog shows, then gone again.
        const bool opened = find(*pluma, QStringLiteral("AXButton"), QStringLiteral("Cancel"), 10s, true).has_value();
        EXPECT_TRUE(opened) << "the Print dialog did not open";
        session_->xdotool({"key", "Escape"});
        EXPECT_TRUE(waitUntil(
            [&] { return !find(*pluma, QStringLiteral("AXButton"), QStringLiteral("Cancel"), 0ms, true); }, 10s))
            << "the Print dialog did not close";
        return verdict;
    };
    const QString first = clickPrint();
    ASSERT_FALSE(first.isEmpty()) << "no click on Print was logged";
    // Well within the time a read left incomplete is kept.
    pause(500ms);
    const QString again = clickPrint();
    EXPECT_TRUE(again.endsWith(QStringLiteral("-> [⌃P] Print (shown, strict)")))
        << again.toStdString() << "\nthe log:\n" << program->logLines().join(u'\n').toStdString();
}

}  // namespace
}  // namespace tipwell
