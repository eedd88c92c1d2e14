#include "app/LocalLine.h"

#include "model/Log.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace tipwell {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

// The peer of a connected socket runs as this user.
bool sameUser(int descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

bool addressOf(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

// Waits until `fd` is ready for `events` or `end` passed.
bool waitFor(int fd, short events, Clock::time_point end) {
    for (;;) {
        pollfd one{fd, events, 0};
        const int n = ::poll(&one, 1, msLeft(end));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// One accepted connection: reads a line, answers it and closes.
class Peer : public QObject {
public:
    Peer(int fd, qsizetype longestLine, std::chrono::milliseconds wait, LocalLineServer::Answer answer,
         QObject* parent)
        : QObject(parent), fd_(fd), longestLine_(longestLine), answer_(std::move(answer)),
          notifier_(new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this)) {
        connect(notifier_, &QSocketNotifier::activated, this, [this] { readSome(); });
        QTimer::singleShot(wait, this, [this] { finish(); });
        // Bytes that came with the connection are read now.
        readSome();
    }
    ~Peer() override {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    void readSome() {
        char chunk[256];
        while (fd_ >= 0) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) return finish();
            buffer_.append(chunk, n);
            const qsizetype lineEnd = buffer_.indexOf('\n');
            if (lineEnd >= 0 && lineEnd < longestLine_) return reply(buffer_.left(lineEnd).trimmed());
            if (lineEnd >= 0 || buffer_.size() >= longestLine_) return finish();
        }
    }

    void reply(const QByteArray& request) {
        QByteArray answer = answer_ ? answer_(request) : QByteArray();
        if (fd_ >= 0 && !answer.isEmpty()) {
            answer += '\n';
            // A few bytes into an empty socket buffer: sent whole or not at all.
            [[maybe_unused]] const ssize_t sent = ::send(fd_, answer.constData(), static_cast<size_t>(answer.size()),
                                                         MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        finish();
    }

    void finish() {
        if (fd_ < 0) return;
        notifier_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    qsizetype longestLine_;
    LocalLineServer::Answer answer_;
    QSocketNotifier* notifier_;
    QByteArray buffer_;
};

}  // namespace

LocalLineServer::LocalLineServer(qsizetype longestLine, std::chrono::milliseconds peerWait, QObject* parent)
    : QObject(parent), longestLine_(longestLine), peerWait_(peerWait) {}

LocalLineServer::~LocalLineServer() { close(); }

bool LocalLineServer::listen(const QString& path, Answer answer) {
    close();
    sockaddr_un address{};
    if (!addressOf(path, address)) {
        error_ = QStringLiteral("the socket's name is too long");
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The mode the socket file is made with: no moment open to others.
    if (fd < 0 || ::fchmod(fd, S_IRWXU) != 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), S_IRWXU) != 0 || ::listen(fd, 50) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return false;
    }
    listener_ = fd;
    path_ = name;
    answer_ = std::move(answer);
    notifier_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptAll(); });
    return true;
}

void LocalLineServer::close() {
    if (listener_ < 0) return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(listener_);
    listener_ = -1;
    ::unlink(path_.constData());
}

void LocalLineServer::acceptAll() {
    while (listener_ >= 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!sameUser(fd)) {
            logLine(QStringLiteral("a request from another user was refused"));
            ::close(fd);
            continue;
        }
        new Peer(fd, longestLine_, peerWait_, answer_, this);
    }
}

LocalLineReply askOverLocalSocket(const QString& path, const QByteArray& request, qsizetype longestLine,
                                  Clock::time_point end) {
    LocalLineReply reply;
    sockaddr_un address{};
    if (!addressOf(path, address)) return reply;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return reply;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // A listener whose queue is full says so at once: asked again until the end.
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN || msLeft(end) == 0) return reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, msLeft(end))));
    }
    if (!sameUser(fd)) {
        reply.outcome = LocalLineAsked::otherUser;
        return reply;
    }
    reply.outcome = LocalLineAsked::noAnswer;
    const QByteArray line = request + '\n';
    for (qsizetype sent = 0; sent < line.size();) {
        const ssize_t n = ::send(fd, line.constData() + sent, static_cast<size_t>(line.size() - sent), MSG_NOSIGNAL);
        if (n > 0) sent += n;
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, end)) continue;
        else return reply;
    }
    QByteArray buffer;
    for (;;) {
        if (const qsizetype lineEnd = buffer.indexOf('\n'); lineEnd >= 0) {
            reply.outcome = LocalLineAsked::answered;
            reply.line = buffer.left(lineEnd);
            return reply;
        }
        if (buffer.size() > longestLine || !waitFor(fd, POLLIN, end)) return reply;
        char chunk[256];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return reply;
        buffer.append(chunk, n);
    }
}

}  // namespace tipwell
