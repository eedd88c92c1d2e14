#pragma once
// The key bindings in force in VS Code and Cursor: the user's keybindings.json
// and those of the profiles that have their own.

#include "model/Shortcut.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tipwell {

class Clock;

namespace VSCode {

// Bundle id → the editor's folder under Application Support.
const QHash<QString, QString>& folders();

// How long the files read for a folder (or the failure) are kept.
inline constexpr double freshSeconds = 60.0;

// One entry of a keybindings file; entries without a text "command" are
// dropped when reading.
struct Binding {
    QString command;
    std::optional<QString> key;
    std::optional<QString> when;
};
using BindingFile = QList<Binding>;

// What one file says about a command.
struct Outcome {
    enum class Kind { bound, unbound, undecided };
    Kind kind = Kind::undecided;
    Shortcut shortcut;  // bound only

    static Outcome bound(const Shortcut& s) { return {Kind::bound, s}; }
    static Outcome unbound() { return {Kind::unbound, {}}; }
    static Outcome undecided() { return {Kind::undecided, {}}; }

    friend bool operator==(const Outcome& a, const Outcome& b) {
        return a.kind == b.kind && (a.kind != Kind::bound || a.shortcut == b.shortcut);
    }
};

// JSON with comments and trailing commas to plain JSON.
QString stripJSONC(const QString& text);

// A keybindings file's text; an empty or comment-only text is no bindings.
// Nothing when it is not an array of objects.
std::optional<BindingFile> parseFile(const QString& text);

// One VS Code key text ("cmd+shift+p") as a normalized shortcut; nothing for
// chords, unknown words and shift-only keys.
std::optional<Shortcut> shortcut(const QString& keyText);

// What one file's bindings make of the command whose default is given.
Outcome resolve(const BindingFile& file, const QString& command, const std::optional<Shortcut>& defaultShortcut);

// The files of a folder under <home>/.config: the user's
// keybindings.json, then those of the profiles in storage.json that have
// their own. Empty when none exists; nothing when one that exists cannot be
// read or parsed.
std::optional<QList<BindingFile>> readFiles(const QString& home, const QString& folder);

// The keys text to show over already read files: `defaultKeys` unchanged
// when the default is in force, the spaced binding when it was changed,
// nothing when unbound, ambiguous or the files disagree.
std::optional<QString> keys(const std::optional<QList<BindingFile>>& files, const QString& command,
                            const QString& defaultKeys);

// keys() with the files of each folder kept for freshSeconds on the
// monotonic clock. Used on the engine queue only.
class Reader {
public:
    Reader(QString home, Clock& clock) : home_(std::move(home)), clock_(clock) {}

    std::optional<QString> keys(const QString& folder, const QString& command, const QString& defaultKeys);

private:
    struct Cached {
        double read = 0;
        std::optional<QList<BindingFile>> files;
    };
    QString home_;
    Clock& clock_;
    QHash<QString, Cached> cache_;
};

}  // namespace VSCode

}  // namespace tipwell
