#pragma once
// The AeroSpace window manager's command-line tool: which workspace holds
// each application's windows, and the key bindings of its main mode.

#include "model/Shortcut.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

class Clock;
class ProcessRunner;

namespace AeroSpace {

// Where the tool is looked for, in this order. Only these: no PATH search.
const QStringList& paths();

// Longest the tool may run, and the most output taken from it.
inline constexpr double deadlineSeconds = 0.5;
inline constexpr qint64 maxOutputBytes = 4 * 1024 * 1024;
// How long the bindings are kept.
inline constexpr double bindingSeconds = 60.0;

// Command text → shortcut.
using Commands = QHash<QString, Shortcut>;

// Runs the first executable of paths() with the arguments; its standard
// output (UTF-8, invalid bytes replaced) when it exited with status 0 within
// the deadline and printed at most maxOutputBytes, else nothing.
std::optional<QString> run(ProcessRunner& runner, const QStringList& arguments);

// Bundle id → workspace name from "list-windows" output; the first window of
// an application wins.
QHash<QString, QString> parseWorkspaces(const QString& output);

// The main mode's bindings from "config --get mode.main.binding --json"
// output; for a command bound twice, the binding text that sorts first wins.
Commands parseCommands(const QString& output);

// One binding text ("alt-shift-h") as a shortcut; nothing for other forms.
std::optional<Shortcut> shortcut(const QString& binding);

// The words of a command text (split at spaces, empty pieces dropped).
QStringList words(const QString& command);

// The keys text for a verb ("focus", "move", "monitor", "fullscreen",
// "workspace") over the given bindings.
std::optional<QString> keys(const Commands& commands, const QString& verb,
                            const std::optional<QString>& workspace);

// The tool's state, with the bindings kept for bindingSeconds on the
// monotonic clock (an empty answer included). Used on the engine queue only.
class Reader {
public:
    Reader(ProcessRunner& runner, Clock& clock) : runner_(runner), clock_(clock) {}

    // Read anew on every call.
    QHash<QString, QString> workspaces();
    // Cached.
    Commands commands();
    std::optional<QString> keys(const QString& verb, const std::optional<QString>& workspace);

private:
    struct Cached {
        double read = 0;
        Commands commands;
    };
    ProcessRunner& runner_;
    Clock& clock_;
    std::optional<Cached> bindingCache_;
};

}  // namespace AeroSpace

}  // namespace tipwell
