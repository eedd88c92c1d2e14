// The menu cache: how long a read is used, and what it tells of an item.

#include "MenuReaderFixture.h"

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::testing;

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
    // While it stays off the menus are not walked again, however old the
    // read: the walk would find it off, without its shortcut, once more.
    time.advance(MenuCache::incompleteSeconds * 3);
    EXPECT_EQ(watched.menuItem(QStringLiteral("Back"), 7), Item(std::optional<Shortcut>()));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(asked, 2);
    on = true;
    next.shortcuts.insert(QStringLiteral("back"), shortcut("⌥ ←"));
    next.offWithout.clear();
    next.offItems.clear();
    time.advance(1);
    EXPECT_EQ(watched.menuItem(QStringLiteral("Back"), 7), Item(shortcut("⌥ ←")));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(asked, 3);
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
