// One copy per store folder: a later claim on a held folder reaches the
// holder instead of running; a lock left by a dead copy never stops a start;
// separate folders (each test's own store) never meet.

#include "app/SingleInstance.h"
#include "model/Log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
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
