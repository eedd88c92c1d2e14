// One copy per store folder: a later claim on a held folder reaches the
// holder instead of running; a lock left by a dead copy never stops a start;
// separate folders (each test's own store) never meet.

#include "app/SingleInstance.h"
#include "model/Log.h"
#include "support/ReadOnlyFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

using namespace tipwell;
using namespace std::chrono_literals;

namespace {

using Outcome = SingleInstance::Outcome;

// A later start, as another process would make it: on its own thread, while
// this one's event loop lets the holder answer.
Outcome claimFromAnotherThread(const QString& folder) {
    std::atomic<bool> done{false};
    Outcome outcome = Outcome::first;
    std::thread later([&] {
        SingleInstance::Claim claim = SingleInstance::claim(folder, 30s);
        outcome = claim.outcome;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000)) << "the later start did not end";
    later.join();
    return outcome;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Leaves the lock file and the listening socket of a copy that is then
// killed, as a crash or `kill -9` leaves them.
void leaveAKilledCopysFiles(const QString& folder) {
    QDir().mkpath(folder + QStringLiteral("/State"));
    const QByteArray lock = QFile::encodeName(SingleInstance::lockPath(folder));
    const QByteArray socketPath = QFile::encodeName(SingleInstance::socketPath(folder));
    ASSERT_LT(socketPath.size(), static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only what is safe after a fork: no Qt.
        const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) ::_exit(1);
        char line[64];
        const int length = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(::getpid()));
        if (::write(fd, line, static_cast<size_t>(length)) != length) ::_exit(1);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0) {
            ::_exit(1);
        }
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child could not make its files";
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::lockPath(folder)));
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::socketPath(folder)));
}

// A copy that holds the store's lock and never answers, as one left hung by
// a session that ended; it noted `serverPid` (started at `serverStart`) as
// its display's server. Answers its process, which the caller reaps.
pid_t startAHungCopy(const QString& folder, qint64 serverPid, qint64 serverStart) {
    QDir().mkpath(folder + QStringLiteral("/State"));
    const QByteArray lock = QFile::encodeName(SingleInstance::lockPath(folder));
    const QByteArray record = QFile::encodeName(SingleInstance::displayRecordPath(SingleInstance::lockPath(folder)));
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what is safe after a fork: no Qt.
        const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
        char line[96];
        int length = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(::getpid()));
        if (::write(fd, line, static_cast<size_t>(length)) != length) ::_exit(1);
        const int noted = ::open(record.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        length = std::snprintf(line, sizeof line, "%d %lld %lld\n", static_cast<int>(::getpid()),
                               static_cast<long long>(serverPid), static_cast<long long>(serverStart));
        if (noted < 0 || ::write(noted, line, static_cast<size_t>(length)) != length) ::_exit(1);
        ::close(noted);
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool ok = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!ok && child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// The start time /proc gives a process, as the program reads it.
qint64 startOf(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toLongLong();
}

}  // namespace

TEST(SingleInstance, ASecondClaimOnOneFolderIsRefusedAndShowsTheFirstsPanel) {
    QTemporaryDir store;
    SingleInstance::Claim first = SingleInstance::claim(store.path());
    ASSERT_EQ(first.outcome, Outcome::first);
    ASSERT_TRUE(first.guard);
    ASSERT_TRUE(first.guard->listening());
    int shown = 0;
    first.guard->onShowPanel = [&] { ++shown; };

    EXPECT_EQ(claimFromAnotherThread(store.path()), Outcome::shown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(claimFromAnotherThread(store.path()), Outcome::shown) << "asked again, answered again";
    EXPECT_EQ(shown, 2);

    // Quitting lets go of the folder: the next start runs.
    first.guard.reset();
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::lockPath(store.path())));
    SingleInstance::Claim next = SingleInstance::claim(store.path());
    EXPECT_EQ(next.outcome, Outcome::first);
    EXPECT_TRUE(next.guard && next.guard->listening());
}

TEST(SingleInstance, AClaimMadeAheadOnItsOwnThreadEndsAsAClaimMadeInPlace) {
    QTemporaryDir store;
    // Nobody holds the folder: the guard is made on the thread that asks for
    // the answer, where its socket is served.
    std::function<SingleInstance::Claim()> ahead = SingleInstance::claimAhead(store.path());
    SingleInstance::Claim first = ahead();
    ASSERT_EQ(first.outcome, Outcome::first);
    ASSERT_TRUE(first.guard && first.guard->listening());
    EXPECT_EQ(first.guard->thread(), QThread::currentThread());
    int shown = 0;
    first.guard->onShowPanel = [&] { ++shown; };

    // A later start's claim ahead reaches the holder while this thread's
    // event loop runs, before anybody asks for its answer.
    std::function<SingleInstance::Claim()> later = SingleInstance::claimAhead(store.path(), 30s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 30000)) << "the holder was asked from the other thread";
    const SingleInstance::Claim answered = later();
    EXPECT_EQ(answered.outcome, Outcome::shown);
    EXPECT_FALSE(answered.guard);
}

