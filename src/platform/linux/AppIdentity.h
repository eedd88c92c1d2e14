#pragma once
// What names an application on Linux, in place of a bundle: its desktop-file
// id, else the class of its windows (WM_CLASS), else its executable's name;
// and its localized name from the desktop file when there is one.

#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell::AppIdentity {

struct Names {
    QString id;                        // never empty for a running process
    QString name;                      // the localized name, else the id
    std::optional<QString> desktopFile;  // path of the desktop file found
};

// `desktopId` and `wmClass` as the windows tell them (either may be absent).
// Reads /proc for the launcher's desktop-file hint and the executable.
Names describe(qint32 pid, const std::optional<QString>& desktopId, const std::optional<QString>& wmClass);

// A desktop-file id without the ".desktop" ending ("org.gnome.Nautilus").
QString desktopIdFromFileName(const QString& fileNameOrPath);

// The Name of a desktop file's text for the locale ("de_DE"): Name[de_DE],
// else Name[de], else Name; nothing when it has none.
std::optional<QString> desktopEntryName(const QByteArray& desktopFileText, const QString& locale);

// The desktop file a launcher named in a process's environment (the bytes of
// /proc/<pid>/environ). GLib's hint counts only when it was left for this
// process: children inherit the environment of what a launcher started.
std::optional<QString> launcherDesktopFile(const QByteArray& environ, qint32 pid);

// The folders desktop files are looked for in ($XDG_DATA_HOME and
// $XDG_DATA_DIRS, each with "applications").
QStringList applicationFolders();

// Whether the process exists.
bool processExists(qint32 pid);

}  // namespace tipwell::AppIdentity
