#include "app/SingleInstance.h"

#include "model/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace tipwell {

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray showRequest = QByteArrayLiteral("show");
const QByteArray shownAnswer = QByteArrayLiteral("shown");
// A request is one short line; a peer that sends more, or nothing for this
// long, is dropped.
constexpr qint64 longestLine = 64;
constexpr int peerWaitMs = 2000;
// Between two looks at a lock whose holder is not listening yet.
constexpr int retryMs = 50;

QString stateFolder(const QString& storeFolder) { return storeFolder + QStringLiteral("/State"); }

// One spelling per folder: a store reached through a link is the same store.
QString canonical(const QString& storeFolder) {
    const QString real = QFileInfo(storeFolder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(storeFolder) : real;
}

// The peer of a connected local socket runs as this user. The socket's
// folder already keeps others out; this holds also where it does not.
bool sameUser(const QLocalSocket& socket) {
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0) return false;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

int msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

enum class Asked { shown, noAnswer, nobodyListens };

// Asks the copy listening on `socket` to show its panel.
Asked askToShow(const QString& socket, Clock::time_point end) {
    QLocalSocket peer;
    peer.connectToServer(socket);
    if (!peer.waitForConnected(msLeft(end))) return Asked::nobodyListens;
    if (!sameUser(peer)) {
        logLine(QStringLiteral("the running copy's socket belongs to another user, not asked"));
        return Asked::noAnswer;
    }
    peer.write(showRequest + '\n');
    if (!peer.waitForBytesWritten(msLeft(end))) return Asked::noAnswer;
    while (!peer.canReadLine()) {
        if (peer.bytesAvailable() > longestLine || !peer.waitForReadyRead(msLeft(end))) return Asked::noAnswer;
    }
    return peer.readLine(longestLine).trimmed() == shownAnswer ? Asked::shown : Asked::noAnswer;
}

}  // namespace

QString SingleInstance::lockPath(const QString& storeFolder) {
    return stateFolder(storeFolder) + QStringLiteral("/tipwell.lock");
}

QString SingleInstance::socketPath(const QString& storeFolder) {
    // The runtime folder is the user's own (Qt refuses one that is not) and
    // keeps the socket out of the data folder, which may be on a network
    // file system; its name tells store folders apart.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return stateFolder(storeFolder) + QStringLiteral("/tipwell.socket");
    const QByteArray key = QCryptographicHash::hash(canonical(storeFolder).toUtf8(), QCryptographicHash::Sha256);
    return runtime + QStringLiteral("/tipwell-") + QString::fromLatin1(key.toHex().left(16)) +
           QStringLiteral(".socket");
}

SingleInstance::Claim SingleInstance::claim(const QString& storeFolder, std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    QDir().mkpath(stateFolder(storeFolder));
    const QString socket = socketPath(storeFolder);
    auto lock = std::make_unique<QLockFile>(lockPath(storeFolder));
    // Never stale by age: the running copy holds it for days. A lock whose
    // owner has died is taken over on the spot.
    lock->setStaleLockTime(0);

    Claim claim;
    for (;;) {
        if (lock->tryLock(0)) {
            claim.guard.reset(new SingleInstance(std::move(lock), socket));
            return claim;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            // A folder that cannot hold the lock cannot hold the counters
            // either: nothing another copy could lose.
            logLine(QStringLiteral("can't make the lock file %1, starting without it").arg(lockPath(storeFolder)));
            claim.guard.reset(new SingleInstance(nullptr, socket));
            return claim;
        }
        if (askToShow(socket, end) == Asked::shown) {
            claim.outcome = Outcome::shown;
            return claim;
        }
        if (Clock::now() >= end) break;
        QThread::msleep(static_cast<unsigned long>(std::min(retryMs, msLeft(end))));
    }
    // Nobody answered. A lock that names a live process may still be a
    // crashed copy's whose number was reused (or unreadable, cut short by the
    // crash): it goes only when no process holds it open.
    if (lock->removeStaleLockFile() && lock->tryLock(0)) {
        logLine(QStringLiteral("took over a lock no running copy held"));
        claim.guard.reset(new SingleInstance(std::move(lock), socket));
        return claim;
    }
    claim.outcome = Outcome::noAnswer;
    return claim;
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock, const QString& socket)
    : lock_(std::move(lock)), server_(new QLocalServer(this)) {
    // Without the lock the socket name is not this copy's to take.
    if (!lock_) return;
    // The holder of the lock owns the socket name: a crashed copy's socket
    // file is left over and in the way.
    QLocalServer::removeServer(socket);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket)) {
        logLine(QStringLiteral("can't listen on %1 (%2): a later start can't show this one's panel")
                    .arg(socket, server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
}

SingleInstance::~SingleInstance() {
    // The socket first: once the lock is free, the next copy may listen.
    server_->close();
    if (lock_) lock_->unlock();
}

bool SingleInstance::listening() const { return server_->isListening(); }

void SingleInstance::accept() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!sameUser(*peer)) {
            logLine(QStringLiteral("a request from another user was refused"));
            peer->abort();
            peer->deleteLater();
            continue;
        }
        QTimer::singleShot(peerWaitMs, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { serve(peer); });
        // Bytes that came with the connection raise no readyRead of their own.
        if (peer->bytesAvailable() > 0) serve(peer);
    }
}

void SingleInstance::serve(QLocalSocket* peer) {
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() > longestLine) peer->abort();
        return;
    }
    const QByteArray request = peer->readLine(longestLine).trimmed();
    if (request == showRequest) {
        if (onShowPanel) onShowPanel();
        peer->write(shownAnswer + '\n');
    }
    peer->disconnectFromServer();
}

}  // namespace tipwell
