#include "model/DesktopEntry.h"

#include <QList>

namespace tipwell::DesktopEntry {

std::optional<QString> value(const QByteArray& text, const QString& key, const QString& locale) {
    const QString language = locale.section(u'_', 0, 0);
    const QString byLocaleKey = key + u'[' + locale + u']';
    const QString byLanguageKey = key + u'[' + language + u']';
    std::optional<QString> plain, byLanguage, byLocale;
    bool inEntry = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString name = QString::fromUtf8(line.left(eq)).trimmed();
        const QString found = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (found.isEmpty()) continue;
        if (name == key) plain = found;
        else if (!locale.isEmpty() && name == byLocaleKey) byLocale = found;
        else if (!language.isEmpty() && name == byLanguageKey) byLanguage = found;
    }
    if (byLocale) return byLocale;
    if (byLanguage) return byLanguage;
    return plain;
}

}  // namespace tipwell::DesktopEntry
