#pragma once
// Child processes: a program with arguments (never through a shell), a
// deadline after which the child is killed and reaped.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tipwell {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessResult run(const QString& program, const QStringList& arguments, double deadlineSeconds) = 0;
    // Whether the path names an executable file.
    virtual bool isExecutable(const QString& path) = 0;
};

// QProcess with a deadline, then kill and reap.
class QtProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const QString& program, const QStringList& arguments, double deadlineSeconds) override;
    bool isExecutable(const QString& path) override;
};

}  // namespace tipwell
