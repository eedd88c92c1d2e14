#pragma once
// The one way this program reads a file that comes from outside it: its own
// settings, state and pack files (which anybody may edit or replace), other
// tools' settings, desktop files named by other programs, and what /proc
// tells of other processes. Only a regular file (links followed) is read; it
// is opened without blocking, so that a FIFO or device put in its place never
// stalls the caller; and never more than a given number of bytes.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tipwell::GuardedFile {

struct Result {
    enum class Status { ok, missing, unreadable, tooBig };
    Status status = Status::missing;
    QByteArray bytes;
    QString error;  // why not, when not ok

    bool ok() const { return status == Status::ok; }
};

// Only a definite "no such file" counts as missing; a file that is there but
// cannot be read, or is no regular file, is unreadable; one of more than
// `maxBytes` bytes (also when it grows while read) is tooBig.
Result read(const QString& path, qint64 maxBytes);

// The bytes of an ok read, else nothing.
std::optional<QByteArray> bytes(const QString& path, qint64 maxBytes);

}  // namespace tipwell::GuardedFile
