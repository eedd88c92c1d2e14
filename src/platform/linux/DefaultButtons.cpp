#include "platform/linux/DefaultButtons.h"

#include <atspi/atspi-constants.h>

#include <algorithm>

namespace tipwell {

namespace {

bool has(std::uint64_t states, AtspiStateType s) { return (states >> s) & 1u; }

// Windows remembered at most; then they are forgotten together.
constexpr qsizetype maxWindows = 200;

}  // namespace

std::optional<AtspiObject> DefaultButtons::read(const AtspiObject& window, const QList<Button>& buttons,
                                                bool complete, bool atActivation) {
    // Only the first activation comes before any press: a window active
    // again may have its focus on a button the user moved it to.
    const bool opening = atActivation && !believed_.contains(window);
    const bool pressed = std::any_of(buttons.begin(), buttons.end(), [&](const Button& b) {
        return has(b.states, ATSPI_STATE_ARMED) || has(b.states, ATSPI_STATE_PRESSED) ||
               (has(b.states, ATSPI_STATE_FOCUSED) && !opening);
    });
    const auto present = [&](const AtspiObject& o) {
        return std::any_of(buttons.begin(), buttons.end(), [&](const Button& b) { return b.object == o; });
    };
    const auto before = believed_.constFind(window);
    if (!pressed) {
        std::optional<AtspiObject> flagged;
        for (const Button& b : buttons) {
            if (has(b.states, ATSPI_STATE_IS_DEFAULT)) {
                flagged = b.object;
                break;
            }
        }
        // GTK flags no button for a moment while the focus moves between
        // them (a font chooser shown again, its focus coming back to the
        // button pressed last): the default read before, still one of the
        // window's buttons, stands.
        if (!flagged && before != believed_.constEnd() && *before && present(**before)) return *before;
        // A flag on a button not pressed is true; that no button has one is
        // known only from every button.
        if (complete) {
            if (believed_.size() >= maxWindows) believed_.clear();
            believed_.insert(window, flagged);
        }
        return flagged;
    }
    if (before == believed_.constEnd() || !*before) return std::nullopt;
    // Still one of the window's buttons: not another window's at the same path.
    if (!present(**before)) return std::nullopt;
    return *before;
}

}  // namespace tipwell
