#pragma once
// The applications' desktop files, read once into memory: what a click's
// application is matched against (its id, StartupWMClass, the program its
// Exec runs). A click never reads the folders; the index looks at them again
// only when one of them changed, and then at most every `recheck`.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <optional>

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

    // `folders` in order of precedence (the first one's file of an id wins).
    explicit DesktopFileIndex(QStringList folders, std::chrono::milliseconds recheck = std::chrono::seconds(3),
                              QString locale = {});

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
    // How many times the folders were read, for tests and benchmarks.
    int scanCount();

private:
    void refreshIfChanged();  // under the mutex
    void scan();
    // Every folder read, each with its modification time (nanoseconds; -1
    // when absent).
    QHash<QString, qint64> folderTimes() const;

    const QStringList folders_;
    const std::chrono::milliseconds recheck_;
    const QString locale_;

    std::mutex mutex_;
    bool scanned_ = false;
    int scans_ = 0;
    std::chrono::steady_clock::time_point lastCheck_;
    QHash<QString, qint64> times_;
    QHash<QString, Entry> byId_;
    QList<QString> ids_;  // sorted
};

}  // namespace tipwell
