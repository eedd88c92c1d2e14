#include "platform/ProcessRunner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tipwell {

namespace {

// Longest deadline taken; a larger or infinite one is cut to this.
constexpr double longestDeadlineSeconds = 3600.0;
// How long waiting goes on without looking at the clock and the output cap.
constexpr int waitSliceMs = 50;
// How long a killed child may take to be reaped.
constexpr int reapMs = 2000;

QDeadlineTimer after(double seconds) {
    // NaN and negative deadlines are already over.
    const double s = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, longestDeadlineSeconds);
    return QDeadlineTimer(std::chrono::milliseconds(static_cast<qint64>(std::ceil(s * 1000.0))));
}

int waitMs(const QDeadlineTimer& until) {
    return static_cast<int>(std::clamp<qint64>(until.remainingTime(), 1, waitSliceMs));
}

}  // namespace

ProcessResult ProcessRunner::capped(ProcessResult result, qint64 maxOutputBytes) {
    const qint64 cap = std::max<qint64>(0, maxOutputBytes);
    if (result.standardOutput.size() > cap || result.standardError.size() > cap) {
        result.tooMuchOutput = true;
        result.standardOutput.clear();
        result.standardError.clear();
    }
    return result;
}

ProcessResult ProcessRunner::run(const ProcessRequest& request) {
    return capped(run(request.program, request.arguments, request.deadlineSeconds), request.maxOutputBytes);
}

ProcessResult QtProcessRunner::run(const QString& program, const QStringList& arguments, double deadlineSeconds) {
    return run(ProcessRequest{program, arguments, deadlineSeconds});
}

ProcessResult QtProcessRunner::run(const ProcessRequest& request) {
    ProcessResult result;
    const qint64 cap = std::max<qint64>(0, request.maxOutputBytes);
    const QDeadlineTimer deadline = after(request.deadlineSeconds);

    // Output is taken as it arrives, so the child never blocks on a full pipe
    // and nothing grows past the cap; once over it, the rest is dropped.
    // Declared before the process: its destructor may still deliver output.
    QByteArray out, err;
    bool overflow = false;
    const auto take = [&](QByteArray& into, const QByteArray& chunk) {
        if (overflow) return;
        if (into.size() + chunk.size() > cap) {
            overflow = true;
            out.clear();
            err.clear();
            return;
        }
        into += chunk;
    };

    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { take(out, process.readAllStandardOutput()); });
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { take(err, process.readAllStandardError()); });

    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(std::max(1, static_cast<int>(deadline.remainingTime())))) {
        // Never started, or still starting at the deadline.
        process.kill();
        process.waitForFinished(reapMs);
        return result;
    }
    result.started = true;

    // Ask the child to stop at the deadline or on too much output, kill it
    // after the grace, and wait until it is reaped.
    bool stopAsked = false;
    bool killed = false;
    QDeadlineTimer next = deadline;
    while (process.state() != QProcess::NotRunning) {
        if (!stopAsked && (overflow || next.hasExpired())) {
            result.timedOut = !overflow;
            process.terminate();
            stopAsked = true;
            next = after(terminateGraceSeconds);
        } else if (stopAsked && !killed && next.hasExpired()) {
            process.kill();
            killed = true;
            next = QDeadlineTimer(reapMs);
        } else if (killed && next.hasExpired()) {
            break;  // not reaped in time: QProcess reaps it when it goes
        }
        process.waitForFinished(waitMs(next));
    }
    // What was still in the pipes when the child ended.
    take(out, process.readAllStandardOutput());
    take(err, process.readAllStandardError());

    result.tooMuchOutput = overflow;
    if (stopAsked || overflow) return result;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = std::move(out);
    result.standardError = std::move(err);
    return result;
}

bool QtProcessRunner::isExecutable(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace tipwell
