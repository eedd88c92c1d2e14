#pragma once
// One running copy per store folder. The first start holds a lock file in the
// folder's State/ and listens on a local socket named after the folder; a
// later start on the same folder finds the lock held, asks the running copy
// over that socket to show its panel, and ends without touching the store.
// A lock whose owner is gone (a crash, a kill) is taken over. Main thread
// only; `claim` blocks for at most its deadline.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tipwell {

class SingleInstance : public QObject {
public:
    enum class Outcome {
        // This start runs: it holds the lock (or none could be made at all,
        // and then nothing stops it).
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

    // Takes the lock of `storeFolder`, or asks its holder to show the panel.
    static Claim claim(const QString& storeFolder, std::chrono::milliseconds deadline = answerDeadline);

    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // A later start's request to show the panel; called on the main thread.
    std::function<void()> onShowPanel;

    // Whether a later start can reach this copy.
    bool listening() const;

    // The lock file of a store folder.
    static QString lockPath(const QString& storeFolder);
    // The socket of a store folder: in the user's runtime folder, named after
    // the store folder, or in the store's State/ when there is no runtime
    // folder.
    static QString socketPath(const QString& storeFolder);

private:
    SingleInstance(std::unique_ptr<QLockFile> lock, const QString& socket);
    void accept();
    void serve(QLocalSocket* peer);

    std::unique_ptr<QLockFile> lock_;  // none when no lock file could be made
    QLocalServer* server_ = nullptr;   // a child
};

}  // namespace tipwell
