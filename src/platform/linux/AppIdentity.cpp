#include "platform/linux/AppIdentity.h"

#include "model/DesktopEntry.h"
#include "model/GuardedFile.h"
#include "platform/linux/DesktopFileIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
// with (a quarter of the default 8 MiB stack).
constexpr qint64 maxEnvironmentBytes = 2 * 1024 * 1024;
constexpr qint64 maxSmallFileBytes = 64 * 1024;

QString executableName(qint32 pid) {
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program replaced by an upgrade while it runs.
    if (target.endsWith(QLatin1String(" (deleted)"))) target.chop(10);
    if (!target.isEmpty()) return QFileInfo(target).fileName();
    if (const auto comm = GuardedFile::bytes(QStringLiteral("/proc/%1/comm").arg(pid), 4096)) {
        return QString::fromUtf8(*comm).trimmed();
    }
    return {};
}

// The value of `key` in `group` of an ini-style text.
std::optional<QString> groupValue(const QByteArray& text, const QByteArray& group, const QByteArray& key) {
    bool inGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
        } else if (inGroup && line.startsWith(key + '=')) {
            const QString value = QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
            if (!value.isEmpty()) return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> environmentValue(const QByteArray& environ, const QByteArray& key) {
    for (const QByteArray& entry : environ.split('\0')) {
        if (entry.startsWith(key + '=')) {
            const QString value = QString::fromUtf8(entry.mid(key.size() + 1));
            if (!value.isEmpty()) return value;
        }
    }
    return std::nullopt;
}

// An application id as Flatpak and Snap make them: no "/", nothing odd.
bool plainId(const QString& id) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.+-]{1,255}$"));
    return plain.match(id).hasMatch() && !id.startsWith(u'.');
}

// systemd writes "-" inside a unit name's parts as "\x2d".
QString unescapeUnit(QString name) { return name.replace(QLatin1String("\\x2d"), QLatin1String("-")); }

// The desktop-file id a name from outside stands for: a path inside an
// applications folder, else a bare file name; nothing for other paths.
std::optional<QString> idOfOutsideName(const QString& name, const DesktopFileIndex& index) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.contains(u'/')) {
        if (auto id = index.idOfPath(trimmed)) return id;
        // A launcher may start a desktop file from anywhere; its name is
        // still the application's id when the index has that name.
        if (!trimmed.startsWith(u'/')) return std::nullopt;
        const QString id = desktopIdFromFileName(trimmed);
        return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }
    return desktopIdFromFileName(trimmed);
}

}  // namespace

std::optional<SandboxId> sandboxId(const ProcessFacts& process) {
    if (process.flatpakInfo) {
        if (auto name = groupValue(*process.flatpakInfo, "Application", "name"); name && plainId(*name)) {
            return SandboxId{SandboxId::Kind::flatpak, *name};
        }
    }
    static const QRegularExpression flatpakScope(QStringLiteral("(?:^|/)app-flatpak-(.+)-\\d+\\.scope(?:/|$)"));
    static const QRegularExpression snapScope(QStringLiteral(
        "(?:^|/)snap\\.([a-z0-9-]+)\\.([A-Za-z0-9-]+?)(?:[.-][0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})?"
        "\\.(?:scope|service)(?:/|$)"));
    for (const QByteArray& line : process.cgroup.split('\n')) {
        // "<hierarchy>:<controllers>:<path>"
        // Matched only on a path that can hold them: the patterns are not
        // compiled for an unsandboxed process (PCRE2 stays out of memory).
        const QByteArray rawPath = line.mid(line.indexOf(':', line.indexOf(':') + 1) + 1);
        const bool flatpak = rawPath.contains("app-flatpak-");
        const bool snap = rawPath.contains("snap.");
        if (!flatpak && !snap) continue;
        const QString path = QString::fromUtf8(rawPath);
        if (const auto m = flatpak ? flatpakScope.match(path) : QRegularExpressionMatch(); m.hasMatch()) {
            const QString id = unescapeUnit(m.captured(1));
            if (plainId(id)) return SandboxId{SandboxId::Kind::flatpak, id};
        }
        if (const auto m = snap ? snapScope.match(path) : QRegularExpressionMatch(); m.hasMatch()) {
            return SandboxId{SandboxId::Kind::snap, m.captured(1) + u'_' + m.captured(2)};
        }
    }
    if (auto id = environmentValue(process.environ, "FLATPAK_ID"); id && plainId(*id)) {
        return SandboxId{SandboxId::Kind::flatpak, *id};
    }
    if (auto name = environmentValue(process.environ, "SNAP_NAME"); name && plainId(*name)) {
        return SandboxId{SandboxId::Kind::snapName, *name};
    }
    return std::nullopt;
}

