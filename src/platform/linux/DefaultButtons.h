#pragma once
// Which push button of a window is its default. Pressing a button focuses
// it, and GTK and Qt then flag the focused button as the default while the
// real one loses the flag: a flag is believed only while no button of the
// window is pressed or focused, and such a reading is remembered for the
// readings that cannot be believed.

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
    // none of its buttons was left unread.
    std::optional<AtspiObject> read(const AtspiObject& window, const QList<Button>& buttons, bool complete);

private:
    // Each window's default (or none) as last read while none was pressed.
    QHash<AtspiObject, std::optional<AtspiObject>> believed_;
};

}  // namespace tipwell
