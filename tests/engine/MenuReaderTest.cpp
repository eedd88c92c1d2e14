// The menu-bar walk over an in-memory application.

#include "MenuReaderFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;

TEST(MenuTitleKey, NormalisesTitlesTheSameWayForMenusAndLookups) {
    struct Case {
        QString title;
        QString key;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Save As…"), QStringLiteral("save as")},
        {QStringLiteral("Save As..."), QStringLiteral("save as")},
        {QStringLiteral(" \tFind\t "), QStringLiteral("find")},
        {QStringLiteral("Open…  "), QStringLiteral("open")},
        {QStringLiteral("Zoom...."), QStringLiteral("zoom.")},
        {QStringLiteral("…"), QString()},
        {QStringLiteral(" ... "), QString()},
        {QStringLiteral("Cafe\u0301"), QStringLiteral("caf\u00e9")},  // decomposed é meets composed é
        {QStringLiteral("ÉDITION"), QStringLiteral("édition")},
        {QStringLiteral("Line\nBreak"), QStringLiteral("line\nbreak")},  // only spaces and tabs are trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(menuTitleKey(c.title), c.key);
    }
}

TEST_F(MenuWalkTest, ReadsEveryTitledItemUnderItsNormalisedTitle) {
    FakeElement file = submenu(bar, QStringLiteral("File"));
    item(file, QStringLiteral("Save As…"), QStringLiteral("s"), 1);  // shift
    item(file, QStringLiteral("Print"));                               // no shortcut
    item(file, QStringLiteral("Select All"), QStringLiteral("A"), 8);  // no command: plain A
    item(file, QStringLiteral("Quit"), QStringLiteral("q"), 0);
    item(file, QStringLiteral("Minimize"), QStringLiteral("m"));       // no modifiers attribute: command
    item(file, QStringLiteral("Help"), QString(QChar(0xF704)), 0);     // a function key
    item(file, QStringLiteral("…"), QStringLiteral("x"), 0);          // names nothing a lookup could mean
    file.add(QStringLiteral("AXMenuItem")).set(QStringLiteral("AXTitle"), AXValue(QString()));
    file.add(QStringLiteral("AXMenuItem"));  // a separator: no title
    FakeElement format = submenu(bar, QStringLiteral("Format"));
    FakeElement font = submenu(item(format, QStringLiteral("Font")), QStringLiteral("Font"));
    item(font, QStringLiteral("Bold"), QStringLiteral("b"), 0);

    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_TRUE(read.complete);

    struct Want {
        QString title;
        std::optional<std::optional<QString>> keys;  // nothing: no item; inner nothing: no shortcut
    };
    const std::vector<Want> wants = {
        {QStringLiteral("save as"), std::optional<QString>(QStringLiteral("⇧ ⌘ S"))},
        {QStringLiteral("Save As..."), std::optional<QString>(QStringLiteral("⇧ ⌘ S"))},
        {QStringLiteral("Print"), std::optional<QString>()},
        {QStringLiteral("Select All"), std::optional<QString>(QStringLiteral("A"))},
        {QStringLiteral("Quit"), std::optional<QString>(QStringLiteral("⌘ Q"))},
        {QStringLiteral("Minimize"), std::optional<QString>(QStringLiteral("⌘ M"))},
        {QStringLiteral("Help"), std::optional<QString>(QStringLiteral("⌘ F1"))},
        {QStringLiteral("Bold"), std::optional<QString>(QStringLiteral("⌘ B"))},
        {QStringLiteral("Font"), std::optional<QString>()},
        {QStringLiteral("File"), std::nullopt},  // a menu-bar item is no menu item
        {QStringLiteral("Close"), std::nullopt},
    };
    for (const Want& want : wants) {
        SCOPED_TRACE(want.title.toStdString());
        const auto got = lookUp(read.shortcuts, want.title);
        ASSERT_EQ(got.has_value(), want.keys.has_value());
        if (!got) continue;
        ASSERT_EQ(got->has_value(), want.keys->has_value());
        if (*got) {
            EXPECT_EQ((*got)->spaced(), **want.keys);
        }
    }
    EXPECT_FALSE(read.shortcuts.contains(QString()));
    EXPECT_EQ(read.shortcuts.size(), 8);
}

