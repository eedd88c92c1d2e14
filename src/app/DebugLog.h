#pragma once
// The optional click log (State/debug.log): one line per handled click with
// the time of day, the gesture, the element and the verdict. Text from other
// programs cannot forge a line: control and line-breaking characters become
// spaces. The file is only ever appended to, created for the owner alone, and
// never followed through a symbolic link. It stays under maxBytes: a line
// that would pass it first renames the file to "<name>.1", replacing the
// older one there, and starts a new file.

#include "model/ElementInfo.h"

#include <QDateTime>
#include <QString>

namespace tipwell::DebugLog {

// "14:03:27+02:00 click AXButton “New Folder” @com.apple.finder -> verdict",
// without the line feed. The time of day is written in the moment's own
// zone (the caller passes local time), with its offset ("Z" for UTC).
QString line(const QDateTime& now, MouseAction action, const ElementInfo& info, const QString& verdict);

// The text with every control, line or paragraph separator as a space.
QString flatten(const QString& text);

// The most a log file holds before it is set aside for a new one.
inline constexpr qint64 maxBytes = 1024 * 1024;

// Appends the line and a line feed; false when the file could not be written
// (also when a full file could not be set aside).
bool append(const QString& path, const QString& line);

}  // namespace tipwell::DebugLog
