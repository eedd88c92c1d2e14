#include "store/StateFiles.h"

#include "model/GuardedFile.h"
#include "model/Json.h"
#include "model/Log.h"
#include "store/StoreFiles.h"
#include "store/StoreWrites.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tipwell {
namespace {

using ReadResult = GuardedFile::Result;

}  // namespace

StateFiles::StateFiles(const QString& base, QString stateDir, StoreWrites& writes)
    : stateDir_(std::move(stateDir)),
      overridesPath_(base + QStringLiteral("/overrides.json")),
      statsPath_(stateDir_ + QStringLiteral("/stats.json")),
      savingsPath_(stateDir_ + QStringLiteral("/savings.json")),
      writes_(writes),
      now_([] { return QDateTime::currentDateTime(); }) {}

void StateFiles::noteKnown(const QString& path) {
    refused_.remove(path);
    refusalLogged_.remove(path);
    known_.insert(path);
}

template <typename T>
std::optional<T> StateFiles::load(const QString& path) {
    const ReadResult read = GuardedFile::read(path, StoreFiles::maxFileBytes);
    if (read.status == ReadResult::Status::missing) {
        // Nothing there, so nothing a save could destroy.
        noteKnown(path);
        return std::nullopt;
    }
    if (read.ok()) {
        if (const auto object = Json::parseObject(read.bytes)) {
            if (auto value = T::fromJson(*object)) {
                noteKnown(path);
                return value;
            }
        }
        keepBrokenCopy(path, read.bytes);
    } else {
        moveAside(path, read.error);
    }
    return std::nullopt;
}

template std::optional<Stats> StateFiles::load<Stats>(const QString& path);
template std::optional<Savings> StateFiles::load<Savings>(const QString& path);
template std::optional<PackOverrides> StateFiles::load<PackOverrides>(const QString& path);

void StateFiles::keepBrokenCopy(const QString& path, const std::optional<QByteArray>& bytes) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString stem = info.completeBaseName();
    const QString brokenDir = stateDir_ + QStringLiteral("/broken");
    QDir().mkpath(brokenDir);

    QString kept;
    if (bytes) {
        // The same broken bytes found on every reload need one copy, not one each time.
        static const QString pattern = QStringLiteral("^%1-\\d{8}-\\d{6}\\.json$");
        const QRegularExpression copyName(pattern.arg(QRegularExpression::escape(stem)));
        QString newest;
        const QStringList entries = QDir(brokenDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& entry : entries) {
            if (copyName.match(entry).hasMatch() && entry > newest) newest = entry;
        }
        if (!newest.isEmpty()) {
            const ReadResult earlier =
                GuardedFile::read(brokenDir + QLatin1Char('/') + newest, StoreFiles::maxFileBytes);
            if (earlier.ok() && earlier.bytes == *bytes) kept = newest;
        }
        if (kept.isEmpty()) {
            const QString copy = stem + QLatin1Char('-') + now_().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                 QStringLiteral(".json");
            if (writes_.createFile(brokenDir + QLatin1Char('/') + copy, *bytes) ==
                StoreFiles::CreateResult::created) {
                kept = copy;
            }
        }
    }

    if (!kept.isEmpty()) {
        logLine(name + QStringLiteral(" is unreadable, kept a copy as broken/") + kept);
        noteKnown(path);
        noteSetAside(path, QStringLiteral("%1 could not be read and starts afresh; a copy is kept as %2")
                               .arg(writes_.shownName(path),
                                    writes_.shownName(brokenDir + QLatin1Char('/') + kept)));
    } else {
        logLine(name + QStringLiteral(" is unreadable, could not keep a copy"));
        refused_.insert(path);
    }
}

void StateFiles::moveAside(const QString& path, const QString& why) {
    // Never read, so never copied: only a rename gets a file of any size, a
    // folder or a FIFO out of the way of this run's saves.
    const QFileInfo info(path);
    const QString brokenDir = stateDir_ + QStringLiteral("/broken");
    const QString stem =
        info.completeBaseName() + QLatin1Char('-') + now_().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString unreadable = info.fileName() + QStringLiteral(" is unreadable (") + why + QStringLiteral("), ");
    QString error;
    const std::optional<QString> moved = StoreFiles::moveAside(path, brokenDir, stem, &error);
    if (!moved) {
        logLine(unreadable + QStringLiteral("could not move it aside (") + error + u')');
        refused_.insert(path);
        return;
    }
    logLine(unreadable + QStringLiteral("moved it to broken/") + *moved);
    noteKnown(path);
    noteSetAside(path, QStringLiteral("%1 could not be read (%2) and starts afresh; it was moved to %3")
                           .arg(writes_.shownName(path), why,
                                writes_.shownName(brokenDir + QLatin1Char('/') + *moved)));
}

void StateFiles::noteSetAside(const QString& path, const QString& line) {
    // One line per file: the latest of the run.
    setAside_.insert(path, line);
    if (onSetAside_) onSetAside_(setAside());
}

QStringList StateFiles::setAside() const {
    QStringList lines;
    for (auto it = setAside_.cbegin(); it != setAside_.cend(); ++it) lines.append(it.value());
    return lines;
}

bool StateFiles::saveState(const QString& path, const QByteArray& bytes) {
    if (refused_.contains(path)) {
        if (!refusalLogged_.contains(path)) {
            refusalLogged_.insert(path);
            logLine(QFileInfo(path).fileName() +
                    QStringLiteral(" not saved: its unreadable contents could not be kept, so it stays as it is"));
        }
        return false;
    }
    if (!known_.contains(path)) {
        // Not read this run: only a file that is not there may be written.
        switch (writes_.createFile(path, bytes)) {
        case StoreFiles::CreateResult::created: known_.insert(path); return true;
        case StoreFiles::CreateResult::failed: return false;
        case StoreFiles::CreateResult::exists: break;
        }
        if (!unknownLogged_.contains(path)) {
            unknownLogged_.insert(path);
            logLine(QFileInfo(path).fileName() +
                    QStringLiteral(" not saved: this run has not read it, so it stays as it is"));
        }
        return false;
    }
    return writes_.writeFile(path, bytes);
}

bool StateFiles::save(const PackOverrides& overrides) {
    return saveState(overridesPath_, Json::write(overrides.toJson()));
}
bool StateFiles::save(const Stats& stats) { return saveState(statsPath_, Json::write(stats.toJson())); }
bool StateFiles::save(const Savings& savings) { return saveState(savingsPath_, Json::write(savings.toJson())); }

}  // namespace tipwell
