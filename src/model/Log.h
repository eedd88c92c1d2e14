#pragma once
// Internal failures go to one log function with the prefix "Tipwell: ".
// Tests install a sink to capture the lines.

#include <QString>

#include <functional>

namespace tipwell {

using LogSink = std::function<void(const QString& line)>;

// Writes "Tipwell: " + message (control characters escaped) to the sink, by
// default standard error. Thread-safe.
void logLine(const QString& message);

// Replaces the sink (an empty function restores standard error); returns the
// previous one.
LogSink setLogSink(LogSink sink);

}  // namespace tipwell
