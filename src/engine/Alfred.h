#pragma once
// Alfred's main hot key, read from Alfred's own preference files, and the key
// text of a key code with event modifier flags (shared with Spotlight).

#include <QString>

#include <optional>

namespace tipwell {

class Clock;

namespace Alfred {

// How long an answer (also "none") is kept.
inline constexpr double freshSeconds = 60.0;

// The spaced keys text ("⌘ Space") of a macOS virtual key code, event
// modifier flags (shift 0x20000, control 0x40000, option 0x80000, command
// 0x100000; other bits ignored) and the character the key types. The key
// code's name wins over the character; nothing when there is no key or it is
// only white space.
std::optional<QString> keys(qint64 keyCode, qint64 modifiers, const std::optional<QString>& string);

// Reads <home>/Library/Application Support/Alfred/prefs.json and the
// hotkey/prefs.plist it points at. Nothing on any failure.
std::optional<QString> readHotkey(const QString& home);

// Alfred's hot key with the last answer kept for freshSeconds on the
// monotonic clock. Used on the engine queue only.
class Reader {
public:
    Reader(QString home, Clock& clock) : home_(std::move(home)), clock_(clock) {}

    std::optional<QString> hotkey();

private:
    struct Cached {
        double read = 0;
        std::optional<QString> keys;
    };
    QString home_;
    Clock& clock_;
    std::optional<Cached> cache_;
};

}  // namespace Alfred

}  // namespace tipwell
