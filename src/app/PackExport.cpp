#include "app/PackExport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tipwell::PackExport {

std::optional<Pack> build(const AppGroup& group, const QList<Pack>& loaded, const PackOverrides& overrides) {
    QStringList files;
    for (const PackRow& row : group.packs) {
        files << row.file;
    }
    QList<Pack> packs;
    for (const Pack& pack : loaded) {
        if (files.contains(pack.file)) {
            packs << overrides.apply(pack);
        }
    }
    if (packs.isEmpty()) {
        return std::nullopt;
    }
    const Pack& first = packs.first();
    Pack merged;
    merged.name = group.name;
    if (group.bundleId) {
        merged.apps = QStringList{*group.bundleId};
    } else {
        merged.apps = first.apps;
    }
    merged.sites = first.sites;
    merged.appName = group.name;
    merged.version = 1;
    for (const Pack& pack : packs) {
        if (pack.enableWebAccessibility.value_or(false)) {
            merged.enableWebAccessibility = true;
        }
        merged.rules << pack.rules;
    }
    return merged;
}

QString fileName(const QString& groupName) {
    QString name = groupName;
    for (QChar& c : name) {
        if (c == u'/' || c.category() == QChar::Other_Control) {
            c = u'-';
        }
    }
    return name + QStringLiteral(".json");
}

QString shareCardName(const QDate& day) {
    return QStringLiteral("Tipwell-card-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".png");
}

std::optional<QString> downloadsFolder() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // QStandardPaths falls back to the home folder itself when the desktop
    // names no Downloads folder; that is not a Downloads folder.
    if (path.isEmpty() || QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath())) {
        return std::nullopt;
    }
    const QFileInfo info(path);
    if (!info.isDir()) {
        return std::nullopt;
    }
    return info.absoluteFilePath();
}

}  // namespace tipwell::PackExport
