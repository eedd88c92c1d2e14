#pragma once
// Child processes: a program with arguments (never through a shell), a
// deadline after which the child is asked to stop, killed after a short grace
// and always reaped, and a cap on what it may print.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tipwell {

struct ProcessRequest {
    // Most bytes taken from each of the child's output streams unless the
    // request says otherwise.
    static constexpr qint64 defaultMaxOutputBytes = 8 * 1024 * 1024;

    QString program;
    QStringList arguments;
    double deadlineSeconds = 1.0;
    // A child that prints more than this on either stream is stopped and the
    // run fails with `tooMuchOutput`.
    qint64 maxOutputBytes = defaultMaxOutputBytes;
};

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool tooMuchOutput = false;
    bool crashed = false;
    int exitCode = -1;
    // Only what a child that ended by itself printed; empty after a stop.
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return started && !timedOut && !tooMuchOutput && !crashed && exitCode == 0; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Runs a request. A runner that only has the three-argument form gets
    // the output cap applied to what that form returns.
    virtual ProcessResult run(const ProcessRequest& request);
    // The same with the default output cap.
    virtual ProcessResult run(const QString& program, const QStringList& arguments, double deadlineSeconds) = 0;
    // Whether the path names an executable file.
    virtual bool isExecutable(const QString& path) = 0;

protected:
    // `result` as a run capped at `maxOutputBytes` reports it.
    static ProcessResult capped(ProcessResult result, qint64 maxOutputBytes);
};

// QProcess, with the child's output taken as it arrives.
class QtProcessRunner final : public ProcessRunner {
public:
    // How long a child asked to stop may take before it is killed.
    static constexpr double terminateGraceSeconds = 0.2;

    ProcessResult run(const ProcessRequest& request) override;
    ProcessResult run(const QString& program, const QStringList& arguments, double deadlineSeconds) override;
    bool isExecutable(const QString& path) override;
};

}  // namespace tipwell
