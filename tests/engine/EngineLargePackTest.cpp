// A pack too large to scan rule by rule is searched through its index: the
// hint is the one the first matching rule gives, as with a scan.

#include "EngineSearchFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace tipwell::testing {
namespace {

// `count` rules for the editor: "Item i" titles, with a rule for any button
// at `anyButtonAt` and one for the title Save last.
Pack largePack(int count, int anyButtonAt, const QString& saveKeys) {
    QString json = QStringLiteral(R"({"name": "Large", "apps": ["com.example.Editor"], "rules": [)");
    for (int i = 0; i + 1 < count; ++i) {
        if (i == anyButtonAt) {
            json += QStringLiteral(R"({"role": "AXButton", "keys": "⌘ B", "text": "Any button"},)");
        } else {
            json += QStringLiteral(R"({"title": "Item %1", "keys": "⌘ I", "text": "Item %1"},)").arg(i);
        }
    }
    json += QStringLiteral(R"({"title": "Save", "keys": "%1", "text": "Save"}]})").arg(saveKeys);
    return pack(json.toUtf8().constData());
}

ElementInfo editorElement(const QString& role, const QString& title) {
    ElementInfo info;
    info.role = role;
    info.title = title;
    info.bundleId = kEditor;
    info.appName = QStringLiteral("Editor");
    info.pid = 42;
    return info;
}

class LargePackTest : public SearchTest {};

TEST_F(LargePackTest, TheFirstMatchingRuleAnswersAsInAScan) {
    configure({largePack(500, 300, QStringLiteral("⌘ S"))});
    search.waitForIndexes();
    struct Case {
        const char* name;
        ElementInfo info;
        std::optional<QString> keys;
    };
    const Case cases[] = {
        {"a button: the rule for any button comes first", editorElement(QStringLiteral("AXButton"), QStringLiteral("Save")),
         QStringLiteral("⌘ B")},
        {"a menu item of that title: the last rule", editorElement(QStringLiteral("AXMenuItem"), QStringLiteral("save")),
         QStringLiteral("⌘ S")},
        {"a title early in the pack", editorElement(QStringLiteral("AXMenuItem"), QStringLiteral("Item 7")),
         QStringLiteral("⌘ I")},
        {"no rule's title", editorElement(QStringLiteral("AXMenuItem"), QStringLiteral("Item 300")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Hint> hint = search.evaluate(c.info, MouseAction::click, std::nullopt);
        EXPECT_EQ(hint ? std::optional(hint->keys) : std::nullopt, c.keys);
    }
}

TEST_F(LargePackTest, PacksConfiguredAgainAreSearchedAsTheyAreNow) {
    configure({largePack(500, -1, QStringLiteral("⌘ S"))});
    search.waitForIndexes();
    const ElementInfo save = editorElement(QStringLiteral("AXMenuItem"), QStringLiteral("Save"));
    ASSERT_TRUE(search.evaluate(save, MouseAction::click, std::nullopt));
    configure({largePack(500, -1, QStringLiteral("⌃ ⇧ S"))});
    search.waitForIndexes();
    const std::optional<Hint> hint = search.evaluate(save, MouseAction::click, std::nullopt);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->keys, QStringLiteral("⌃ ⇧ S"));
}

TEST_F(LargePackTest, AClickBeforeTheIndexIsReadyScansThePack) {
    configure({largePack(500, 300, QStringLiteral("⌘ S"))});
    // Whether or not the index is done by now, the answer is the same.
    const std::optional<Hint> hint =
        search.evaluate(editorElement(QStringLiteral("AXMenuItem"), QStringLiteral("Save")), MouseAction::click, std::nullopt);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->keys, QStringLiteral("⌘ S"));
    // Configured again while it may still be building: the old build stops.
    configure({largePack(500, 300, QStringLiteral("⌃ S"))});
    search.waitForIndexes();
    const std::optional<Hint> again =
        search.evaluate(editorElement(QStringLiteral("AXMenuItem"), QStringLiteral("Save")), MouseAction::click, std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->keys, QStringLiteral("⌃ S"));
}

TEST_F(LargePackTest, ConfiguringAgainNeverWaitsForTheBuildBefore) {
    // Every build is held before it starts, as a slow machine would hold it.
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    search.beforeIndexing = [gate] { gate.wait(); };
    const ElementInfo save = editorElement(QStringLiteral("AXMenuItem"), QStringLiteral("Save"));
    configure({largePack(500, -1, QStringLiteral("⌘ S"))});
    // The reload after it must not wait for that build (a click waits
    // behind the reload on the engine's queue).
    auto again = std::async(std::launch::async, [&] { configure({largePack(500, -1, QStringLiteral("⌃ ⇧ S"))}); });
    const bool returned = again.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the second configure waited for the first build";
    if (returned) {
        // Meanwhile the new pack is scanned.
        const std::optional<Hint> scanned = search.evaluate(save, MouseAction::click, std::nullopt);
        ASSERT_TRUE(scanned);
        EXPECT_EQ(scanned->keys, QStringLiteral("⌃ ⇧ S"));
    }
    release.set_value();
    again.wait();
    search.waitForIndexes();
    const std::optional<Hint> indexed = search.evaluate(save, MouseAction::click, std::nullopt);
    ASSERT_TRUE(indexed);
    EXPECT_EQ(indexed->keys, QStringLiteral("⌃ ⇧ S"));
}

// A reload builds the large packs' indexes before the swap: the search takes
// them as they are, starts no build, and a click never scans the pack.
TEST_F(LargePackTest, IndexesBuiltAheadAreUsedAtOnce) {
    std::atomic<int> builds{0};
    search.beforeIndexing = [&builds] { ++builds; };
    const QList<Pack> packs = {largePack(500, 300, QStringLiteral("⌘ S")), largePack(500, -1, QStringLiteral("⌃ S"))};
    const std::atomic<bool> go{false};
    const RuleIndex::Built ahead = RuleIndex::forPacks(packs, go);
    ASSERT_EQ(ahead.size(), 2);
    EXPECT_TRUE(ahead.contains(packs[0].rules.constData()));
    search.configure(settings, packs, ahead);
    search.waitForIndexes();
    EXPECT_EQ(builds.load(), 0);
    const std::optional<Hint> hint =
        search.evaluate(editorElement(QStringLiteral("AXButton"), QStringLiteral("Save")), MouseAction::click, std::nullopt);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->keys, QStringLiteral("⌘ B"));

    // A build told to stop gives no index at all, not some of them.
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(RuleIndex::forPacks(packs, stop).isEmpty());
    // A pack built ahead of another list of rules is indexed on its own.
    search.configure(settings, {largePack(500, -1, QStringLiteral("⌘ S"))}, ahead);
    search.waitForIndexes();
    EXPECT_EQ(builds.load(), 1);
}

}  // namespace
}  // namespace tipwell::testing
