#pragma once
// File primitives of the store: bounded reads that tell a missing file from an
// unreadable one, atomic replacing writes, atomic writes that never replace,
// and the pieces of the file names the store makes up.

#include <QByteArray>
#include <QString>

namespace tipwell::StoreFiles {

struct ReadResult {
    enum class Status { ok, missing, unreadable, tooBig };
    Status status = Status::missing;
    QByteArray bytes;
    QString error;  // the system's description when not ok

    bool ok() const { return status == Status::ok; }
};

// Reads a regular file. Only a definite "no such file" counts as missing; a
// file that is there but cannot be read (or is no regular file) is
// unreadable. With maxBytes >= 0 a larger file gives tooBig.
ReadResult read(const QString& path, qint64 maxBytes = -1);

// True unless the path definitely does not exist.
bool mayExist(const QString& path);

// Creates the parent folder, then replaces the file atomically.
bool writeAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

enum class CreateResult { created, exists, failed };

// Creates the parent folder, then writes a new file atomically under the name
// only when nothing of that name exists; never replaces a file, even one made
// in between.
CreateResult createExclusive(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Text from outside (a bundle id, a host, a picked file's name) as part of one
// file name: "/", NUL and every other control character become "-".
QString namePart(const QString& text);

// The n-th candidate of a free name: "<stem>.json", then "<stem>-2.json", ...
QString numberedName(const QString& stem, int n);
// Candidates tried before giving up.
constexpr int maxNumberedNames = 10000;

}  // namespace tipwell::StoreFiles
