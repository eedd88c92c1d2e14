#pragma once
// What names an application on Linux, in place of a bundle: its desktop-file
// id, found from what its windows and its process tell (see resolve), else
// the class of its windows (WM_CLASS), else its executable's name; and its
// localized name from the desktop file when there is one.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {
class DesktopFileIndex;
}

namespace tipwell::AppIdentity {

// How an id was found, strongest first.
enum class Source {
    windowProperty,  // _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE
    launcher,        // GIO_LAUNCHED_DESKTOP_FILE (for this pid) or BAMF_DESKTOP_FILE_HINT
    sandbox,         // a Flatpak or Snap application's own id
    startupWmClass,  // a desktop file's StartupWMClass is the window's class or name
    exec,            // the one desktop file whose Exec runs this executable
    className,       // a desktop file named after the window class
    fallback,        // no desktop file: the window class, else the executable
};

struct Names {
    QString id;                          // never empty for a running process
    QString name;                        // the localized name, else the id
    std::optional<QString> desktopFile;  // path of the desktop file found
    Source source = Source::fallback;
    // A desktop-file id was found: it stays for the life of the process. A
    // fallback is asked again later (windows get their properties late).
    bool final() const { return source != Source::fallback; }
};

// What a window says of its application (any may be absent).
struct WindowFacts {
    std::optional<QString> desktopId;  // _GTK_APPLICATION_ID / _KDE_NET_WM_DESKTOP_FILE
    std::optional<QString> wmClass;    // WM_CLASS's class part
    std::optional<QString> wmName;     // WM_CLASS's instance part
    friend bool operator==(const WindowFacts&, const WindowFacts&) = default;
};

// What /proc tells of a process.
struct ProcessFacts {
    qint32 pid = 0;
    QByteArray environ;                   // /proc/<pid>/environ
    QByteArray cgroup;                    // /proc/<pid>/cgroup
    std::optional<QByteArray> flatpakInfo;  // /proc/<pid>/root/.flatpak-info
    QString executable;                   // the base name of /proc/<pid>/exe, else comm
};

ProcessFacts readProcess(qint32 pid);

// The id from the strongest source that names a desktop file of `index`;
// names from outside (properties, hints) are only looked up, never opened.
Names resolve(const ProcessFacts& process, const WindowFacts& window, DesktopFileIndex& index);

// A desktop-file id without the ".desktop" ending ("org.gnome.Nautilus").
QString desktopIdFromFileName(const QString& fileNameOrPath);

// The Name of a desktop file's text for the locale ("de_DE"): Name[de_DE],
// else Name[de], else Name; nothing when it has none.
std::optional<QString> desktopEntryName(const QByteArray& desktopFileText, const QString& locale);

// The desktop file a launcher named in a process's environment (the bytes of
// /proc/<pid>/environ). GLib's hint counts only when it was left for this
// process: children inherit the environment of what a launcher started.
std::optional<QString> launcherDesktopFile(const QByteArray& environ, qint32 pid);

// A sandboxed application's id: Flatpak's (from .flatpak-info, the
// "app-flatpak-<id>-<n>.scope" cgroup, else FLATPAK_ID) or Snap's
// ("<snap>_<app>" from a "snap.<snap>.<app>" cgroup; "<snap>" alone from
// SNAP_NAME, for the caller to complete).
struct SandboxId {
    enum class Kind { flatpak, snap, snapName } kind;
    QString id;
    bool operator==(const SandboxId&) const = default;
};
std::optional<SandboxId> sandboxId(const ProcessFacts& process);

// The folders desktop files are looked for in ($XDG_DATA_HOME and
// $XDG_DATA_DIRS, each with "applications").
QStringList applicationFolders();

// Whether the process exists.
bool processExists(qint32 pid);

}  // namespace tipwell::AppIdentity
