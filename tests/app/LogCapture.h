#pragma once
// Captures the log lines for the life of the object.

#include "model/Log.h"

#include <QStringList>

namespace tipwell::testing {

class LogCapture {
public:
    LogCapture() {
        previous_ = setLogSink([this](const QString& line) { lines.append(line); });
    }
    ~LogCapture() { setLogSink(previous_); }
    QStringList lines;

private:
    LogSink previous_;
};

}  // namespace tipwell::testing
