// The menu-bar walk over an in-memory application, and the menu cache.

#include "engine/MenuReader.h"

#include "EngineFixture.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tipwell;
using namespace tipwell::testing;
using fake::FakeApp;
using fake::FakeElement;
using fake::FakePlatform;

namespace {

class MenuWalkTest : public ::testing::Test {
protected:
    MenuWalkTest() : use_(os.platform()) {
        app = os.app(100, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"));
        bar = menuBar(app);
    }

    FakePlatform os;
    ScopedPlatform use_;
    FakeApp app;
    FakeElement bar;
};

// A clock that moves on by `step` every time it is read: an application
// that answers every request, slowly.
class SlowClock final : public Clock {
public:
    explicit SlowClock(double step) : step_(step) {}
    QDateTime now() override { return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t_)); }
    double uptime() override { return t_ += step_; }

private:
    double step_;
    double t_ = 100;
};

// An item that is there, with or without a shortcut.
using Item = std::optional<std::optional<Shortcut>>;

std::optional<std::optional<Shortcut>> lookUp(const MenuShortcuts& menu, const QString& title) {
    auto it = menu.constFind(menuTitleKey(title));
    if (it == menu.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace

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

// ---- the cache ----

class MenuCacheTest : public ::testing::Test {
protected:
    MenuCacheTest()
        : cache(clock, [this](qint32 pid) {
              ++reads;
              lastPid = pid;
              return next;
          }) {
        next.shortcuts.insert(QStringLiteral("save"), shortcut("⌘ S"));
        next.shortcuts.insert(QStringLiteral("print"), std::nullopt);
    }

    fake::VirtualTime time;
    fake::FakeClock clock{time};
    MenuRead next;
    int reads = 0;
    int checks = 0;
    bool filled = false;
    qint32 lastPid = 0;
    MenuCache cache;
};

TEST_F(MenuCacheTest, ACompleteReadIsReusedForTwoMinutes) {
    cache.menu(7);
    time.advance(119);
    cache.menu(7);
    EXPECT_EQ(reads, 1);
    time.advance(1);
    cache.menu(7);
    EXPECT_EQ(reads, 2);
    cache.menu(8);  // another process has its own entry
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(lastPid, 8);
}

TEST_F(MenuCacheTest, AnIncompleteReadIsRepeatedAfterFiveSeconds) {
    next.complete = false;
    cache.menu(7);
    time.advance(4);
    cache.menu(7);
    EXPECT_EQ(reads, 1);
    time.advance(1);
    next.complete = true;
    cache.menu(7);
    EXPECT_EQ(reads, 2);
    time.advance(60);
    cache.menu(7);
    EXPECT_EQ(reads, 2);  // now complete: kept
}

TEST_F(MenuCacheTest, EntriesTooOldToBeUsedAreDropped) {
    // Processes come and go (and their ids are used again); the cache holds
    // only what could still be used.
    for (qint32 pid = 1; pid <= 500; ++pid) cache.menu(pid);
    EXPECT_EQ(cache.size(), 500);
    time.advance(MenuCache::completeSeconds);
    cache.menu(1000);
    EXPECT_EQ(cache.size(), 1);

    next.complete = false;
    cache.menu(2000);
    time.advance(MenuCache::incompleteSeconds);
    next.complete = true;
    cache.menu(3000);
    EXPECT_EQ(cache.size(), 2);  // 1000 is still young enough; 2000 is not
    cache.menu(1000);
    EXPECT_EQ(reads, 503);
}

TEST_F(MenuCacheTest, ClearingForgetsEveryEntry) {
    cache.menu(7);
    cache.clear();
    cache.menu(7);
    EXPECT_EQ(reads, 2);
}

TEST_F(MenuCacheTest, AnItemLookupTellsAbsentFromWithoutShortcut) {
    struct Case {
        QString title;
        std::optional<std::optional<Shortcut>> want;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Save…"), Item(shortcut("⌘ S"))},
        {QStringLiteral("PRINT"), Item(std::optional<Shortcut>())},
        {QStringLiteral("Export"), std::nullopt},
        {QStringLiteral("…"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(cache.menuItem(c.title, 7), c.want);
    }
}

TEST_F(MenuCacheTest, AnItemReadWhileOffIsAskedAgainOnceItMayBeOn) {
    // Undo was off when the menus were read; the user typed since.
    next.shortcuts.insert(QStringLiteral("undo"), std::nullopt);
    next.offWithout.insert(QStringLiteral("undo"));
    EXPECT_EQ(cache.menuItem(QStringLiteral("Undo"), 7), Item(std::optional<Shortcut>()));
    next.shortcuts.insert(QStringLiteral("undo"), shortcut("⌘ Z"));
    next.offWithout.clear();
    time.advance(MenuCache::incompleteSeconds - 1);
    EXPECT_EQ(cache.menuItem(QStringLiteral("Undo"), 7), Item(std::optional<Shortcut>()));
    EXPECT_EQ(reads, 1);
    time.advance(1);
    EXPECT_EQ(cache.menuItem(QStringLiteral("Save"), 7), Item(shortcut("⌘ S")));
    EXPECT_EQ(cache.menuItem(QStringLiteral("Print"), 7), Item(std::optional<Shortcut>()));
    EXPECT_EQ(reads, 1);  // settled items never read the menus again
    EXPECT_EQ(cache.menuItem(QStringLiteral("Undo"), 7), Item(shortcut("⌘ Z")));
    EXPECT_EQ(reads, 2);
    time.advance(MenuCache::incompleteSeconds);
    cache.menuItem(QStringLiteral("Undo"), 7);
    EXPECT_EQ(reads, 2);  // now settled
}

TEST_F(MenuCacheTest, ATitleMissingWhileMenusWereEmptyIsLookedForOnceOneFills) {
    // The Go menu was empty when read: a toolbar's Back finds nothing until
    // the menu has been opened, and then its key without waiting for the
    // entry to age.
    MenuCache lazy(clock,
                   [this](qint32) {
                       ++reads;
                       return next;
                   },
                   [this](const std::vector<AXElement>& menus, const std::vector<AXElement>& items) {
                       ++checks;
                       EXPECT_EQ(menus.size(), 1u);
                       EXPECT_TRUE(items.empty());
                       return filled;
                   });
    next.unfilled.push_back(AXElement());
    struct Step {
        double after;  // seconds since the step before
        QString title;
        Item want;
        int reads, checks;
    };
    const std::vector<Step> steps = {
        {0, QStringLiteral("Back"), std::nullopt, 1, 0},          // just read: not asked again yet
        {1, QStringLiteral("Back"), std::nullopt, 1, 1},          // asked: still empty
        {0.5, QStringLiteral("Back"), std::nullopt, 1, 1},        // at most once a second
        {0, QStringLiteral("Save"), Item(shortcut("⌘ S")), 1, 1},  // found titles ask nothing
        {0.5, QStringLiteral("Back"), Item(shortcut("⌥ ←")), 2, 2},  // opened meanwhile: read again
        {5, QStringLiteral("Back"), Item(shortcut("⌥ ←")), 2, 2},
        {0, QStringLiteral("Forward"), std::nullopt, 2, 2},  // the new read has no empty menu left
        {5, QStringLiteral("Forward"), std::nullopt, 2, 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        time.advance(step.after);
        if (i == 4) {
            filled = true;
            next.shortcuts.insert(QStringLiteral("back"), shortcut("⌥ ←"));
            next.unfilled.clear();
        }
        EXPECT_EQ(lazy.menuItem(step.title, 7), step.want);
        EXPECT_EQ(reads, step.reads);
        EXPECT_EQ(checks, step.checks);
    }
}

TEST_F(MenuCacheTest, AnItemReadWhileOffIsReadAgainAsSoonAsItIsOn) {
    // Thunar's Go ▸ Back was off when its menu last opened; once the menu
    // opened with Back on, the item is on and the menus are read again.
    bool on = false;
    int asked = 0;
    MenuCache watched(clock,
                      [this](qint32) {
                          ++reads;
                          return next;
                      },
                      [&](const std::vector<AXElement>& menus, const std::vector<AXElement>& items) {
                          ++asked;
                          EXPECT_TRUE(menus.empty());
                          EXPECT_EQ(items.size(), 1u);
                          return on;
                      });
    next.shortcuts.insert(QStringLiteral("back"), std::nullopt);
    next.offWithout.insert(QStringLiteral("back"));
    next.offItems.insert(QStringLiteral("back"), AXElement());
    EXPECT_EQ(watched.menuItem(QStringLiteral("Back"), 7), Item(std::optional<Shortcut>()));
    time.advance(1);
    EXPECT_EQ(watched.menuItem(QStringLiteral("Back"), 7), Item(std::optional<Shortcut>()));
    EXPECT_EQ(watched.menuItem(QStringLiteral("Back"), 7), Item(std::optional<Shortcut>()));
    EXPECT_EQ(asked, 1);  // at most once a second
    EXPECT_EQ(watched.menuItem(QStringLiteral("Print"), 7), Item(std::optional<Shortcut>()));
    EXPECT_EQ(asked, 1);  // an item read on without a shortcut has none
    on = true;
    next.shortcuts.insert(QStringLiteral("back"), shortcut("⌥ ←"));
    next.offWithout.clear();
    next.offItems.clear();
    time.advance(1);
    EXPECT_EQ(watched.menuItem(QStringLiteral("Back"), 7), Item(shortcut("⌥ ←")));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(asked, 2);
}

TEST_F(MenuCacheTest, AnItemReadOffGetsItsShortcutOnceAPressFindsItOnWithoutAReadOfTheMenus) {
    // pluma's Print is off while its Print dialog is open: a read then finds
    // no shortcut. The next press on the toolbar's Print comes before the
    // dialog opens again, when the item is on and shows ⌃P.
    std::optional<Shortcut> shown;  // the item's shortcut while on; nothing while off
    int asked = 0;
    MenuCache watched(
        clock,
        [this](qint32) {
            ++reads;
            return next;
        },
        {},
        [&](const std::vector<AXElement>& items) {
            ++asked;
            EXPECT_EQ(items.size(), 1u);
            std::vector<std::optional<std::optional<Shortcut>>> found(items.size());
            if (shown) found[0] = shown;
            return found;
        });
    next.shortcuts.insert(QStringLiteral("print"), std::nullopt);
    next.offWithout.insert(QStringLiteral("print"));
    next.offItems.insert(QStringLiteral("print"), AXElement());
    // Another item off: a press on Print asks only about Print.
    next.shortcuts.insert(QStringLiteral("paste"), std::nullopt);
    next.offWithout.insert(QStringLiteral("paste"));
    next.offItems.insert(QStringLiteral("paste"), AXElement());
    watched.refreshOffItems(7, QStringLiteral("Print"));  // nothing read yet: nothing asked
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(watched.menuItem(QStringLiteral("Print…"), 7), Item(std::optional<Shortcut>()));
    watched.refreshOffItems(7, QStringLiteral("Print"));  // still off
    EXPECT_EQ(watched.menuItem(QStringLiteral("Print…"), 7), Item(std::optional<Shortcut>()));
    watched.refreshOffItems(7, QStringLiteral("Save"));  // an item not off: nothing asked
    watched.refreshOffItems(7, QString());
    EXPECT_EQ(asked, 1);
    shown = shortcut("⌃ P");
    watched.refreshOffItems(7, QStringLiteral("Print…"));
    EXPECT_EQ(watched.menuItem(QStringLiteral("Print…"), 7), Item(shortcut("⌃ P")));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(reads, 1);
    // Known now: nothing left to ask, whatever the item is later.
    shown.reset();
    watched.refreshOffItems(7, QStringLiteral("Print"));
    watched.refreshOffItems(8, QStringLiteral("Print"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(watched.menuItem(QStringLiteral("Print"), 7), Item(shortcut("⌃ P")));
}

TEST_F(MenuCacheTest, AReadWhileAnItemIsOffKeepsTheShortcutAnEarlierReadFound) {
    next.shortcuts.insert(QStringLiteral("print"), shortcut("⌃ P"));
    next.shortcuts.insert(QStringLiteral("undo"), std::nullopt);
    next.offWithout.insert(QStringLiteral("undo"));
    next.offItems.insert(QStringLiteral("undo"), AXElement());
    EXPECT_EQ(cache.menuItem(QStringLiteral("Print"), 7), Item(shortcut("⌃ P")));
    // Read again while the Print dialog is open: Print is off and shows none.
    next.shortcuts.insert(QStringLiteral("print"), std::nullopt);
    next.offWithout.insert(QStringLiteral("print"));
    next.offItems.insert(QStringLiteral("print"), AXElement());
    time.advance(MenuCache::completeSeconds);
    EXPECT_EQ(cache.menuItem(QStringLiteral("Print"), 7), Item(shortcut("⌃ P")));
    EXPECT_EQ(reads, 2);
    // An item never seen on has no shortcut to keep; another process's
    // reads know nothing of this one's.
    EXPECT_EQ(cache.menuItem(QStringLiteral("Undo"), 7), Item(std::optional<Shortcut>()));
    EXPECT_EQ(cache.menuItem(QStringLiteral("Print"), 8), Item(std::optional<Shortcut>()));
}

TEST_F(MenuCacheTest, ATitleThatNamesNothingReadsNoMenus) {
    EXPECT_EQ(cache.menuItem(QStringLiteral(" … "), 7), std::nullopt);
    EXPECT_EQ(cache.menuItem(QStringLiteral("Save"), 0), std::nullopt);  // no process
    EXPECT_EQ(reads, 0);
}

TEST_F(MenuWalkTest, AnItemWhoseShortcutIsNotAnsweredEndsTheWalk) {
    FakeElement file = submenu(bar, QStringLiteral("File"));
    item(file, QStringLiteral("Open"), QStringLiteral("o"), 0);
    FakeElement stuck = item(file, QStringLiteral("Save"), QStringLiteral("s"), 0);
    stuck.fail(QStringLiteral("AXMenuItemCmdChar"), AXError::cannotComplete);
    item(file, QStringLiteral("Close"), QStringLiteral("w"), 0);

    const MenuRead read = AX::menuShortcuts(100);
    EXPECT_FALSE(read.complete);
    EXPECT_TRUE(lookUp(read.shortcuts, QStringLiteral("Open")));
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Save")));  // no guess from a half-read item
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Close")));
    for (const fake::FakeCall& call : os.ax.calls()) {
        if (call.element == QStringLiteral("Save")) {
            EXPECT_NE(call.attribute, QStringLiteral("AXMenuItemCmdModifiers"));
        }
    }
}

// ---- a walk in parts ----

namespace {

// Passes every request on to the fake and notes how many elements each
// round asked about at once.
class RoundCounter final : public Accessibility {
public:
    explicit RoundCounter(Accessibility& inner) : inner_(inner) {}
    AXError copyAttributeValue(const AXElement& e, const QString& a, AXValue& out) override {
        return inner_.copyAttributeValue(e, a, out);
    }
    std::vector<std::vector<std::pair<AXError, AXValue>>> copyAttributeValuesOfElements(
        const std::vector<AXElement>& elements, const std::vector<QString>& attributes) override {
        rounds.push_back(elements.size());
        return inner_.copyAttributeValuesOfElements(elements, attributes);
    }
    AXError setAttributeValue(const AXElement& e, const QString& a, const AXValue& v) override {
        return inner_.setAttributeValue(e, a, v);
    }
    AXError copyElementAtPosition(const AXElement& root, float x, float y, AXElement& out) override {
        return inner_.copyElementAtPosition(root, x, y, out);
    }
    AXElement application(qint32 pid) override { return inner_.application(pid); }
    AXElement systemWide() override { return inner_.systemWide(); }
    AXError setMessagingTimeout(const AXElement& e, double seconds) override {
        return inner_.setMessagingTimeout(e, seconds);
    }
    AXError pid(const AXElement& e, qint32& out) override { return inner_.pid(e, out); }
    bool isProcessTrusted(bool prompt) override { return inner_.isProcessTrusted(prompt); }

    std::vector<std::size_t> rounds;

private:
    Accessibility& inner_;
};

// How often each element was asked its role.
QHash<QString, int> roleQuestions(const std::vector<fake::FakeCall>& calls) {
    QHash<QString, int> asked;
    for (const fake::FakeCall& call : calls) {
        if (call.attribute == QLatin1String("AXRole")) ++asked[call.element];
    }
    return asked;
}

}  // namespace

TEST_F(MenuWalkTest, ALongMenuIsAskedAboutAFewItemsAtATime) {
    // LibreOffice sent a few thousand requests at once answered nothing else,
    // clicks included, for many seconds.
    for (const QString& title : {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Format")}) {
        FakeElement menu = submenu(bar, title);
        for (int i = 0; i < 30; ++i) item(menu, title + QString::number(i), QStringLiteral("k"), 0);
    }
    RoundCounter counter(os.ax);
    Platform platform = os.platform();
    platform.accessibility = &counter;
    ScopedPlatform useCounter(platform);

    AX::MenuWalkLimits limits;
    limits.batch = 8;
    const MenuRead read = AX::menuShortcuts(100, limits);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.shortcuts.size(), 90);
    ASSERT_FALSE(counter.rounds.empty());
    EXPECT_LE(*std::max_element(counter.rounds.begin(), counter.rounds.end()), 8u);
}

TEST_F(MenuWalkTest, AWalkCutOffAtItsDeadlineGoesOnWhereItStopped) {
    for (const QString& title : {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("Format")}) {
        FakeElement menu = submenu(bar, title);
        for (int i = 0; i < 40; ++i) item(menu, title + QString::number(i), QStringLiteral("k"), 0);
    }
    FakeElement text = submenu(item(submenu(bar, QStringLiteral("Table")), QStringLiteral("Text")),
                               QStringLiteral("Text"));
    item(text, QStringLiteral("Bold"), QStringLiteral("b"), 0);
    SlowClock slow(0.01);  // every look at the clock costs 10 ms
    Platform platform = os.platform();
    platform.clock = &slow;
    ScopedPlatform useSlow(platform);

    AX::MenuWalkLimits limits;
    limits.deadline = 0.3;
    MenuRead read = AX::menuShortcuts(100, limits);
    ASSERT_TRUE(read.rest);
    EXPECT_FALSE(read.complete);
    EXPECT_FALSE(read.stalled);  // cut off, not left unanswered
    const qsizetype first = read.shortcuts.size();
    EXPECT_GT(first, 0);
    int parts = 1;
    while (read.rest && parts < 100) {
        AX::goOnReading(read, limits);
        ++parts;
    }
    EXPECT_GT(parts, 2);
    EXPECT_TRUE(read.complete);
    EXPECT_FALSE(read.rest);
    EXPECT_EQ(read.shortcuts.size(), 122);  // 120 items, Text and Bold
    EXPECT_EQ(lookUp(read.shortcuts, QStringLiteral("Bold")), Item(shortcut("⌘ B")));
    // Every element was asked about once: going on never starts over.
    const QHash<QString, int> asked = roleQuestions(os.ax.calls());
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // Nothing more to read: going on asks nothing.
    os.ax.clearCalls();
    AX::goOnReading(read, limits);
    EXPECT_TRUE(os.ax.calls().empty());
}

TEST_F(MenuWalkTest, AWalkLeftUnansweredGoesOnOnceTheApplicationAnswersAgain) {
    FakeElement file = submenu(bar, QStringLiteral("File"));
    for (int i = 0; i < 20; ++i) item(file, QStringLiteral("Open %1").arg(i), QStringLiteral("o"), 0);
    FakeElement format = submenu(bar, QStringLiteral("Format"));
    item(format, QStringLiteral("Bold"), QStringLiteral("b"), 0);
    SlowClock slow(0.01);
    Platform platform = os.platform();
    platform.clock = &slow;
    ScopedPlatform useSlow(platform);
    AX::MenuWalkLimits limits;
    limits.deadline = 0.1;
    MenuRead read = AX::menuShortcuts(100, limits);
    ASSERT_TRUE(read.rest);
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Bold")));

    app.setResponsive(false);
    AX::goOnReading(read, limits);
    EXPECT_TRUE(read.stalled);
    EXPECT_FALSE(read.complete);
    ASSERT_TRUE(read.rest);  // kept for later
    EXPECT_FALSE(lookUp(read.shortcuts, QStringLiteral("Bold")));

    app.setResponsive(true);
    limits.deadline = 10;
    AX::goOnReading(read, limits);
    EXPECT_FALSE(read.stalled);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.shortcuts.size(), 21);
    EXPECT_EQ(lookUp(read.shortcuts, QStringLiteral("Bold")), Item(shortcut("⌘ B")));
}

// ---- the cache and a walk in parts ----

namespace {

// A walk of three parts: each part finds one more title.
struct PartedWalk {
    int reads = 0;
    int parts = 0;
    // Each part is left unanswered while this is set.
    bool silent = false;
    MenuRead first() {
        ++reads;
        MenuRead read;
        read.shortcuts.insert(QStringLiteral("save"), shortcut("⌘ S"));
        read.complete = false;
        // The cache only keeps the handle: any one stands for the rest.
        static int rest = 0;
        read.rest = std::shared_ptr<AX::MenuWalkState>(reinterpret_cast<AX::MenuWalkState*>(&rest),
                                                       [](AX::MenuWalkState*) {});
        return read;
    }
    void goOn(MenuRead& read) {
        ++parts;
        read.stalled = silent;
        if (silent) return;
        static const QStringList titles = {QStringLiteral("bold"), QStringLiteral("italic")};
        const qsizetype found = read.shortcuts.size() - 1;
        read.shortcuts.insert(titles.value(found), shortcut(found == 0 ? "⌘ B" : "⌘ I"));
        if (found + 1 >= titles.size()) read.rest.reset();
        read.complete = !read.rest;
    }
};

}  // namespace

TEST_F(MenuCacheTest, AWalkWithSomethingLeftGoesOnInsteadOfStartingOver) {
    PartedWalk walk;
    MenuCache parted(
        clock, [&](qint32) { return walk.first(); }, {}, {}, [&](MenuRead& read) { walk.goOn(read); });
    EXPECT_EQ(parted.menuItem(QStringLiteral("Save"), 7), Item(shortcut("⌘ S")));
    EXPECT_EQ(walk.parts, 0);  // a title found asks nothing more
    EXPECT_EQ(parted.goOnAfter(7), std::optional<double>(0));
    // A title not found yet: the walk goes on a part and finds it.
    EXPECT_EQ(parted.menuItem(QStringLiteral("Bold"), 7), Item(shortcut("⌘ B")));
    EXPECT_EQ(walk.parts, 1);
    // Past the five seconds an incomplete read is kept: it goes on.
    time.advance(MenuCache::incompleteSeconds + 1);
    EXPECT_FALSE(parted.goOn(7));  // the last part: nothing left
    EXPECT_EQ(walk.reads, 1);
    EXPECT_EQ(parted.menuItem(QStringLiteral("Italic"), 7), Item(shortcut("⌘ I")));
    EXPECT_EQ(parted.goOnAfter(7), std::nullopt);
    EXPECT_FALSE(parted.goOn(7));
    EXPECT_EQ(parted.menuItem(QStringLiteral("Underline"), 7), std::nullopt);
    EXPECT_EQ(walk.parts, 2);
    EXPECT_EQ(walk.reads, 1);
    EXPECT_EQ(parted.goOnAfter(8), std::nullopt);  // nothing read there
}

TEST_F(MenuCacheTest, AnApplicationThatLeftAPartUnansweredIsLetBeLongerEachTime) {
    PartedWalk walk;
    MenuCache parted(
        clock, [&](qint32) { return walk.first(); }, {}, {}, [&](MenuRead& read) { walk.goOn(read); });
    parted.menu(7);
    walk.silent = true;
    struct Step {
        double after;  // seconds since the step before
        bool asked;    // whether the walk went on
        std::optional<double> due;  // then: seconds until it may go on
    };
    const std::vector<Step> steps = {
        {0, true, 1.0},     // unanswered: let be a second
        {0.5, false, 0.5},  // not yet
        {0.5, true, 2.0},   // unanswered again: twice as long
        {2, true, 4.0},
        {4, true, 8.0},
        {8, true, 16.0},
        {16, true, 16.0},   // no longer than that
    };
    int parts = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        time.advance(steps[i].after);
        EXPECT_TRUE(parted.goOn(7));
        parts += steps[i].asked ? 1 : 0;
        EXPECT_EQ(walk.parts, parts);
        EXPECT_EQ(parted.goOnAfter(7), steps[i].due);
    }
    // A lookup meanwhile does not ask either, and finds what was read.
    EXPECT_EQ(parted.menuItem(QStringLiteral("Bold"), 7), std::nullopt);
    EXPECT_EQ(parted.menuItem(QStringLiteral("Save"), 7), Item(shortcut("⌘ S")));
    EXPECT_EQ(walk.parts, parts);
    // Back: the walk goes on at once after the next part that is answered.
    walk.silent = false;
    time.advance(16);
    EXPECT_TRUE(parted.goOn(7));
    EXPECT_EQ(parted.goOnAfter(7), std::optional<double>(0));
    EXPECT_EQ(parted.menuItem(QStringLiteral("Italic"), 7), Item(shortcut("⌘ I")));
    EXPECT_EQ(walk.reads, 1);
}
