// The rules the X11 event tap applies to raw input: click counting, held keys
// and modifier flags, and the key-code table between evdev and virtual codes.

#include "model/KeyCodes.h"
#include "platform/EventTapSource.h"
#include "platform/linux/ClickCounter.h"
#include "platform/linux/KeyState.h"

#include <gtest/gtest.h>

#include <vector>

namespace tipwell {
namespace {

struct Press {
    int button;
    QPointF at;
    double time;
    int expectedCount;
};

struct ClickCase {
    const char* name;
    std::vector<Press> presses;
};

TEST(ClickCounter, CountsRunsOfPressesWithinIntervalAndDistance) {
    const std::vector<ClickCase> cases = {
        {"single press", {{1, {10, 10}, 1.0, 1}}},
        {"double click", {{1, {10, 10}, 1.0, 1}, {1, {10, 10}, 1.3, 2}}},
        {"triple click, each within the interval of the one before",
         {{1, {10, 10}, 1.0, 1}, {1, {11, 10}, 1.35, 2}, {1, {12, 11}, 1.7, 3}}},
        {"exactly the interval still counts", {{1, {10, 10}, 1.0, 1}, {1, {10, 10}, 1.4, 2}}},
        {"too slow starts over", {{1, {10, 10}, 1.0, 1}, {1, {10, 10}, 1.41, 1}}},
        {"exactly the distance still counts", {{1, {10, 10}, 1.0, 1}, {1, {13, 14}, 1.1, 2}}},
        {"too far starts over", {{1, {10, 10}, 1.0, 1}, {1, {16, 10}, 1.1, 1}}},
        {"another button starts over", {{1, {10, 10}, 1.0, 1}, {3, {10, 10}, 1.1, 1}, {1, {10, 10}, 1.2, 1}}},
        {"a clock going back starts over", {{1, {10, 10}, 5.0, 1}, {1, {10, 10}, 4.9, 1}}},
        {"right button double click", {{3, {50, 50}, 2.0, 1}, {3, {50, 50}, 2.2, 2}}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClickCounter counter;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            SCOPED_TRACE(i);
            const Press& p = c.presses[i];
            EXPECT_EQ(counter.press(p.button, p.at, p.time), p.expectedCount);
            EXPECT_EQ(counter.release(p.button), p.expectedCount);
        }
    }
}

TEST(ClickCounter, ReleaseOfAnotherButtonThanTheLastPressCountsOne) {
    ClickCounter counter;
    counter.press(1, {0, 0}, 1.0);
    counter.press(1, {0, 0}, 1.1);
    EXPECT_EQ(counter.release(1), 2);
    EXPECT_EQ(counter.release(3), 1);
    EXPECT_EQ(ClickCounter().release(1), 1);
}

TEST(KeyState, ModifierFlagsFollowHeldKeysOnBothSides) {
    struct Step {
        bool press;
        int evdev;
        std::uint64_t flags;
    };
    // evdev: 42/54 shift, 29/97 control, 56/100 alt, 125/126 super, 31 S.
    // Without a layout the right Alt key is taken for AltGr: no option.
    const std::vector<Step> steps = {
        {true, 42, EventFlags::shift},
        {true, 54, EventFlags::shift},
        {false, 42, EventFlags::shift},  // the right shift is still down
        {false, 54, 0},
        {true, 97, EventFlags::control},
        {true, 100, EventFlags::control},
        {true, 126, EventFlags::control | EventFlags::command},
        {true, 31, EventFlags::control | EventFlags::command},
        {false, 100, EventFlags::control | EventFlags::command},
        {false, 97, EventFlags::command},
        {false, 126, 0},
        {true, 29, EventFlags::control},
        {true, 56, EventFlags::control | EventFlags::option},
        {true, 125, EventFlags::control | EventFlags::option | EventFlags::command},
    };
    KeyState keys;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].press) keys.press(steps[i].evdev);
        else keys.release(steps[i].evdev);
        EXPECT_EQ(keys.flags(), steps[i].flags);
    }
}

TEST(KeyState, AKeyPressedAgainWithoutReleaseIsAnAutoRepeat) {
    KeyState keys;
    EXPECT_FALSE(keys.press(30));
    EXPECT_TRUE(keys.press(30));
    EXPECT_TRUE(keys.press(30));
    EXPECT_FALSE(keys.press(31));  // another key is its own first press
    keys.release(30);
    EXPECT_FALSE(keys.press(30));
    // Codes outside the table neither crash nor stick.
    EXPECT_FALSE(keys.press(-1));
    EXPECT_FALSE(keys.press(KeyState::keyLimit));
    EXPECT_FALSE(keys.isHeld(KeyState::keyLimit));
    keys.clear();
    EXPECT_FALSE(keys.isHeld(30));
}

TEST(KeyCodes, EvdevCodesOfAUsKeyboardMapToVirtualCodesAndBack) {
    struct Case {
        const char* key;
        int evdev;
        int virtualCode;
    };
    const std::vector<Case> cases = {
        {"A", 30, 0},      {"S", 31, 1},        {"Q", 16, 12},    {"K", 37, 40},      {"T", 20, 17},
        {"1", 2, 18},      {"0", 11, 29},       {"/", 53, 44},    {"`", 41, 50},      {"Return", 28, 36},
        {"Tab", 15, 48},   {"Space", 57, 49},   {"Backspace", 14, 51}, {"Escape", 1, 53}, {"Delete", 111, 117},
        {"Left", 105, 123}, {"Right", 106, 124}, {"Down", 108, 125}, {"Up", 103, 126}, {"Home", 102, 115},
        {"End", 107, 119}, {"Page Up", 104, 116}, {"Page Down", 109, 121}, {"F1", 59, 122}, {"F5", 63, 96},
        {"F12", 88, 111},  {"Keypad Enter", 96, 76}, {"Left Shift", 42, 56}, {"Left Control", 29, 59},
        {"Left Alt", 56, 58}, {"Left Super", 125, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KeyCodes::virtualFromEvdev(c.evdev), c.virtualCode);
        EXPECT_EQ(KeyCodes::evdevFromVirtual(c.virtualCode), c.evdev);
        // X key codes are the evdev codes plus 8.
        EXPECT_EQ(KeyCodes::virtualFromXkb(c.evdev + 8), c.virtualCode);
        EXPECT_EQ(KeyCodes::xkbFromVirtual(c.virtualCode), c.evdev + 8);
    }
}

TEST(KeyCodes, CodesWithoutACounterpartGiveNothing) {
    for (int evdev : {-1, 0, 240, 511, 512, 100000}) {
        SCOPED_TRACE(evdev);
        EXPECT_FALSE(KeyCodes::virtualFromEvdev(evdev));
    }
    for (int v : {-1, 0x34, 128, 65535}) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(KeyCodes::evdevFromVirtual(v));
    }
}

}  // namespace
}  // namespace tipwell
