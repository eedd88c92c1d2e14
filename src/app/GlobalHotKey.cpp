#include "app/GlobalHotKey.h"

namespace tipwell {

GlobalHotKey::GlobalHotKey(std::uint32_t id, QString name) : id_(id), name_(std::move(name)) {}

GlobalHotKey::~GlobalHotKey() = default;

// Built with the hot-key work: until then the combination is only recorded,
// not registered with the system.
bool GlobalHotKey::registerShortcut(const std::optional<Shortcut>& shortcut) {
    shortcut_ = shortcut;
    return true;
}

}  // namespace tipwell
