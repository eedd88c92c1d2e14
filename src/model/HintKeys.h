#pragma once
// The bounded form of a key the store keeps: a hint's counter key in
// stats.json, a rule's id in overrides.json.

#include <QString>

namespace tipwell::HintKeys {

// The longest key kept as it is.
constexpr qsizetype maxLength = 1024;

// A key of up to maxLength code units as it is, so that the keys stored
// files hold keep counting; a longer one (a pack's hint text is part of a
// rule's key and id, and may be megabytes) as its first code units, "…#"
// and the SHA-256 of the whole key. Stored three times over in stats.json,
// a key must never make a file larger than the program reads back.
QString bounded(const QString& key);

}  // namespace tipwell::HintKeys
