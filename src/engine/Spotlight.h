#pragma once
// The Spotlight search hot key, read from the system's symbolic hot keys.

#include "engine/Alfred.h"
#include "engine/PropertyList.h"

#include <QString>

#include <optional>

namespace tipwell {

namespace Spotlight {

// The symbolic hot keys file under the home folder.
QString preferencesPath(const QString& home);

// The spaced keys text of entry "64" of an "AppleSymbolicHotKeys" value;
// nothing when it is disabled or not in the expected form.
std::optional<QString> keys(const PropertyList::Value& symbolicHotKeys);

// Reads the file and answers keys() of its "AppleSymbolicHotKeys".
std::optional<QString> readHotkey(const QString& home);

// The search hot key through HotkeyCache.
class Reader : public HotkeyCache {
public:
    Reader(QString home, Clock& clock) : HotkeyCache(std::move(home), clock, &readHotkey) {}
};

}  // namespace Spotlight

}  // namespace tipwell
