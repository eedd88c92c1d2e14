#pragma once
// The packs that ship with the program, as JSON texts: the Linux edition.

#include <QList>
#include <QPair>
#include <QString>

namespace tipwell::DefaultPacks {

struct Entry {
    QString file;
    QString json;
};

// A built-in pack an earlier edition installed that this one no longer
// carries, with the last version that edition shipped.
struct Retired {
    QString file;
    qint64 lastVersion;
};

// The built-in packs in installation order.
const QList<Entry>& all();
// The packs of macOS-only programs the macOS edition installed; the store
// takes them out of the packs folder.
const QList<Retired>& retired();
// The texts of browser.json, vscode.json and cursor.json.
const QString& browser();
const QString& vscode();
const QString& cursor();
// The JSON text for a built-in file name, or nullptr.
const QString* text(const QString& file);
// True when the file name is one of the built-in names.
bool isBuiltIn(const QString& file);

}  // namespace tipwell::DefaultPacks
