#include "model/GuardedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tipwell::GuardedFile {

namespace {

Result failed(Result::Status status, const QString& error) {
    Result result;
    result.status = status;
    result.error = error;
    return result;
}

Result tooBig() { return failed(Result::Status::tooBig, QStringLiteral("the file is too big")); }

Result systemFailure(int code) {
    const bool missing = code == ENOENT || code == ENOTDIR;
    return failed(missing ? Result::Status::missing : Result::Status::unreadable,
                  QString::fromLocal8Bit(std::strerror(code)));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Result read(const QString& path, qint64 maxBytes) {
    maxBytes = std::max<qint64>(maxBytes, 0);
    // A NUL would cut the name short and open another file.
    if (path.isEmpty() || path.contains(QChar(0))) {
        return failed(Result::Status::unreadable, QStringLiteral("not a file name"));
    }
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return systemFailure(errno);
    const Descriptor file(fd);

    // The type is checked on the open descriptor, not on the name, which may
    // be replaced in between.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return systemFailure(errno);
    if (S_ISDIR(info.st_mode)) return systemFailure(EISDIR);
    if (!S_ISREG(info.st_mode)) return failed(Result::Status::unreadable, QStringLiteral("not a regular file"));
    if (info.st_size > maxBytes) return tooBig();
    // O_NONBLOCK, there only so that opening a FIFO never waits, changes
    // nothing for a regular file: it stays set.

    // Read to the end, one byte past the cap at most: the size told may be
    // wrong (files of /proc say 0) or grow while read.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(std::min<qint64>(info.st_size, maxBytes) + 1));
    qint64 used = 0;
    while (true) {
        if (used == bytes.size()) {
            if (used > maxBytes) return tooBig();
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(used * 2, 4096), maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemFailure(errno);
        }
        if (n == 0) break;
        used += n;
        // The size the file told, read whole: no read of 0 bytes to find its
        // end (a file of /proc tells 0 and is read to its end).
        if (used == info.st_size && used < bytes.size()) break;
    }
    if (used > maxBytes) return tooBig();
    bytes.truncate(static_cast<qsizetype>(used));
    Result result;
    result.status = Result::Status::ok;
    result.bytes = std::move(bytes);
    return result;
}

std::optional<QByteArray> bytes(const QString& path, qint64 maxBytes) {
    Result result = read(path, maxBytes);
    if (!result.ok()) return std::nullopt;
    return std::move(result.bytes);
}

}  // namespace tipwell::GuardedFile
