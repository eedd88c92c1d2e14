#pragma once
// Whether an application is built on Chromium (a Chromium browser or an
// Electron or CEF application). Such applications build their accessibility
// tree only when asked, so teaching asks them first.

#include <QString>

#include <optional>

namespace tipwell::Chromium {

// True when the folder of the executable (links followed) holds Chromium's
// own resource files. Only looks at the folder; nothing is run. False for no
// path and for a folder that cannot be read.
bool isChromium(const std::optional<QString>& executable);

// The executable of a running process, or nothing when it cannot be seen.
std::optional<QString> executableOf(qint32 pid);

}  // namespace tipwell::Chromium
