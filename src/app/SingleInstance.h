#pragma once
// One running copy per store folder. The first start holds two lock files:
// one in the folder's State/, which older builds also look at, and one in
// the user's runtime folder named after the store folder, which holds when
// the data folder is deleted under the running copy. It listens on a local
// socket named after the folder; a later start finds a lock held, asks the
// running copy over that socket to show its panel, and ends without touching
// the store. A lock nobody holds any more (a crash, a kill) never stops a
// start, even where it cannot be removed; a copy whose X server has gone (a
// session that ended under a hung copy) is ended by the next start. Main
// thread only; `claim` blocks for at most its deadline.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;

namespace tipwell {

class LocalLineServer;

class SingleInstance : public QObject {
public:
    enum class Outcome {
        // This start runs: it holds the locks (or those it could not make
        // could hold nothing, and then nothing stops it).
        first,
        // Another copy holds the lock and showed its panel.
        shown,
        // Another copy holds the lock and did not answer in time.
        noAnswer,
    };
    struct Claim {
        Outcome outcome = Outcome::first;
        // The held guard, with `first` only; it lets go when destroyed.
        std::unique_ptr<SingleInstance> guard;
    };

    // How long a later start waits for the running copy's answer.
    static constexpr std::chrono::milliseconds answerDeadline{5000};
    // How long a copy whose X server is gone gets to end by itself.
    static constexpr std::chrono::milliseconds orphanGrace{1000};

    // Takes the locks of `storeFolder`, or asks their holder to show the panel.
    static Claim claim(const QString& storeFolder, std::chrono::milliseconds deadline = answerDeadline);
    // The same claim, its locks (synced to disk as they are made) taken and
    // the holder asked on a thread of its own from now on, so that it costs
    // a start nothing while the application starts beside it. The answer
    // waits for that thread and makes the guard on the thread calling it
    // (the main thread). Starts no Qt object on that thread: may run before
    // the application exists, once the main thread has touched Qt's thread
    // data (QThread::currentThread()).
    static std::function<Claim()> claimAhead(const QString& storeFolder,
                                             std::chrono::milliseconds deadline = answerDeadline);

    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // A later start's request to show the panel; called on the main thread.
    std::function<void()> onShowPanel;

    // Whether a later start can reach this copy.
    bool listening() const;

    // Notes beside each held lock which process serves this copy's display
    // (the X server), so that a later start can tell when that has gone.
    void recordDisplayServer(qint64 serverPid);

    // The lock file of a store folder, in its State/.
    static QString lockPath(const QString& storeFolder);
    // The lock of a store folder in the user's runtime folder; empty when
    // there is none.
    static QString userLockPath(const QString& storeFolder);
    // Where the holder of `lockFile` notes its display server.
    static QString displayRecordPath(const QString& lockFile);
    // The socket of a store folder: in the user's runtime folder, named after
    // the store folder, or in the store's State/ when there is no runtime
    // folder.
    static QString socketPath(const QString& storeFolder);

private:
    // What a claim leaves before the guard is made.
    struct Taken {
        Outcome outcome = Outcome::first;
        std::vector<std::unique_ptr<QLockFile>> locks;
        QString socket;
    };
    static Taken take(const QString& storeFolder, std::chrono::milliseconds deadline);
    static Claim finish(Taken taken);

    SingleInstance(std::vector<std::unique_ptr<QLockFile>> locks, const QString& socket, bool listen);

    std::vector<std::unique_ptr<QLockFile>> locks_;  // none when no lock file could be made
    QStringList records_;                            // display records written beside them
    LocalLineServer* server_ = nullptr;              // a child
};

}  // namespace tipwell
