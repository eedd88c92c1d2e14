#pragma once
// File primitives of the store: atomic replacing writes, atomic writes that
// never replace, and the pieces of the file names the store makes up. Files
// are read through GuardedFile.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tipwell::StoreFiles {

// The largest file of the store read (settings, overrides, state and pack
// files): far more than any of them needs, so that a file grown without
// bound or put there by somebody else cannot fill the memory.
constexpr qint64 maxFileBytes = 8 * 1024 * 1024;

// True unless the path definitely does not exist.
bool mayExist(const QString& path);

// Creates the parent folder, then replaces the file atomically.
bool writeAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Replaces the file atomically in a folder that must exist (one the user
// chose): the old file or the whole new one, never a part of it.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

enum class CreateResult { created, exists, failed };

// Creates the parent folder, then writes a new file atomically under the name
// only when nothing of that name exists; never replaces a file, even one made
// in between.
CreateResult createExclusive(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Moves `path` (whatever it is: a file of any size, a folder, a FIFO) into
// `folder` as "<stem>.json", else the first free "<stem>-<n>.json", by a
// rename that never replaces anything. The name it took, or nothing (`error`
// says why).
std::optional<QString> moveAside(const QString& path, const QString& folder, const QString& stem,
                                 QString* error = nullptr);

// Text from outside (a bundle id, a host, a picked file's name) as part of one
// file name: "/", NUL and every other control character become "-".
QString namePart(const QString& text);

// The n-th candidate of a free name: "<stem>.json", then "<stem>-2.json", ...
QString numberedName(const QString& stem, int n);
// Candidates tried before giving up.
constexpr int maxNumberedNames = 10000;

}  // namespace tipwell::StoreFiles