TEST(SingleInstance, AHolderThatDoesNotAnswerKeepsItsLockAndTheLaterStartEnds) {
    QTemporaryDir store;
    SingleInstance::Claim first = SingleInstance::claim(store.path());
    ASSERT_EQ(first.outcome, Outcome::first);
    // This thread runs no event loop while it asks: the holder is as busy as
    // a hung copy.
    SingleInstance::Claim later = SingleInstance::claim(store.path(), 300ms);
    EXPECT_EQ(later.outcome, Outcome::noAnswer);
    EXPECT_FALSE(later.guard);
    EXPECT_TRUE(QFileInfo::exists(SingleInstance::lockPath(store.path())));
}

TEST(SingleInstance, TheFilesOfAKilledCopyAreTakenOver) {
    QTemporaryDir store;
    leaveAKilledCopysFiles(store.path());
    if (::testing::Test::HasFatalFailure()) return;

    SingleInstance::Claim claim = SingleInstance::claim(store.path(), 30s);
    ASSERT_EQ(claim.outcome, Outcome::first);
    ASSERT_TRUE(claim.guard);
    EXPECT_TRUE(claim.guard->listening()) << "the dead copy's socket file is out of the way";
    int shown = 0;
    claim.guard->onShowPanel = [&] { ++shown; };
    EXPECT_EQ(claimFromAnotherThread(store.path()), Outcome::shown);
    EXPECT_EQ(shown, 1);
}

// A lock file no process holds open, though it names a live one (its number
// reused after a crash) or nothing readable (cut short by the crash), is
// taken once nobody has answered.
TEST(SingleInstance, ALockNoProcessHoldsIsTakenOverOnceNobodyAnswers) {
    QByteArray livingProcess;
    {
        QTemporaryDir scratch;
        QLockFile real(scratch.filePath(QStringLiteral("real.lock")));
        ASSERT_TRUE(real.tryLock(0));
        QFile file(real.fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        livingProcess = file.readAll();
        ASSERT_FALSE(livingProcess.isEmpty());
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"names this live process", livingProcess}, {"empty", QByteArray()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir store;
        QDir().mkpath(store.filePath(QStringLiteral("State")));
        writeFile(SingleInstance::lockPath(store.path()), c.bytes);
        QStringList logged;
        const LogSink previous = setLogSink([&](const QString& line) { logged.append(line); });
        SingleInstance::Claim claim = SingleInstance::claim(store.path(), 300ms);
        setLogSink(previous);
        EXPECT_EQ(claim.outcome, Outcome::first);
        EXPECT_TRUE(claim.guard && claim.guard->listening());
        EXPECT_EQ(logged, QStringList{QStringLiteral("Tipwell: took over a lock no running copy held")});
    }
}

TEST(SingleInstance, TwoStoreFoldersDoNotMeet) {
    QTemporaryDir one, two;
    ASSERT_NE(SingleInstance::socketPath(one.path()), SingleInstance::socketPath(two.path()));
    SingleInstance::Claim first = SingleInstance::claim(one.path());
    SingleInstance::Claim second = SingleInstance::claim(two.path());
    ASSERT_EQ(first.outcome, Outcome::first);
    ASSERT_EQ(second.outcome, Outcome::first);
    int shownOne = 0, shownTwo = 0;
    first.guard->onShowPanel = [&] { ++shownOne; };
    second.guard->onShowPanel = [&] { ++shownTwo; };

    EXPECT_EQ(claimFromAnotherThread(two.path()), Outcome::shown);
    EXPECT_EQ(shownOne, 0);
    EXPECT_EQ(shownTwo, 1);
}

TEST(SingleInstance, OneStoreReachedThroughALinkIsOneStore) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("Tipwell"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));
    SingleInstance::Claim first = SingleInstance::claim(real);
    ASSERT_EQ(first.outcome, Outcome::first);
    int shown = 0;
    first.guard->onShowPanel = [&] { ++shown; };
    EXPECT_EQ(claimFromAnotherThread(link), Outcome::shown);
    EXPECT_EQ(shown, 1);
}

