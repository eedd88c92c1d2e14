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
    if (!group.bundleIds.isEmpty()) {
        merged.apps = group.bundleIds;
    } else if (group.bundleId) {
        merged.apps = QStringList{*group.bundleId};
    } else {
        merged.apps = first.apps;
    }
    merged.sites = first.sites;
    // A name of an application makes a pack for several ids one
    // application's: a pack that stood alone (the browsers, a site pack)
    // stays alone when imported again.
    merged.appName = group.bundleId ? std::optional<QString>(group.name) : first.appName;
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

QString downloadFolder() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QDir::cleanPath(QFileInfo(path.isEmpty() ? QDir::home().filePath(QStringLiteral("Downloads")) : path)
                               .absoluteFilePath());
}

QString dialogFolder() {
    const QString folder = downloadFolder();
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

std::optional<QString> madeDownloadFolder() {
    const QString folder = downloadFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace tipwell::PackExport
