#include "app/SingleInstance.h"

#include "app/LocalLine.h"
#include "model/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>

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
constexpr std::chrono::milliseconds unlockedLongEnough{200};

QString stateFolder(const QString& storeFolder) { return storeFolder + QStringLiteral("/State"); }

// One spelling per folder: a store reached through a link is the same store.
QString canonical(const QString& storeFolder) {
    const QString real = QFileInfo(storeFolder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(storeFolder) : real;
}

int msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

enum class Asked { shown, noAnswer, nobodyListens };

// Asks the copy listening on `socket` to show its panel.
Asked askToShow(const QString& socket, Clock::time_point end) {
    const LocalLineReply reply = askOverLocalSocket(socket, showRequest, longestLine, end);
    switch (reply.outcome) {
    case LocalLineAsked::nobodyListens:
        return Asked::nobodyListens;
    case LocalLineAsked::otherUser:
        logLine(QStringLiteral("the running copy's socket belongs to another user, not asked"));
        return Asked::noAnswer;
    case LocalLineAsked::noAnswer:
        return Asked::noAnswer;
    case LocalLineAsked::answered:
        break;
    }
    return reply.line.trimmed() == shownAnswer ? Asked::shown : Asked::noAnswer;
}

}  // namespace

namespace {

// What a lock file that could not be taken says about its holder.
struct Holder {
    // Some process has the file open and locked: a running copy, or one
    // starting this very moment.
    bool lockedOpen = true;
    // The process the file names, when it names one.
    std::optional<qint64> pid;
};

bool processRuns(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

Holder holderOf(const QString& path) {
    Holder holder;
    qint64 pid = 0;
    QString host, app;
    if (QLockFile(path).getLockInfo(&pid, &host, &app) && pid > 0) holder.pid = pid;
    // The running copy keeps its lock file open under an exclusive lock,
    // which ends with the process whatever way it ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        holder.lockedOpen = errno != ENOENT;
        return holder;
    }
    holder.lockedOpen = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return holder;
}

// When the process started, in clock ticks since boot: a number taken again
// by another process has another start.
std::optional<qint64> startOf(qint64 pid) {
    if (pid <= 0) return std::nullopt;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray stat = file.read(4096);
    // The name in parentheses may hold anything; the fields after it don't.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // starttime is the 22nd field; the state, the 3rd, comes first here.
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const qint64 start = fields.at(19).toLongLong(&ok);
    return ok ? std::optional<qint64>(start) : std::nullopt;
}

// The holder `pid` of `lockFile` noted a display server that no longer
// runs: its session has ended, and nothing it shows or hears exists.
bool displayServerGone(const QString& lockFile, qint64 pid) {
    QFile file(SingleInstance::displayRecordPath(lockFile));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> fields = file.read(128).simplified().split(' ');
    if (fields.size() != 3) return false;
    bool pidOk = false, serverOk = false, startOk = false;
    const qint64 holder = fields.at(0).toLongLong(&pidOk);
    const qint64 server = fields.at(1).toLongLong(&serverOk);
    const qint64 start = fields.at(2).toLongLong(&startOk);
    if (!pidOk || !serverOk || !startOk || holder != pid) return false;
    return startOf(server) != start;
}

// Ends a copy whose X server has gone; true once it no longer holds the lock.
bool endOrphan(const QString& lockFile, qint64 pid) {
    logLine(
        QStringLiteral("the running copy (process %1) lost its X server and does not answer; it is ended").arg(pid));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    while (holderOf(lockFile).lockedOpen) {
        if (Clock::now() >= end) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

QString SingleInstance::lockPath(const QString& storeFolder) {
    return stateFolder(storeFolder) + QStringLiteral("/tipwell.lock");
}

QString SingleInstance::displayRecordPath(const QString& lockFile) {
    QString path = lockFile;
    if (path.endsWith(QLatin1String(".lock"))) path.chop(5);
    return path + QStringLiteral(".display");
}

namespace {

// The name of a store folder in the runtime folder; empty without one.
QString runtimeName(const QString& storeFolder, const QString& suffix) {
    // The runtime folder is the user's own (Qt refuses one that is not) and
    // lies outside the data folder, which may be on a network file system or
    // deleted while the program runs; the name tells store folders apart.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    const QByteArray key = QCryptographicHash::hash(canonical(storeFolder).toUtf8(), QCryptographicHash::Sha256);
    return runtime + QStringLiteral("/tipwell-") + QString::fromLatin1(key.toHex().left(16)) + suffix;
}

}  // namespace

QString SingleInstance::userLockPath(const QString& storeFolder) {
    return runtimeName(storeFolder, QStringLiteral(".lock"));
}

QString SingleInstance::socketPath(const QString& storeFolder) {
    const QString socket = runtimeName(storeFolder, QStringLiteral(".socket"));
    return socket.isEmpty() ? stateFolder(storeFolder) + QStringLiteral("/tipwell.socket") : socket;
}

SingleInstance::Claim SingleInstance::claim(const QString& storeFolder, std::chrono::milliseconds deadline) {
    return finish(take(storeFolder, deadline));
}

std::function<SingleInstance::Claim()> SingleInstance::claimAhead(const QString& storeFolder,
                                                                  std::chrono::milliseconds deadline) {
    auto taking = std::make_shared<std::future<Taken>>(std::async(std::launch::async, &take, storeFolder, deadline));
    return [taking] { return finish(taking->get()); };
}

SingleInstance::Claim SingleInstance::finish(Taken taken) {
    Claim claim;
    claim.outcome = taken.outcome;
    if (taken.outcome == Outcome::first) claim.guard.reset(new SingleInstance(std::move(taken.locks), taken.socket, true));
    return claim;
}

SingleInstance::Taken SingleInstance::take(const QString& storeFolder, std::chrono::milliseconds deadline) {
    Clock::time_point end = Clock::now() + deadline;
    QDir().mkpath(stateFolder(storeFolder));
    const QString socket = socketPath(storeFolder);

    // The runtime folder's lock first: it holds whatever happens to the data
    // folder, and the store's keeps older builds out.
    struct Pending {
        QString path;
        std::unique_ptr<QLockFile> lock;
        // Since when no process has held it open, though the process it
        // names runs (its number taken again after a crash).
        std::optional<Clock::time_point> unlockedSince;
    };
    std::vector<Pending> pending;
    for (const QString& path : {userLockPath(storeFolder), lockPath(storeFolder)}) {
        if (path.isEmpty()) continue;
        auto lock = std::make_unique<QLockFile>(path);
        // Never stale by age: the running copy holds it for days. A lock
        // whose owner has died is taken over on the spot.
        lock->setStaleLockTime(0);
        pending.push_back({path, std::move(lock), std::nullopt});
    }
    std::vector<std::unique_ptr<QLockFile>> taken;
    // When a copy whose display is gone is ended: max() while there is none.
    Clock::time_point orphanEnd = Clock::time_point::max();

    Taken claim;
    claim.socket = socket;
    const auto runs = [&] {
        claim.locks = std::move(taken);
        return std::move(claim);
    };
    for (;;) {
        std::optional<std::pair<QString, qint64>> orphan;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->lock->tryLock(0)) {
                taken.push_back(std::move(it->lock));
                it = pending.erase(it);
                continue;
            }
            if (it->lock->error() != QLockFile::LockFailedError) {
                // A folder that cannot hold a lock cannot hold the counters
                // either: nothing another copy could lose.
                logLine(QStringLiteral("can't make the lock file %1, starting without it").arg(it->path));
                it = pending.erase(it);
                continue;
            }
            const Holder holder = holderOf(it->path);
            if (!holder.lockedOpen && holder.pid && !processRuns(*holder.pid)) {
                // Its copy has ended, and the file stays only because its
                // folder is read-only now: it guards nothing.
                logLine(QStringLiteral("the lock file %1 is left from a copy that has ended and can't be removed; "
                                       "starting without it")
                            .arg(it->path));
                it = pending.erase(it);
                continue;
            }
            if (!holder.lockedOpen) {
                // A copy makes its file and locks it a moment later: one
                // found unlocked a while apart is nobody's.
                const Clock::time_point now = Clock::now();
                if (!it->unlockedSince) it->unlockedSince = now;
                if (now - *it->unlockedSince >= unlockedLongEnough && it->lock->removeStaleLockFile() &&
                    it->lock->tryLock(0)) {
                    logLine(QStringLiteral("took over a lock no running copy held"));
                    taken.push_back(std::move(it->lock));
                    it = pending.erase(it);
                    continue;
                }
            } else {
                it->unlockedSince.reset();
            }
            if (holder.lockedOpen && holder.pid && displayServerGone(it->path, *holder.pid)) {
                orphan = std::make_pair(it->path, *holder.pid);
            }
            ++it;
        }
        if (pending.empty()) return runs();
        if (askToShow(socket, end) == Asked::shown) {
            claim.outcome = Outcome::shown;
            return claim;
        }
        if (orphan) {
            // Its display is gone: it cannot answer for long, if at all.
            if (orphanEnd == Clock::time_point::max()) orphanEnd = std::min(end, Clock::now() + orphanGrace);
            if (Clock::now() >= orphanEnd) {
                if (!endOrphan(orphan->first, orphan->second)) break;
                orphanEnd = Clock::time_point::max();
                end = std::max(end, Clock::now() + std::chrono::milliseconds(retryMs));
                continue;
            }
        }
        if (Clock::now() >= end) break;
        QThread::msleep(static_cast<unsigned long>(std::min(retryMs, msLeft(end))));
    }
    // Nobody answered. A lock that names a live process may still be a
    // crashed copy's whose number was reused (or unreadable, cut short by the
    // crash): it goes only when no process holds it open.
    for (auto it = pending.begin(); it != pending.end();) {
        if (!holderOf(it->path).lockedOpen && it->lock->removeStaleLockFile() && it->lock->tryLock(0)) {
            logLine(QStringLiteral("took over a lock no running copy held"));
            taken.push_back(std::move(it->lock));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    if (pending.empty()) return runs();
    claim.outcome = Outcome::noAnswer;
    return claim;
}

SingleInstance::SingleInstance(std::vector<std::unique_ptr<QLockFile>> locks, const QString& socket, bool listen)
    : locks_(std::move(locks)),
      server_(new LocalLineServer(longestLine, std::chrono::milliseconds(peerWaitMs), this)) {
    // Without a lock the socket name is not this copy's to take.
    if (!listen || locks_.empty()) return;
    // The holder of the lock owns the socket name: a crashed copy's socket
    // file is left over and in the way (listen removes it).
    const auto answer = [this](const QByteArray& request) {
        if (request != showRequest) return QByteArray();
        if (onShowPanel) onShowPanel();
        return shownAnswer;
    };
    if (!server_->listen(socket, answer)) {
        logLine(QStringLiteral("can't listen on %1 (%2): a later start can't show this one's panel")
                    .arg(socket, server_->errorString()));
        return;
    }
}

void SingleInstance::recordDisplayServer(qint64 serverPid) {
    const std::optional<qint64> start = startOf(serverPid);
    if (!start) return;
    const QByteArray line = QByteArray::number(static_cast<qint64>(::getpid())) + ' ' +
                            QByteArray::number(serverPid) + ' ' + QByteArray::number(*start) + '\n';
    for (const auto& lock : locks_) {
        const QString path = displayRecordPath(lock->fileName());
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(line) == line.size() && file.commit()) {
            records_.append(path);
        }
    }
}

SingleInstance::~SingleInstance() {
    // The socket first: once the lock is free, the next copy may listen.
    server_->close();
    for (const QString& record : records_) QFile::remove(record);
    for (const auto& lock : locks_) lock->unlock();
}

bool SingleInstance::listening() const { return server_->isListening(); }

}  // namespace tipwell