TEST(SingleInstance, AKilledCopysLockInAReadOnlyStoreNeverStopsAStart) {
    QTemporaryDir store;
    leaveAKilledCopysFiles(store.path());
    if (::testing::Test::HasFatalFailure()) return;
    test::ReadOnlyFolder readOnly(store.path());
    if (!readOnly.readOnly()) GTEST_SKIP() << "the store could not be made read-only here";

    QStringList logged;
    const LogSink previous = setLogSink([&](const QString& line) { logged.append(line); });
    const auto before = std::chrono::steady_clock::now();
    SingleInstance::Claim claim = SingleInstance::claim(store.path());
    const auto took = std::chrono::steady_clock::now() - before;
    setLogSink(previous);
    ASSERT_EQ(claim.outcome, Outcome::first);
    EXPECT_LT(took, 1s) << "waited for an answer from a copy that has ended";
    EXPECT_TRUE(logged.join(u'\n').contains(QStringLiteral("is left from a copy that has ended and can't be removed")))
        << logged.join(u'\n').toStdString();
    // The runtime folder's lock still makes it the one copy.
    ASSERT_TRUE(claim.guard && claim.guard->listening());
    int shown = 0;
    claim.guard->onShowPanel = [&] { ++shown; };
    EXPECT_EQ(claimFromAnotherThread(store.path()), Outcome::shown);
    EXPECT_EQ(shown, 1);
}

TEST(SingleInstance, DeletingTheStoreFolderLetsNoSecondCopyStart) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("Tipwell"));
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_FALSE(SingleInstance::userLockPath(store).isEmpty());
    SingleInstance::Claim first = SingleInstance::claim(store);
    ASSERT_EQ(first.outcome, Outcome::first);
    int shown = 0;
    first.guard->onShowPanel = [&] { ++shown; };
    ASSERT_TRUE(QDir(store).removeRecursively());

    EXPECT_EQ(claimFromAnotherThread(store), Outcome::shown);
    EXPECT_EQ(shown, 1);
    first.guard.reset();
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::userLockPath(store))) << "quitting lets go of it";
}

// A copy that holds the lock and does not answer is ended by the next start
// only when the X server it noted is gone; one whose server still runs (the
// same display, or another live session's) is left alone.
TEST(SingleInstance, AHungCopyIsEndedOnlyWhenItsDisplayServerIsGone) {
    // A server that has gone: a process that ran and ended.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        for (;;) ::pause();
    }
    const qint64 goneStart = startOf(gone);
    ::kill(gone, SIGKILL);
    ::waitpid(gone, nullptr, 0);
    const struct {
        const char* name;
        qint64 server;
        qint64 start;
        Outcome outcome;
    } cases[] = {
        {"server gone", gone, goneStart, Outcome::first},
        {"its number taken by another process", ::getpid(), startOf(::getpid()) + 1, Outcome::first},
        {"server still runs", ::getpid(), startOf(::getpid()), Outcome::noAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir store;
        const pid_t hung = startAHungCopy(store.path(), c.server, c.start);
        ASSERT_GT(hung, 0);
        QStringList logged;
        const LogSink previous = setLogSink([&](const QString& line) { logged.append(line); });
        const auto before = std::chrono::steady_clock::now();
        SingleInstance::Claim claim = SingleInstance::claim(store.path(), 3s);
        const auto took = std::chrono::steady_clock::now() - before;
        setLogSink(previous);
        EXPECT_EQ(claim.outcome, c.outcome) << logged.join(u'\n').toStdString();
        int status = 0;
        if (c.outcome == Outcome::first) {
            EXPECT_EQ(::waitpid(hung, &status, 0), hung);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            EXPECT_LT(took, 3s) << "the orphan's grace is short";
            ASSERT_TRUE(claim.guard);
            EXPECT_TRUE(claim.guard->listening());
        } else {
            EXPECT_EQ(::waitpid(hung, &status, WNOHANG), 0) << "a copy on a live display was ended";
            ::kill(hung, SIGKILL);
            ::waitpid(hung, nullptr, 0);
        }
    }
}

TEST(SingleInstance, TheHolderNotesItsDisplayServerAndTakesTheNoteAwayWhenItGoes) {
    QTemporaryDir store;
    SingleInstance::Claim claim = SingleInstance::claim(store.path());
    ASSERT_EQ(claim.outcome, Outcome::first);
    claim.guard->recordDisplayServer(::getppid());
    const QString record = SingleInstance::displayRecordPath(SingleInstance::lockPath(store.path()));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].toLongLong(), ::getpid());
    EXPECT_EQ(fields[1].toLongLong(), ::getppid());
    EXPECT_EQ(fields[2].toLongLong(), startOf(::getppid()));
    file.close();
    claim.guard.reset();
    EXPECT_FALSE(QFileInfo::exists(record));
}
