#include "platform/linux/CancelWords.h"

#include "model/GuardedFile.h"
#include "model/Log.h"
#include "model/Text.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <QtEndian>

#include <algorithm>

namespace tipwell::CancelWords {

namespace {

// gtk30.mo is some 100-140 KB in every language.
constexpr qint64 maxCatalogueBytes = 2 * 1024 * 1024;
// A button's word is short in every language; a longer translation of
// "Cancel" is no button's name and is never decoded.
constexpr qsizetype maxWordBytes = 256;
// The user's first few languages; later ones are hardly the desktop's.
constexpr int maxLanguages = 4;

const QList<QByteArray>& gtkIds() {
    static const QList<QByteArray> ids = {"_Cancel", "Cancel", "_Close", "Close", "Stock label\x04_Cancel",
                                          "Stock label\x04_Close"};
    return ids;
}

struct QtId {
    const char* context;
    const char* source;
};

// What QDialogButtonBox shows: the generic theme's words, or the GNOME
// theme's with mnemonics.
const QList<QtId>& qtIds() {
    static const QList<QtId> ids = {{"QPlatformTheme", "Cancel"},
                                    {"QPlatformTheme", "Close"},
                                    {"QGnomeTheme", "&Cancel"},
                                    {"QGnomeTheme", "&Close"}};
    return ids;
}

// The catalogue folders gettext would try for a language: "pt_BR", then "pt".
QStringList gettextNames(const QString& language) {
    QString name = language;
    name.replace(u'-', u'_');
    QStringList names{name};
    const QString base = name.section(u'_', 0, 0);
    if (base != name && !base.isEmpty()) names.append(base);
    return names;
}

}  // namespace

QString key(const QString& label) {
    // CJK translations put the mnemonic after the word: "取消(_C)".
    static const QRegularExpression trailingMnemonic(QStringLiteral("\\s*\\([_&]?[A-Za-z0-9]\\)\\s*$"));
    QString text = label;
    // Most labels have no bracket: the pattern is then not compiled, and
    // PCRE2 stays out of memory at rest (the user's words are keyed at start).
    if (text.contains(u')')) text.remove(trailingMnemonic);
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'_' || c == u'&') {
            // Doubled, the mark is the character itself.
            if (i + 1 < text.size() && text.at(i + 1) == c) {
                plain.append(c);
                ++i;
            }
            continue;
        }
        plain.append(c);
    }
    return Text::folded(Text::trimSpacesTabs(plain));
}

std::optional<QHash<QByteArray, QString>> fromCatalogue(const QByteArray& mo, const QList<QByteArray>& wanted) {
    if (mo.size() < 20) return std::nullopt;
    const quint32 magic = qFromLittleEndian<quint32>(mo.constData());
    bool big = false;
    if (magic == 0xde120495u) big = true;
    else if (magic != 0x950412deu) return std::nullopt;
    auto word = [&](quint64 at) -> std::optional<quint64> {
        if (at + 4 > quint64(mo.size())) return std::nullopt;
        return big ? qFromBigEndian<quint32>(mo.constData() + at) : qFromLittleEndian<quint32>(mo.constData() + at);
    };
    // The string a table entry (length, offset) points at.
    auto entry = [&](quint64 table, quint64 index) -> std::optional<QByteArrayView> {
        const auto length = word(table + 8 * index);
        const auto offset = word(table + 8 * index + 4);
        if (!length || !offset || *offset + *length > quint64(mo.size())) return std::nullopt;
        return QByteArrayView(mo.constData() + *offset, qsizetype(*length));
    };
    const auto count = word(8);
    const auto originals = word(12);
    const auto translations = word(16);
    if (!count || !originals || !translations || *count > quint64(mo.size()) / 8) return std::nullopt;
    QHash<QByteArray, QString> found;
    // A catalogue holds each id once; one that repeats an id (however
    // often) costs a comparison per entry, never another decoding.
    QSet<QByteArrayView> seen;
    for (quint64 i = 0; i < *count && seen.size() < wanted.size(); ++i) {
        const auto original = entry(*originals, i);
        if (!original) return std::nullopt;
        if (seen.contains(*original) || !wanted.contains(*original)) continue;
        seen.insert(*original);
        const auto translation = entry(*translations, i);
        if (!translation) return std::nullopt;
        // Of a plural, the first form.
        const QByteArrayView head = translation->first(std::min(translation->size(), maxWordBytes + 1));
        const qsizetype end = head.indexOf('\0');
        const QByteArrayView first = end < 0 ? head : head.first(end);
        if (first.isEmpty() || first.size() > maxWordBytes) continue;
        found.insert(original->toByteArray(), QString::fromUtf8(first));
    }
    return found;
}

QSet<QString> forLanguages(const QStringList& languages, const Sources& sources) {
    QSet<QString> words{key(QStringLiteral("Cancel")), key(QStringLiteral("Close"))};
    for (const QString& language : languages.mid(0, maxLanguages)) {
        if (language.isEmpty() || language == QLatin1String("C")) continue;
        for (const QString& name : gettextNames(language)) {
            const QString path = QDir(sources.gtkLocaleDir).filePath(name + QStringLiteral("/LC_MESSAGES/gtk30.mo"));
            const GuardedFile::Result mo = GuardedFile::read(path, maxCatalogueBytes);
            if (mo.status == GuardedFile::Result::Status::tooBig) {
                logLine(path + QStringLiteral(" is larger than any GTK catalogue (%1 MB), not read")
                                   .arg(maxCatalogueBytes / (1024 * 1024)));
            }
            if (!mo.ok()) continue;
            if (const auto found = fromCatalogue(mo.bytes, gtkIds())) {
                for (const QString& word : *found) words.insert(key(word));
            }
            break;
        }
        QTranslator qt;
        if (qt.load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), sources.qtTranslationsDir)) {
            for (const QtId& id : qtIds()) {
                const QString word = qt.translate(id.context, id.source);
                if (!word.isEmpty()) words.insert(key(word));
            }
        }
    }
    words.remove(QString());
    return words;
}

const QSet<QString>& ofUser() {
    static const QSet<QString> words =
        forLanguages(QLocale::system().uiLanguages(),
                     Sources{QStringLiteral("/usr/share/locale"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    return words;
}

}  // namespace tipwell::CancelWords
