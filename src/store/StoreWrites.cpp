#include "store/StoreWrites.h"

#include "model/Log.h"

#include <QDir>

namespace tipwell {

bool StoreWrites::writeFile(const QString& path, const QByteArray& bytes) {
    QString error;
    const bool ok = StoreFiles::writeAtomic(path, bytes, &error);
    if (ok) noteWritten(path);
    else noteFailed(path, error);
    return ok;
}

StoreFiles::CreateResult StoreWrites::createFile(const QString& path, const QByteArray& bytes, QString* error) {
    QString why;
    const StoreFiles::CreateResult result = StoreFiles::createExclusive(path, bytes, &why);
    if (result == StoreFiles::CreateResult::created) noteWritten(path);
    else if (result == StoreFiles::CreateResult::failed) noteFailed(path, why);
    if (error) *error = why;
    return result;
}

void StoreWrites::noteFailed(const QString& path, const QString& error) {
    const QString name = shownName(path);
    noteFailed({path}, QStringLiteral("Couldn't save %1: %2").arg(name, error),
               QStringLiteral("couldn't write %1 (%2)").arg(name, error));
}

void StoreWrites::noteFailed(const QStringList& paths, const QString& trouble, const QString& logText) {
    bool fresh = false;
    for (const QString& path : paths) {
        if (failing_.contains(path)) continue;
        failing_.insert(path, trouble);
        fresh = true;
    }
    // A file that keeps failing is said once, not on every retry.
    if (!fresh) return;
    logLine(logText + QStringLiteral("; not said again until it is written"));
    tellTrouble();
}

void StoreWrites::noteWritten(const QString& path) {
    if (failing_.remove(path) > 0) tellTrouble();
}

void StoreWrites::tellTrouble() {
    // The line already shown stays while any file it names still fails.
    std::optional<QString> trouble;
    if (!failing_.isEmpty()) {
        const QList<QString> lines = failing_.values();
        trouble = trouble_ && lines.contains(*trouble_) ? *trouble_ : lines.first();
    }
    if (trouble == trouble_) return;
    trouble_ = trouble;
    if (onTrouble_) onTrouble_(trouble_);
}

QString StoreWrites::shownName(const QString& path) const {
    const QString relative = QDir(base_).relativeFilePath(path);
    return relative.startsWith(QLatin1String("..")) ? path : relative;
}

}  // namespace tipwell
