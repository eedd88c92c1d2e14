#pragma once
// Keys of the main group of a freedesktop desktop file.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tipwell::DesktopEntry {

// The value of `key` in the "[Desktop Entry]" group, trimmed; for a locale
// ("de_AT") the localized value Key[de_AT], else Key[de], else Key. Blank
// values count as absent.
std::optional<QString> value(const QByteArray& text, const QString& key, const QString& locale = {});

}  // namespace tipwell::DesktopEntry
