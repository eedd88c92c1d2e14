// Pack files: import, removal, export, the share image and the data folder.

#include "app/Core.h"

namespace tipwell {

// Built with the pack-files work.
void Core::importPack() {}

// Built with the pack-files work.
void Core::removePack(const QString&) {}

// Built with the pack-files work.
void Core::exportGroup(const AppGroup&) {}

// Built with the pack-files work.
void Core::saveShareCard() {}

// Built with the pack-files work.
void Core::openDataFolder() {}

}  // namespace tipwell