ProcessFacts readProcess(qint32 pid) {
    ProcessFacts facts;
    facts.pid = pid;
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    facts.environ = GuardedFile::bytes(proc + QStringLiteral("environ"), maxEnvironmentBytes).value_or(QByteArray());
    facts.cgroup = GuardedFile::bytes(proc + QStringLiteral("cgroup"), maxSmallFileBytes).value_or(QByteArray());
    facts.flatpakInfo = GuardedFile::bytes(proc + QStringLiteral("root/.flatpak-info"), maxSmallFileBytes);
    facts.executable = executableName(pid);
    return facts;
}

Names resolve(const ProcessFacts& process, const WindowFacts& window, DesktopFileIndex& index) {
    const auto nonEmpty = [](const std::optional<QString>& s) { return s && !s->isEmpty(); };
    const auto fallbackName = [&]() -> QString {
        if (nonEmpty(window.wmClass)) return *window.wmClass;
        if (nonEmpty(window.wmName)) return *window.wmName;
        return process.executable;
    };
    const auto named = [&](const QString& id, const std::optional<DesktopFileIndex::Entry>& entry, Source source) {
        Names names;
        names.id = id;
        names.source = source;
        if (entry) names.desktopFile = entry->path;
        names.name = entry && !entry->name.isEmpty() ? entry->name : fallbackName();
        if (names.name.isEmpty()) names.name = id;
        return names;
    };
    const auto indexed = [&](const std::optional<QString>& id, Source source) -> std::optional<Names> {
        if (!id || id->isEmpty()) return std::nullopt;
        if (auto entry = index.byId(*id)) return named(entry->id, entry, source);
        return std::nullopt;
    };

    if (window.desktopId) {
        if (auto n = indexed(idOfOutsideName(*window.desktopId, index), Source::windowProperty)) return *n;
    }
    if (auto hint = launcherDesktopFile(process.environ, process.pid)) {
        if (auto n = indexed(idOfOutsideName(*hint, index), Source::launcher)) return *n;
    }
    if (auto sandbox = sandboxId(process)) {
        QString id = sandbox->id;
        if (sandbox->kind == SandboxId::Kind::snapName) id += u'_' + sandbox->id;
        const auto entry = index.byId(id);
        // A sandbox names its application even where its desktop file is
        // not among the folders; only a bare snap name needs the file.
        if (entry || sandbox->kind != SandboxId::Kind::snapName) return named(id, entry, Source::sandbox);
    }
    for (const auto& cls : {window.wmClass, window.wmName}) {
        if (!nonEmpty(cls)) continue;
        const auto entries = index.byStartupWmClass(*cls);
        if (!entries.isEmpty()) return named(entries.first().id, entries.first(), Source::startupWmClass);
    }
    if (!process.executable.isEmpty()) {
        const auto entries = index.byProgram(process.executable);
        if (entries.size() == 1) return named(entries.first().id, entries.first(), Source::exec);
    }
    for (const auto& cls : {window.wmClass, window.wmName}) {
        if (!nonEmpty(cls)) continue;
        if (auto entry = index.byClassName(*cls)) return named(entry->id, entry, Source::className);
    }

    QString id = fallbackName();
    if (id.isEmpty()) id = QString::number(process.pid);
    return named(id, std::nullopt, Source::fallback);
}

}  // namespace tipwell::AppIdentity
