#pragma once
// The Neru keyboard-clicking tool's left-click hints hot key, read from the
// "[hotkeys]" table of its config.toml with a line reader of its own (only
// the binding forms Neru documents count; nothing else of TOML is read).

#include "model/Shortcut.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tipwell {

class Clock;

namespace Neru {

inline constexpr auto bundleId = "com.y3owk1n.neru";
// How long an answer (also "none") is kept.
inline constexpr double freshSeconds = 60.0;
// A configuration file larger than this is not one.
inline constexpr qint64 maxConfigBytes = 1024 * 1024;

// The left-click hot key a configuration text binds: an explicit left-click
// binding anywhere in the table wins, else the first plain "hints" binding
// that reads; nothing otherwise.
std::optional<Shortcut> clickHotkey(const QString& config);

// "<config folder>/neru/config.toml": the folder is XDG_CONFIG_HOME when it
// is an absolute path, else "<home>/.config".
QString configPath(const QString& home, const std::optional<QString>& xdgConfigHome);

// The hot key from the user's file, with the last answer kept for
// freshSeconds on the monotonic clock (a failed read included). The file is
// read only when it is a regular file of at most maxConfigBytes in valid
// UTF-8. Used on the engine queue only.
class Reader {
public:
    using ReadFile = std::function<std::optional<QByteArray>(const QString& path)>;

    // `readFile` defaults to the guarded read of other tools' files.
    Reader(QString home, std::optional<QString> xdgConfigHome, Clock& clock, ReadFile readFile = {});

    std::optional<Shortcut> clickHotkey();

private:
    struct Cached {
        double read = 0;
        std::optional<Shortcut> shortcut;
    };
    QString path_;
    Clock& clock_;
    ReadFile readFile_;
    std::optional<Cached> cache_;
};

}  // namespace Neru

}  // namespace tipwell
