#pragma once
// The 23 packs that ship with the program, as JSON texts.

#include <QList>
#include <QPair>
#include <QString>

namespace tipwell::DefaultPacks {

struct Entry {
    QString file;
    QString json;
};

// The 23 packs in installation order.
const QList<Entry>& all();
// The texts of browser.json, vscode.json and cursor.json.
const QString& browser();
const QString& vscode();
const QString& cursor();
// The JSON text for a built-in file name, or nullptr.
const QString* text(const QString& file);
// True when the file name is one of the 23 built-in names.
bool isBuiltIn(const QString& file);

}  // namespace tipwell::DefaultPacks
