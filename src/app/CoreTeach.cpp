// The teach flow: a click, then the keys, then the taught pack.

#include "app/Core.h"

namespace tipwell {

// Built with the teach-flow work.
void Core::startTeaching() {}

// Built with the teach-flow work.
void Core::cancelTeaching(const std::optional<QString>&) {}

// Built with the teach-flow work.
bool Core::teachWantsClick() const { return false; }

// Built with the teach-flow work.
void Core::teachClick(const ElementInfo&, MouseAction, QPointF) {}

// Built with the teach-flow work.
void Core::teachKey(const Shortcut&) {}

}  // namespace tipwell
