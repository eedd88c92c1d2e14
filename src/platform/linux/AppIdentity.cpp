#include "platform/linux/AppIdentity.h"

#include "model/DesktopEntry.h"
#include "model/GuardedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <csignal>
#include <cerrno>

namespace tipwell::AppIdentity {

QString desktopIdFromFileName(const QString& fileNameOrPath) {
    QString name = QFileInfo(fileNameOrPath).fileName();
    if (name.endsWith(QStringLiteral(".desktop"))) name.chop(8);
    return name;
}

QStringList applicationFolders() {
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home + QStringLiteral("/applications");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts)) folders << d + QStringLiteral("/applications");
    return folders;
}

std::optional<QString> desktopEntryName(const QByteArray& text, const QString& locale) {
    return DesktopEntry::value(text, QStringLiteral("Name"), locale);
}

std::optional<QString> launcherDesktopFile(const QByteArray& environ, qint32 pid) {
    auto value = [](const QByteArray& entry, const char* key) -> std::optional<QByteArray> {
        if (!entry.startsWith(key)) return std::nullopt;
        return entry.mid(static_cast<qsizetype>(qstrlen(key)));
    };
    std::optional<QByteArray> gio, gioPid, bamf;
    for (const QByteArray& entry : environ.split('\0')) {
        if (auto v = value(entry, "GIO_LAUNCHED_DESKTOP_FILE=")) gio = v;
        else if (auto v = value(entry, "GIO_LAUNCHED_DESKTOP_FILE_PID=")) gioPid = v;
        else if (auto v = value(entry, "BAMF_DESKTOP_FILE_HINT=")) bamf = v;
    }
    // A hint left for another process says the whole environment is
    // inherited.
    if (gioPid && gioPid->toLongLong() != pid) return std::nullopt;
    if (gio && !gio->isEmpty()) return QString::fromUtf8(*gio);
    if (bamf && !bamf->isEmpty()) return QString::fromUtf8(*bamf);
    return std::nullopt;
}

bool processExists(qint32 pid) {
    if (pid <= 0) return false;
    return kill(pid, 0) == 0 || errno == EPERM;
}

namespace {

// A process's environment is at most what the kernel lets a program start
// with (a quarter of the default 8 MiB stack); a desktop file is a few
// kilobytes, even with every translation of its name.
constexpr qint64 maxEnvironmentBytes = 2 * 1024 * 1024;
constexpr qint64 maxDesktopFileBytes = 1024 * 1024;

// The desktop-file hint a launcher leaves in the environment.
std::optional<QString> launchedDesktopFile(qint32 pid) {
    const auto environ = GuardedFile::bytes(QStringLiteral("/proc/%1/environ").arg(pid), maxEnvironmentBytes);
    if (!environ) return std::nullopt;
    return launcherDesktopFile(*environ, pid);
}

QString executableName(qint32 pid) {
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (!target.isEmpty()) return QFileInfo(target).fileName();
    if (const auto comm = GuardedFile::bytes(QStringLiteral("/proc/%1/comm").arg(pid), 4096)) {
        return QString::fromUtf8(*comm).trimmed();
    }
    return {};
}

struct DesktopFile {
    QString path;
    QByteArray text;
};

// A desktop file named by another program (a window's property, a
// launcher's hint): it may name anything, a FIFO among others, so it counts
// only when it reads as a regular file.
std::optional<DesktopFile> readDesktopFile(const QString& path) {
    if (!path.startsWith(u'/')) return std::nullopt;
    auto text = GuardedFile::bytes(path, maxDesktopFileBytes);
    if (!text) return std::nullopt;
    return DesktopFile{path, std::move(*text)};
}

std::optional<DesktopFile> findDesktopFile(const QString& id) {
    if (id.isEmpty() || id.contains(u'/')) return std::nullopt;
    for (const QString& folder : applicationFolders()) {
        if (auto file = readDesktopFile(folder + u'/' + id + QStringLiteral(".desktop"))) return file;
    }
    return std::nullopt;
}

}  // namespace

Names describe(qint32 pid, const std::optional<QString>& desktopId, const std::optional<QString>& wmClass) {
    Names names;
    std::optional<QString> id;
    std::optional<DesktopFile> file;
    if (desktopId && !desktopId->isEmpty()) {
        id = desktopIdFromFileName(*desktopId);
        file = readDesktopFile(*desktopId);
    } else if (auto launched = launchedDesktopFile(pid)) {
        id = desktopIdFromFileName(*launched);
        file = readDesktopFile(*launched);
    }
    if (id && !file) file = findDesktopFile(*id);

    const QString executable = executableName(pid);
    if (id && !id->isEmpty()) names.id = *id;
    else if (wmClass && !wmClass->isEmpty()) names.id = *wmClass;
    else names.id = executable;
    if (names.id.isEmpty()) names.id = QString::number(pid);

    std::optional<QString> localized;
    if (file) {
        localized = desktopEntryName(file->text, QLocale().name());
        names.desktopFile = file->path;
    }
    if (localized) names.name = *localized;
    else if (wmClass && !wmClass->isEmpty()) names.name = *wmClass;
    else if (!executable.isEmpty()) names.name = executable;
    else names.name = names.id;
    return names;
}

}  // namespace tipwell::AppIdentity
