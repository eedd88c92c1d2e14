#pragma once
// Alfred's main hot key, read from Alfred's own preference files; the key
// text of a key code with event modifier flags and the cache of a read hot
// key, both shared with Spotlight.

#include <QString>

#include <optional>
#include <utility>

namespace tipwell {

class Clock;

// A hot key read from another tool's files (Alfred's, Spotlight's), with the
// last answer, a failure included, kept for freshSeconds on the monotonic
// clock so that the files are read at most once a minute. Used on the engine
// queue only.
class HotkeyCache {
public:
    static constexpr double freshSeconds = 60.0;
    using Read = std::optional<QString> (*)(const QString& home);

    HotkeyCache(QString home, Clock& clock, Read read) : home_(std::move(home)), clock_(clock), read_(read) {}

    std::optional<QString> hotkey();

private:
    struct Cached {
        double read = 0;
        std::optional<QString> keys;
    };
    QString home_;
    Clock& clock_;
    Read read_;
    std::optional<Cached> cache_;
};

namespace Alfred {

// The spaced keys text ("⌘ Space") of a macOS virtual key code, event
// modifier flags (shift 0x20000, control 0x40000, option 0x80000, command
// 0x100000; other bits ignored) and the character the key types. The key
// code's name wins over the character; nothing when there is no key or it is
// only white space.
std::optional<QString> keys(qint64 keyCode, qint64 modifiers, const std::optional<QString>& string);

// Reads <home>/Library/Application Support/Alfred/prefs.json and the
// hotkey/prefs.plist it points at. Nothing on any failure.
std::optional<QString> readHotkey(const QString& home);

// Alfred's hot key through HotkeyCache.
class Reader : public HotkeyCache {
public:
    Reader(QString home, Clock& clock) : HotkeyCache(std::move(home), clock, &readHotkey) {}
};

}  // namespace Alfred

}  // namespace tipwell
