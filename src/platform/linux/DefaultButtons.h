#pragma once
// Which push button of a window is its default. Pressing a button focuses
// it, and GTK and Qt then flag the focused button as the default while the
// real one loses the flag: a flag is believed only while no button of the
// window is pressed or focused, and such a reading is remembered for the
// readings that cannot be believed. As the window becomes active nothing has
// been pressed yet: a flagged button that has the focus as the window first
// becomes active (Qt's message boxes focus their default) is what Return
// presses, and is believed. A reading with no flag at all (GTK's flag
// between two buttons) leaves the default read before standing.

#include "platform/linux/AtspiClient.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <optional>

namespace tipwell {

class DefaultButtons {
public:
    struct Button {
        AtspiObject object;
        std::uint64_t states = 0;  // bit n: AtspiStateType n
    };

    // The default among a window's push buttons as just read; `complete`:
    // none of its buttons was left unread; `atActivation`: read as the
    // window became active, before any press.
    std::optional<AtspiObject> read(const AtspiObject& window, const QList<Button>& buttons, bool complete,
                                    bool atActivation = false);

private:
    // Each window's default (or none) as last read while none was pressed.
    QHash<AtspiObject, std::optional<AtspiObject>> believed_;
};

}  // namespace tipwell
