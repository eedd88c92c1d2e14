#pragma once
// Packs of macOS-only programs that the program no longer installs. The
// self-test keeps them for what it checks of the engine through them: the
// Dock's launcher order, a global pack in the pack list, a focus rule, and an
// earlier edition's pack that the store takes out.

#include "model/Pack.h"

#include <QString>

#include <optional>

namespace tipwell::SelfTestBlocks {

// The JSON text of dock-alfred.json, macos.json or chatgpt.json as the macOS
// edition shipped it; empty for any other name.
const QString& macOSText(const QString& file);
// That text decoded, with its file set.
std::optional<Pack> macOSPack(const QString& file);

}  // namespace tipwell::SelfTestBlocks
