#pragma once
// The names a dialog's cancel or close button has in the user's language.
// Linux toolkits mark no button as the one Esc presses, so its name is what
// tells it: the words are GTK's and Qt's own, from their installed
// translations, and the English ones always.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell::CancelWords {

// Where the toolkits' translations are looked for.
struct Sources {
    QString gtkLocaleDir;       // holds <language>/LC_MESSAGES/gtk30.mo
    QString qtTranslationsDir;  // holds qtbase_<language>.qm
};

// A label or button name as names are compared: without mnemonic marks
// (GTK's "_", Qt's "&", a trailing "(_C)"), trimmed, case-folded.
QString key(const QString& label);

// The keys of the cancel and close words of these languages (BCP 47 names,
// most preferred first, as QLocale::uiLanguages gives them).
QSet<QString> forLanguages(const QStringList& languages, const Sources& sources);

// Those of the user's languages, from the system's translations; read once.
const QSet<QString>& ofUser();

// The translations of the wanted message ids ("context\x04id" for an id with
// a context) in a gettext catalogue; nothing when it is no catalogue.
std::optional<QHash<QByteArray, QString>> fromCatalogue(const QByteArray& mo, const QList<QByteArray>& wanted);

}  // namespace tipwell::CancelWords
