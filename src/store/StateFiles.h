#pragma once
// The counters in State/ and the pack edits in overrides.json: files the
// program alone writes, set aside when they cannot be read so that counting
// starts afresh, and never replaced while their contents are unknown.

#include "model/Savings.h"
#include "model/Settings.h"
#include "store/PackOverrides.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tipwell {

class StoreWrites;

class StateFiles {
public:
    StateFiles(const QString& base, QString stateDir, StoreWrites& writes);

    const QString& stateDir() const { return stateDir_; }
    const QString& overridesPath() const { return overridesPath_; }
    const QString& statsPath() const { return statsPath_; }
    const QString& savingsPath() const { return savingsPath_; }

    // Reads one state file. A missing file gives nothing quietly; a file that
    // does not decode gives nothing, is copied to State/broken and logged, and
    // is not overwritten this run unless a copy was kept; one that cannot be
    // read at all (too big, a folder, a FIFO) is moved to State/broken.
    template <typename T>
    std::optional<T> load(const QString& path);
    std::optional<Stats> loadStats() { return load<Stats>(statsPath_); }
    std::optional<Savings> loadSavings() { return load<Savings>(savingsPath_); }
    std::optional<PackOverrides> loadOverrides() { return load<PackOverrides>(overridesPath_); }

    // A file this run has neither loaded nor seen missing is never replaced
    // (false, logged once): its contents are unknown to the caller and would
    // be lost.
    bool save(const PackOverrides& overrides);
    bool save(const Stats& stats);
    bool save(const Savings& savings);

    // Files this run found unreadable and set aside (copied, or moved when
    // they could not even be read): one line for the user each, told to the
    // observer at every change.
    using SetAsideObserver = std::function<void(const QStringList& lines)>;
    void setSetAsideObserver(SetAsideObserver observer) { onSetAside_ = std::move(observer); }
    QStringList setAside() const;

    // The clock that names copies in State/broken (tests set a fixed one).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

private:
    bool saveState(const QString& path, const QByteArray& bytes);
    void moveAside(const QString& path, const QString& why);
    void noteSetAside(const QString& path, const QString& line);
    void keepBrokenCopy(const QString& path, const std::optional<QByteArray>& bytes);
    // The file's contents are known to this run again.
    void noteKnown(const QString& path);

    QString stateDir_;
    QString overridesPath_;
    QString statsPath_;
    QString savingsPath_;
    StoreWrites& writes_;
    std::function<QDateTime()> now_;
    QSet<QString> refused_;         // state files whose unreadable contents could not be kept
    QSet<QString> refusalLogged_;
    QSet<QString> known_;           // state files this run has loaded, seen missing or written
    QSet<QString> unknownLogged_;
    QMap<QString, QString> setAside_;  // path of a state file set aside -> the line for the user
    SetAsideObserver onSetAside_;
};

extern template std::optional<Stats> StateFiles::load<Stats>(const QString& path);
extern template std::optional<Savings> StateFiles::load<Savings>(const QString& path);
extern template std::optional<PackOverrides> StateFiles::load<PackOverrides>(const QString& path);

}  // namespace tipwell
