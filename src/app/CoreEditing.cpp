// Pack and shortcut editing from the pack pages.

#include "app/Core.h"

namespace tipwell {

// Built with the pack-editing work.
void Core::setGroup(const AppGroup&, bool) {}

// Built with the pack-editing work.
void Core::setShortcut(const ShortcutRow&, bool) {}

// Built with the pack-editing work.
void Core::deleteShortcut(const ShortcutRow&) {}

// Built with the pack-editing work.
void Core::resetGroup(const AppGroup&) {}

// Built with the pack-editing work.
void Core::captureKeys(const ShortcutRow&) {}

// Built with the pack-editing work.
void Core::stopCapturingKeys() {}

// Built with the pack-editing work.
void Core::copyInspected() {}

}  // namespace tipwell
