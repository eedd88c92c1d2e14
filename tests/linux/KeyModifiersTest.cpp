// Which modifiers a key press carries comes from the keyboard map: a key that
// shifts to another level (AltGr on German, French, Polish and most other
// layouts) is never ⌥, so what is typed with it is never taken for a
// shortcut, nor for a watched letter.

#include "engine/EventTap.h"
#include "model/KeyLayout.h"
#include "platform/EventTapSource.h"
#include "platform/linux/KeyState.h"

#include <gtest/gtest.h>

#include <vector>

namespace tipwell {
namespace {

// evdev codes
constexpr int leftCtrl = 29, leftShift = 42, leftAlt = 56, capsLock = 58, rightAlt = 100, leftSuper = 125;
constexpr int keyQ = 16, keyE = 18;

class NamedLayout final : public KeyboardLayoutProvider {
public:
    explicit NamedLayout(const char* layout, const char* options) {
        names.layout = QString::fromLatin1(layout);
        names.options = QString::fromLatin1(options);
    }
    std::optional<KeyboardLayoutSource> currentLayout() override { return KeyboardLayoutSource{names, {}, 0}; }
    void setOnChange(std::function<void()>) override {}
    KeyboardLayoutNames names;
};

class NoSource final : public EventTapSource {
public:
    bool create(std::uint64_t, Callback) override { return false; }
    void run() override {}
    void setEnabled(bool) override {}
    void stop() override {}
};

// The keyboard of a layout (nothing: before any layout is known), as the
// tap's key state and the engine's event tap see it.
class Keyboard {
public:
    Keyboard(const char* layout, const char* options) {
        if (layout) {
            provider_.emplace(layout, options);
            layout_.setProvider(&*provider_);
            layout_.refresh();
            keys_.setModifierKeys(layout_.modifierKeys());
        }
        tap_.setLetters({QStringLiteral("Q"), QStringLiteral("E")});
    }

    std::optional<KeyState::KeyEvent> press(int evdev) { return keys_.handle(evdev, true); }

    // What the engine hears when `key` is pressed while `held` are.
    QString heard(const std::vector<int>& held, int key) {
        for (int h : held) press(h);
        const auto raw = press(key);
        if (!raw) return QStringLiteral("no event");
        InputEvent event;
        event.type = raw->type;
        event.flags = raw->flags;
        event.keyCode = raw->keyCode;
        event.autorepeat = raw->autorepeat;
        if (const auto s = tap_.shortcut(event)) return QStringLiteral("shortcut ") + s->compact();
        if (const auto l = tap_.letter(event)) return QStringLiteral("letter ") + l->compact();
        return QStringLiteral("nothing");
    }

private:
    std::optional<NamedLayout> provider_;
    KeyLayout layout_;
    KeyState keys_;
    NoSource source_;
    EventTap tap_{source_, layout_};
};

TEST(KeyModifiers, WhatIsTypedAtAnotherLevelIsNoShortcut) {
    const struct {
        const char* layout;  // nothing: no layout known yet
        const char* options;
        std::vector<int> held;
        int key;
        const char* want;
    } cases[] = {
        {"de", "", {rightAlt}, keyQ, "nothing"},  // "@"
        {"de", "", {rightAlt}, keyE, "nothing"},  // "€"
        {"de", "", {leftCtrl, rightAlt}, keyQ, "nothing"},
        {"fr", "", {rightAlt}, keyE, "nothing"},  // "€"
        {"pl", "", {rightAlt}, keyE, "nothing"},  // "ę"
        {"de", "", {leftAlt}, keyQ, "shortcut ⌥Q"},
        {"de", "", {leftCtrl}, keyQ, "shortcut ⌃Q"},
        {"de", "", {leftSuper, leftShift}, keyE, "shortcut ⇧⌘E"},
        {"de", "", {}, keyQ, "letter Q"},
        // On a US layout the right Alt key is Alt.
        {"us", "", {rightAlt}, keyQ, "shortcut ⌥Q"},
        // Options of the map count: Caps Lock made a Control key.
        {"us", "ctrl:nocaps", {capsLock}, keyQ, "shortcut ⌃Q"},
        {"us", "", {capsLock}, keyQ, "letter Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.options << " key " << c.key);
        Keyboard keyboard(c.layout, c.options);
        EXPECT_EQ(keyboard.heard(c.held, c.key).toStdString(), c.want);
    }
}

TEST(KeyModifiers, ALevelShiftKeyIsAModifierKeyWithoutFlags) {
    const struct {
        const char* layout;  // nothing: no layout known yet
        int key;
        std::uint64_t flags;
        std::int64_t nextKeyCode;  // of Q pressed while the key is held
    } cases[] = {
        {"de", rightAlt, 0, -1},
        {"de", leftAlt, EventFlags::option, 12},
        {"us", rightAlt, EventFlags::option, 12},
        {"de", leftShift, EventFlags::shift, 12},
        // Before a layout is known the right Alt key may be AltGr.
        {nullptr, rightAlt, 0, -1},
        {nullptr, leftAlt, EventFlags::option, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.layout ? c.layout : "no layout") << " key " << c.key);
        Keyboard keyboard(c.layout, "");
        const auto event = keyboard.press(c.key);
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->type, EventType::flagsChanged);
        EXPECT_EQ(event->flags, c.flags);
        EXPECT_FALSE(keyboard.press(c.key).has_value());  // held down: no repeats of a modifier
        const auto next = keyboard.press(keyQ);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->type, EventType::keyDown);
        EXPECT_EQ(next->flags, c.flags);
        EXPECT_EQ(next->keyCode, c.nextKeyCode);
    }
}

}  // namespace
}  // namespace tipwell