TEST_F(MenuWalkTest, TheFirstItemWithAShortcutWinsATitle) {
    FakeElement edit = submenu(bar, QStringLiteral("Edit"));
    item(edit, QStringLiteral("Find…"));                          // no shortcut yet
    item(edit, QStringLiteral("Find..."), QStringLiteral("f"), 0);  // fills it in
    item(edit, QStringLiteral("FIND"), QStringLiteral("g"), 0);     // too late
    item(edit, QStringLiteral("Paste"), QStringLiteral("v"), 0);
    item(edit, QStringLiteral("Paste"));                            // keeps ⌘V

    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_EQ(lookUp(read.shortcuts, QStringLiteral("find")), std::optional(std::optional(shortcut("⌘ F"))));
    EXPECT_EQ(lookUp(read.shortcuts, QStringLiteral("paste")), std::optional(std::optional(shortcut("⌘ V"))));
}

TEST_F(MenuWalkTest, MenusNestedDeeperThanThreeLevelsAreNotRead) {
    FakeElement menu = submenu(bar, QStringLiteral("View"));   // items at depth 2
    item(menu, QStringLiteral("Level one"), QStringLiteral("1"), 0);
    FakeElement sub = submenu(item(menu, QStringLiteral("More")), QStringLiteral("More"));  // items at depth 4
    item(sub, QStringLiteral("Level two"), QStringLiteral("2"), 0);
    FakeElement subsub = submenu(item(sub, QStringLiteral("Even more")), QStringLiteral("Even more"));  // depth 6
    item(subsub, QStringLiteral("Level three"), QStringLiteral("3"), 0);
    FakeElement deepest = submenu(item(subsub, QStringLiteral("Deepest")), QStringLiteral("Deepest"));  // depth 8
    item(deepest, QStringLiteral("Level four"), QStringLiteral("4"), 0);

    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_TRUE(lookUp(read.shortcuts, QStringLiteral("Level one")));
    EXPECT_TRUE(lookUp(read.shortcuts, QStringLiteral("Level two")));
    EXPECT_TRUE(lookUp(read.shortcuts, QStringLiteral("Level three")));
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Level four")));
    EXPECT_TRUE(read.complete);
}

TEST_F(MenuWalkTest, EveryRequestWaitsAtMostThreeTenthsOfASecond) {
    FakeElement edit = submenu(bar, QStringLiteral("Edit"));
    item(edit, QStringLiteral("Copy"), QStringLiteral("c"), 0);
    AX::menuShortcuts(100);
    int timeouts = 0;
    for (const fake::FakeCall& call : os.ax.calls()) {
        if (call.op != QLatin1String("timeout")) continue;
        ++timeouts;
        EXPECT_DOUBLE_EQ(call.seconds, 0.3) << call.element.toStdString();
    }
    // The application, the menu bar and every element below it.
    EXPECT_EQ(timeouts, 5);
}

TEST_F(MenuWalkTest, AnApplicationThatDoesNotAnswerCostsOneRequest) {
    submenu(bar, QStringLiteral("File"));
    app.setResponsive(false);
    const double before = os.time.now();
    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_TRUE(read.shortcuts.isEmpty());
    EXPECT_FALSE(read.complete);
    EXPECT_NEAR(os.time.now() - before, 0.3, 1e-9);
}

TEST_F(MenuWalkTest, AMissingMenuBarIsACompleteEmptyRead) {
    app.unset(QStringLiteral("AXMenuBar"));
    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_TRUE(read.shortcuts.isEmpty());
    EXPECT_TRUE(read.complete);
}

TEST_F(MenuWalkTest, TheWalkEndsAtTheFirstRequestNotCompleted) {
    FakeElement file = submenu(bar, QStringLiteral("File"));
    item(file, QStringLiteral("Open"), QStringLiteral("o"), 0);
    FakeElement edit = submenu(bar, QStringLiteral("Edit"));
    edit.fail(QStringLiteral("AXChildren"), AXError::cannotComplete);
    FakeElement view = submenu(bar, QStringLiteral("View"));
    item(view, QStringLiteral("Zoom"), QStringLiteral("z"), 0);

    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_FALSE(read.complete);
    EXPECT_TRUE(lookUp(read.shortcuts, QStringLiteral("Open")));  // what was read is kept
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Zoom")));
    // Nothing is asked after the failed request (setting a timeout asks the
    // application nothing).
    std::vector<fake::FakeCall> asked = os.ax.calls();
    std::erase_if(asked, [](const fake::FakeCall& call) { return call.op == QLatin1String("timeout"); });
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().element, QStringLiteral("Edit menu"));
    EXPECT_EQ(asked.back().attribute, QStringLiteral("AXChildren"));
    for (const fake::FakeCall& call : asked) EXPECT_NE(call.element, QStringLiteral("View menu"));
}

