#pragma once
// Keys of the main group of a freedesktop desktop file.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tipwell::DesktopEntry {

// The value of `key` in the "[Desktop Entry]" group, trimmed; for a locale
// ("de_AT") the localized value Key[de_AT], else Key[de], else Key. Blank
// values count as absent.
std::optional<QString> value(const QByteArray& text, const QString& key, const QString& locale = {});

// A key asked of values(): localized ones as value() reads them with the
// locale, the others in their plain form only.
struct Wanted {
    QString key;
    bool localized = false;
};

// The values of several keys in one pass over the text, in the order asked.
QList<std::optional<QString>> values(const QByteArray& text, const QList<Wanted>& wanted, const QString& locale = {});

}  // namespace tipwell::DesktopEntry
