#include "app/RuleFileWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace tipwell {

RuleFileWatcher::RuleFileWatcher(QObject* parent) : QObject(parent) {}

RuleFileWatcher::~RuleFileWatcher() = default;

void RuleFileWatcher::arm(const QString& base, const QString& packsDir, const QString& settingsPath) {
    // A fresh watcher: QFileSystemWatcher keeps stale entries for files that
    // were renamed away, and re-adding them would be refused.
    watcher_ = std::make_unique<QFileSystemWatcher>();
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, &RuleFileWatcher::changed);
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, &RuleFileWatcher::changed);
    watched_.clear();

    QStringList places{base, packsDir, settingsPath};
    const QDir packs(packsDir);
    const QStringList entries = packs.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (QFileInfo(entry).suffix() == QLatin1String("json")) {
            places << packs.filePath(entry);
        }
    }
    for (const QString& place : places) {
        const QFileInfo info(place);
        // Only folders and regular files: a FIFO named like a pack is no pack.
        if (!info.exists() || !(info.isDir() || info.isFile())) {
            continue;
        }
        if (watcher_->addPath(place)) {
            watched_ << place;
        }
    }
}

}  // namespace tipwell
