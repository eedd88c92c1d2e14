#include "teach/Chromium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tipwell::Chromium {
namespace {

bool holds(const QDir& folder, const QString& name) { return QFileInfo(folder.filePath(name)).isFile(); }

}  // namespace

bool isChromium(const std::optional<QString>& executable) {
    if (!executable || executable->isEmpty()) return false;
    // Launchers are usually links into the install folder; a process whose
    // file was replaced by an update still names its old folder.
    const QFileInfo given(*executable);
    const QString real = given.canonicalFilePath();
    const QDir folder(real.isEmpty() ? given.absolutePath() : QFileInfo(real).absolutePath());
    if (!folder.isReadable()) return false;
    // Every Chromium build carries its resource pack beside the executable,
    // together with its ICU data or its V8 start-up snapshot.
    if (!holds(folder, QStringLiteral("resources.pak"))) return false;
    for (const char* companion : {"icudtl.dat", "v8_context_snapshot.bin", "snapshot_blob.bin"}) {
        if (holds(folder, QString::fromLatin1(companion))) return true;
    }
    return false;
}

std::optional<QString> executableOf(qint32 pid) {
    if (pid <= 0) return std::nullopt;
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty()) return std::nullopt;
    return target;
}

}  // namespace tipwell::Chromium
