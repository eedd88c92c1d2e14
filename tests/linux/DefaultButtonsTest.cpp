// A window's default button from readings of its buttons' states, as GTK and
// Qt report them before and during a press.

#include "platform/linux/DefaultButtons.h"

#include <atspi/atspi-constants.h>

#include <gtest/gtest.h>

namespace tipwell {
namespace {

constexpr std::uint64_t bit(AtspiStateType s) { return std::uint64_t(1) << s; }
constexpr std::uint64_t isDefault = bit(ATSPI_STATE_IS_DEFAULT);
constexpr std::uint64_t focused = bit(ATSPI_STATE_FOCUSED);
constexpr std::uint64_t armed = bit(ATSPI_STATE_ARMED);    // GTK, while held
constexpr std::uint64_t pressed = bit(ATSPI_STATE_PRESSED);  // Qt, while held
constexpr std::uint64_t plain = bit(ATSPI_STATE_ENABLED) | bit(ATSPI_STATE_SENSITIVE) | bit(ATSPI_STATE_FOCUSABLE);

AtspiObject object(const char* path) { return AtspiObject{QStringLiteral(":1.7"), QString::fromLatin1(path)}; }

const AtspiObject window = object("/w");
const AtspiObject cancel = object("/cancel");
const AtspiObject save = object("/save");

struct Reading {
    QList<DefaultButtons::Button> buttons;
    bool complete = true;
    AtspiObject of = window;
    bool atActivation = false;
};

TEST(DefaultButtons, APressedOrFocusedButtonsFlagIsNotBelieved) {
    struct Case {
        const char* name;
        std::vector<Reading> readings;  // in order; the last one answers
        std::optional<AtspiObject> want;
    };
    const Reading beforeThePress{{{cancel, plain}, {save, plain | isDefault}}};
    const Reading cancelHeld{{{cancel, plain | armed | focused | isDefault}, {save, plain}}};
    const Reading saveHeld{{{cancel, plain}, {save, plain | armed | focused | isDefault}}};
    const std::vector<Case> cases = {
        {"read before any press", {beforeThePress}, save},
        {"Cancel held: the default read before", {beforeThePress, cancelHeld}, save},
        {"the default held: the default read before", {beforeThePress, saveHeld}, save},
        {"Cancel held, nothing read before", {cancelHeld}, std::nullopt},
        {"Cancel focused after its release", {{{{cancel, plain | focused | isDefault}, {save, plain}}}}, std::nullopt},
        {"Qt's pressed state",
         {beforeThePress, {{{cancel, plain | pressed | focused | isDefault}, {save, plain}}}},
         save},
        {"a focused button that takes no flag: the real one lost it",
         {beforeThePress, {{{cancel, plain | focused}, {save, plain}}}},
         save},
        {"no default before the press is remembered too",
         {{{{cancel, plain}, {save, plain}}}, cancelHeld},
         std::nullopt},
        {"a later reading replaces an earlier one",
         {beforeThePress, {{{cancel, plain | isDefault}, {save, plain}}}, cancelHeld},
         cancel},
        {"the default read before is no longer there",
         {beforeThePress, {{{cancel, plain | armed | focused | isDefault}}}},
         std::nullopt},
        {"an incomplete reading answers but is not remembered",
         {{{{save, plain | isDefault}}, false}, cancelHeld},
         std::nullopt},
        {"another window's reading does not count",
         {{beforeThePress.buttons, true, object("/other")}, cancelHeld},
         std::nullopt},
        // Qt's message boxes give their default the focus as they open.
        {"the default focused as the window first becomes active",
         {{{{cancel, plain}, {save, plain | focused | isDefault}}, true, window, true}, cancelHeld},
         save},
        {"the default focused at activation, then held",
         {{{{cancel, plain}, {save, plain | focused | isDefault}}, true, window, true}, saveHeld},
         save},
        {"a button held at activation is still not believed",
         {{cancelHeld.buttons, true, window, true}},
         std::nullopt},
        {"no flag as the window is shown again, its focus on its way back: the default read before",
         {beforeThePress, {{{cancel, plain}, {save, plain}}, true, window, true}, saveHeld},
         save},
        {"no flag for a moment between two readings: the default read before",
         {beforeThePress, {{{cancel, plain}, {save, plain}}}, saveHeld},
         save},
        {"no flag as the window first becomes active: no default",
         {{{{cancel, plain}, {save, plain}}, true, window, true}, saveHeld},
         std::nullopt},
        {"a button focused as the window is active again: the user may have moved there",
         {beforeThePress, {{{cancel, plain | focused | isDefault}, {save, plain}}, true, window, true}, cancelHeld},
         save},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultButtons defaults;
        std::optional<AtspiObject> answer;
        for (const Reading& r : c.readings) answer = defaults.read(r.of, r.buttons, r.complete, r.atActivation);
        EXPECT_EQ(answer, c.want);
    }
}

TEST(DefaultButtons, AnIncompleteReadingStillAnswersWithAFlagNotPressed) {
    DefaultButtons defaults;
    EXPECT_EQ(defaults.read(window, {{save, plain | isDefault}}, false), save);
}

}  // namespace
}  // namespace tipwell
