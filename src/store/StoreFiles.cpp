#include "store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tipwell::StoreFiles {
namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

bool makeParent(const QString& path, QString* error) {
    const QString parent = QFileInfo(path).absolutePath();
    if (QDir().mkpath(parent)) return true;
    if (error) *error = QStringLiteral("can't create the folder %1").arg(parent);
    return false;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

bool mayExist(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

bool writeAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    return makeParent(path, error) && replaceFile(path, bytes, error);
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails here and not in a
    // flush that the commit would ignore; on disk before the rename, so that
    // a crash leaves the old file or the whole new one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        if (error) *error = systemError(errno);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

CreateResult createExclusive(const QString& path, const QByteArray& bytes, QString* error) {
    if (!makeParent(path, error)) return CreateResult::failed;
    // A hidden temporary name that no loader takes for a pack or state file.
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.tipwell-XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        if (error) *error = temp.errorString();
        return CreateResult::failed;
    }
    const QString tempPath = temp.fileName();
    // Straight to the descriptor, so that the disk's own refusal ("No space
    // left on device") is what the caller hears.
    const bool written = writeAll(temp.handle(), bytes) && ::fsync(temp.handle()) == 0;
    const QString writeError = written ? QString() : systemError(errno);
    temp.close();
    const QByteArray from = QFile::encodeName(tempPath);
    if (!written) {
        ::unlink(from.constData());
        if (error) *error = writeError;
        return CreateResult::failed;
    }

    const QByteArray to = QFile::encodeName(path);
    int code = 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return CreateResult::created;
    }
    code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        // File systems without the no-replace rename still refuse a link over an
        // existing name.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return CreateResult::created;
        }
        code = errno;
    }
    ::unlink(from.constData());
    if (code == EEXIST) return CreateResult::exists;
    if (error) *error = systemError(code);
    return CreateResult::failed;
}

std::optional<QString> moveAside(const QString& path, const QString& folder, const QString& stem, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("can't create the folder %1").arg(folder);
        return std::nullopt;
    }
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= maxNumberedNames; ++n) {
        const QString name = numberedName(stem, n);
        const QByteArray to = QFile::encodeName(folder + QLatin1Char('/') + name);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return name;
        int code = errno;
        if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
            // Without the no-replace rename: a name nothing holds, checked
            // just before (the folder is the program's own).
            if (!mayExist(folder + QLatin1Char('/') + name)) {
                if (::rename(from.constData(), to.constData()) == 0) return name;
                code = errno;
            } else {
                code = EEXIST;
            }
        }
        if (code == EEXIST || code == ENOTEMPTY) continue;
        if (error) *error = systemError(code);
        return std::nullopt;
    }
    if (error) *error = QStringLiteral("no free name in %1").arg(folder);
    return std::nullopt;
}

QString namePart(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4()) {
        if (cp == U'/' || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            out += QLatin1Char('-');
        } else {
            out += QString::fromUcs4(&cp, 1);
        }
    }
    return out;
}

QString numberedName(const QString& stem, int n) {
    if (n <= 1) return stem + QStringLiteral(".json");
    return stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json");
}

}  // namespace tipwell::StoreFiles
