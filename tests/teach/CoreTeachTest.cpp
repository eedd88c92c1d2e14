// The teach flow through the whole coordinator, from the teach key to the
// hint of the next click: the taught pack is read again and counts as any
// other, and the result is said by the pointer.

#include "teach/CoreTeachFixture.h"

namespace tipwell::testing {
namespace {

// Teach key, click, keys, Save: a pack of the user's own, and the next
// click on the button shows its hint.
TEST_F(CoreTeach, FromTheTeachKeyToTheHintOfTheNextClick) {
    startTeachingApp();
    ASSERT_TRUE(modeKeyRegistered());

    teachHotKey();
    EXPECT_EQ(core->teachStep(), TeachStep::click());
    EXPECT_TRUE(core->state().teaching());
    EXPECT_TRUE(core->tap().teachKeys.load());
    EXPECT_FALSE(modeKeyRegistered());
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("?"), clickPrompt));
    EXPECT_EQ(lastBubble().seconds, 60.0);
    EXPECT_EQ(lastBubble().hint.key, QStringLiteral("teach"));
    EXPECT_FALSE(lastBubble().hint.shortcut.has_value());

    // The click names the button; it is not hinted or counted.
    clickAt(archiveAt);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌃ ?"), keysPrompt));
    ASSERT_TRUE(core->teachStep().target);
    EXPECT_EQ(core->teachStep().target->label, QStringLiteral("Archive"));
    EXPECT_EQ(core->teachStep().target->appName, QStringLiteral("Mail"));
    EXPECT_EQ(core->stats().shownToday, 0);

    // ⌘B: teaching ends silently and the question comes on a later turn.
    const size_t bubblesBefore = bubble->shown.size();
    os.tap.deliver(FakePlatform::key(keyB, EventFlags::command));
    os.time.runUntilIdle();
    ASSERT_EQ(prompt->asked, QStringList{QStringLiteral("Click “Archive” in Mail → Super+B")});
    EXPECT_TRUE(core->confirming());
    EXPECT_FALSE(core->state().teaching());
    EXPECT_TRUE(modeKeyRegistered());
    EXPECT_EQ(bubble->shown.size(), bubblesBefore);
    EXPECT_GE(bubble->hides, 1);

    // The teach key does nothing while the question is open.
    teachHotKey();
    core->teachHotKeyPressed();
    EXPECT_FALSE(core->state().teaching());
    EXPECT_EQ(bubble->shown.size(), bubblesBefore);

    prompt->answer(true);
    os.time.runUntilIdle();
    EXPECT_FALSE(core->confirming());
    EXPECT_EQ(core->state().packNotice(), QStringLiteral("Saved Super+B for “Archive” in Mail"));
    // The panel is closed: the result is also said by the pointer, once.
    ASSERT_EQ(bubble->shown.size(), bubblesBefore + 1);
    EXPECT_EQ(lastBubble().hint.text, QStringLiteral("Saved Super+B for “Archive” in Mail"));
    EXPECT_EQ(lastBubble().hint.appName, QStringLiteral("Tipwell"));
    EXPECT_TRUE(lastBubble().hint.keys.isEmpty());
    const std::optional<Pack> saved = pack(mailPack);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->apps, QStringList{mailId});
    ASSERT_EQ(saved->rules.size(), 1);
    EXPECT_EQ(saved->rules[0].role, QStringLiteral("AXButton"));
    EXPECT_EQ(saved->rules[0].label, QStringLiteral("Archive"));
    EXPECT_EQ(saved->rules[0].keys, QStringLiteral("⌘ B"));
    EXPECT_EQ(saved->rules[0].text, QStringLiteral("Archive"));
    EXPECT_FALSE(saved->enableWebAccessibility.value_or(false));

    clickAt(archiveAt);
    EXPECT_EQ(lastTexts(), std::make_pair(QStringLiteral("⌘ B"), QStringLiteral("Archive")));
    EXPECT_NE(lastBubble().hint.key, QStringLiteral("teach"));
    EXPECT_EQ(core->stats().shownToday, 1);
}

}  // namespace
}  // namespace tipwell::testing
