#pragma once
// The applications' desktop files, read into memory on a thread of the
// index's own, from the first question (or prepare()) on: what a click's application is matched against (its id,
// StartupWMClass, the program its Exec runs). A click never reads the
// folders; the index looks at their times again at most every `recheck`,
// and reads them again only when one of them changed. A question waits for
// a read in progress at most `wait` (a read that outlasted one wait is not
// waited for again), then takes what was read before (nothing, before the
// first read ends), so that a folder tree of any size never holds up its
// caller for long.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tipwell {

class DesktopFileIndex {
public:
    struct Entry {
        QString id;    // "org.xfce.mousepad"; a subfolder's name joins with "-"
        QString path;
        QString name;  // the localized Name, empty when it has none
        QString startupWmClass;
        QString program;  // the base name of the program Exec runs
    };

    // Bounds on what the folders cost to read, however they are filled. A
    // desktop file is a few kilobytes (some 24 KB with every translation);
    // a desktop has a few hundred of them in a few folders.
    // One folder of the list reads at most half of the files and bytes, and
    // its own share of folders and entries.
    static constexpr qint64 maxFileBytes = 1024 * 1024;
    static constexpr qint64 maxTotalBytes = 16 * 1024 * 1024;
    static constexpr int maxFiles = 4000;
    static constexpr int maxFolders = 300;
    static constexpr int maxDepth = 3;
    // Folder entries looked at in one folder of the list, files and folders
    // of any name.
    static constexpr int maxListed = 5000;

    static constexpr std::chrono::milliseconds defaultWait{20};

    // `folders` in order of precedence (the first one's file of an id wins).
    explicit DesktopFileIndex(QStringList folders, std::chrono::milliseconds recheck = std::chrono::seconds(3),
                              QString locale = {}, std::chrono::milliseconds wait = defaultWait);
    ~DesktopFileIndex();
    DesktopFileIndex(const DesktopFileIndex&) = delete;
    DesktopFileIndex& operator=(const DesktopFileIndex&) = delete;

    // The program an Exec line runs: its first word's base name, past an
    // "env" and its VAR=value words; empty when there is none.
    static QString execProgram(const QString& exec);

    std::optional<Entry> byId(const QString& id);
    // Entries whose StartupWMClass is exactly `wmClass`, by id.
    QList<Entry> byStartupWmClass(const QString& wmClass);
    // Entries whose Exec runs a program of this base name, by id.
    QList<Entry> byProgram(const QString& program);
    // The entry named after a window class: the class itself as an id, the
    // lower-cased class, else the one reverse-DNS id ending in
    // ".<lower-cased class>".
    std::optional<Entry> byClassName(const QString& wmClass);

    // The desktop-file id of a file in one of the folders, else nothing.
    std::optional<QString> idOfPath(const QString& path) const;
    const QStringList& folders() const { return folders_; }
    // Starts the first read, if none has started, without waiting for it.
    void prepare();
    // How many times the folders were read, for tests and benchmarks.
    int scanCount();
    // The same after looking at the folders again when that is due, as a
    // question does: an answer found before stands while this is unchanged.
    int scanCountNow();
    // Waits until no read is asked for or running (tests and benchmarks).
    void settle();

private:
    struct Snapshot {
        QHash<QString, Entry> byId;
        QList<QString> ids;  // sorted
        // Every folder read, each with its modification time (nanoseconds;
        // -1 when absent, -2 when it changed while read).
        QHash<QString, qint64> times;
    };

    // What was read last, after asking for a recheck when it is due and
    // waiting for a read in progress at most `wait_`.
    std::shared_ptr<const Snapshot> current();
    void run();
    Snapshot scan();
    static QHash<QString, qint64> timesNow(const QHash<QString, qint64>& times);
    // One log line per kind of bound, for the index's life (worker thread).
    void tellOnce(const QString& kind, const QString& line);

    const QStringList folders_;
    const std::chrono::milliseconds recheck_;
    const QString locale_;
    const std::chrono::milliseconds wait_;

    std::mutex mutex_;
    std::condition_variable wake_;  // a read is asked for, or the end
    std::condition_variable done_;  // a read ended
    bool requested_ = false;
    bool busy_ = false;
    bool stop_ = false;
    int scans_ = 0;
    quint64 reads_ = 0;     // reads asked for
    quint64 gaveUpOn_ = 0;  // the read a question stopped waiting for
    std::chrono::steady_clock::time_point lastCheck_;
    std::shared_ptr<const Snapshot> snapshot_;

    std::atomic<bool> stopping_{false};
    QSet<QString> told_;  // the worker's own
    std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace tipwell
