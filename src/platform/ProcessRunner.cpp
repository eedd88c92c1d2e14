#include "platform/ProcessRunner.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>

namespace tipwell {

ProcessResult QtProcessRunner::run(const QString& program, const QStringList& arguments, double deadlineSeconds) {
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer elapsed;
    elapsed.start();
    process.start(QIODevice::ReadOnly);
    const double limit = std::isfinite(deadlineSeconds) ? std::max(0.0, deadlineSeconds) : 0.0;
    const int totalMs = static_cast<int>(std::min(limit * 1000.0, 3600.0 * 1000.0));
    if (!process.waitForStarted(std::max(1, totalMs))) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.started = true;
    const int left = std::max(0, totalMs - static_cast<int>(elapsed.elapsed()));
    if (!process.waitForFinished(std::max(1, left))) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(1000);  // reap
        return result;
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

bool QtProcessRunner::isExecutable(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace tipwell
