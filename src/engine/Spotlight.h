#pragma once
// The Spotlight search hot key, read from the system's symbolic hot keys.

#include "engine/PropertyList.h"

#include <QString>

#include <optional>

namespace tipwell {

class Clock;

namespace Spotlight {

// How long an answer (also "none") is kept.
inline constexpr double freshSeconds = 60.0;

// The symbolic hot keys file under the home folder.
QString preferencesPath(const QString& home);

// The spaced keys text of entry "64" of an "AppleSymbolicHotKeys" value;
// nothing when it is disabled or not in the expected form.
std::optional<QString> keys(const PropertyList::Value& symbolicHotKeys);

// Reads the file and answers keys() of its "AppleSymbolicHotKeys".
std::optional<QString> readHotkey(const QString& home);

// The hot key with the last answer kept for freshSeconds on the monotonic
// clock. Used on the engine queue only.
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

}  // namespace Spotlight

}  // namespace tipwell