TEST_F(MenuWalkTest, ASlowApplicationIsCutOffAtTheDeadline) {
    FakeElement menu = submenu(bar, QStringLiteral("Window"));
    for (int i = 0; i < 500; ++i) item(menu, QStringLiteral("Window %1").arg(i), QStringLiteral("%1").arg(i % 10), 0);
    SlowClock slow(0.01);  // every look at the clock costs 10 ms
    Platform platform = os.platform();
    platform.clock = &slow;
    ScopedPlatform useSlow(platform);

    const double start = slow.uptime();
    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_FALSE(read.complete);
    EXPECT_FALSE(read.shortcuts.isEmpty());
    EXPECT_LT(read.shortcuts.size(), 500);
    EXPECT_LT(slow.uptime() - start, 1.6);
}

TEST_F(MenuWalkTest, TheVisitBudgetEndsTheWalkWithoutMakingItIncomplete) {
    FakeElement menu = submenu(bar, QStringLiteral("History"));
    for (int i = 0; i < 3100; ++i) item(menu, QStringLiteral("Page %1").arg(i));
    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_TRUE(read.complete);
    // The bar item and the menu take two looks: 2997 items fit in 2999.
    EXPECT_EQ(read.shortcuts.size(), 2997);
    EXPECT_TRUE(lookUp(read.shortcuts, QStringLiteral("Page 2996")));
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Page 2997")));
}

TEST_F(MenuWalkTest, ItemsSwitchedOffWithoutAShortcutAreNoted) {
    // GTK shows no shortcut on an item that is off (Undo with nothing to
    // undo); one that is on, or that shows its shortcut, is settled.
    const QString enabled = QStringLiteral("AXEnabled");
    FakeElement edit = submenu(bar, QStringLiteral("Edit"));
    FakeElement undo = item(edit, QStringLiteral("Undo"));
    undo.set(enabled, AXValue(false));
    item(edit, QStringLiteral("Cut"), QStringLiteral("x"), 0).set(enabled, AXValue(false));
    item(edit, QStringLiteral("Paste Special")).set(enabled, AXValue(true));
    item(edit, QStringLiteral("Preferences…"));

    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.offWithout, QSet<QString>{QStringLiteral("undo")});
    EXPECT_EQ(read.offItems.keys(), QList<QString>{QStringLiteral("undo")});
    EXPECT_EQ(lookUp(read.shortcuts, QStringLiteral("Undo")), Item(std::optional<Shortcut>()));
    EXPECT_FALSE(AX::menusChanged({}, {read.offItems.value(QStringLiteral("undo"))}));
    undo.set(enabled, AXValue(true));
    EXPECT_TRUE(AX::menusChanged({}, {read.offItems.value(QStringLiteral("undo"))}));
}

TEST_F(MenuWalkTest, MenusOfTheBarWithoutItemsAreNoted) {
    // Thunar fills a menu the first time it opens: until then its title
    // stands in the bar with nothing below it.
    FakeElement go = bar.add(QStringLiteral("AXMenuBarItem"));
    go.title(QStringLiteral("Go"));
    FakeElement help = bar.add(QStringLiteral("AXMenuBarItem"));
    help.title(QStringLiteral("Help"));
    FakeElement file = submenu(bar, QStringLiteral("File"));
    item(file, QStringLiteral("Open"), QStringLiteral("o"), 0);
    FakeElement none = submenu(file, QStringLiteral("Recent"));  // an empty submenu is settled

    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.unfilled, (std::vector<AXElement>{go.element(), help.element()}));
    EXPECT_FALSE(AX::anyMenuFilled(read.unfilled));
    item(go, QStringLiteral("Back"), QString(QChar(0xF702)), 2);
    EXPECT_TRUE(AX::anyMenuFilled(read.unfilled));
    EXPECT_FALSE(AX::anyMenuFilled({}));
}
