#pragma once
// The pack files of Packs/ as files: paths, reading, writing, loading them
// all, import, validation and removal.

#include "model/Pack.h"
#include "model/Rule.h"
#include "store/PackError.h"
#include "store/StoreFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tipwell {

class StoreWrites;

class PackFiles {
public:
    PackFiles(QString packsDir, StoreWrites& writes) : packsDir_(std::move(packsDir)), writes_(writes) {}

    const QString& packsDir() const { return packsDir_; }

    // A pack in the written form of every file.
    static std::optional<QByteArray> json(const Pack& pack);
    // The bytes of Packs/<file>, or nothing.
    std::optional<QByteArray> packData(const QString& file) const;
    // The path of Packs/<file>; nothing unless the name is a single path
    // component ending in ".json".
    std::optional<QString> packPath(const QString& file) const;
    // Writes the pack as Packs/<file>.
    bool write(const Pack& pack, const QString& file);

    // Every pack of the packs folder in file-name order with `file` set, and
    // one error line per pack file that failed.
    std::pair<QList<Pack>, QStringList> loadPacks() const;
    // Copies a picked pack file into the packs folder under a free name.
    PackResult<QString> importPack(const QString& path);
    // The two halves of it: reading and checking the picked file (it decodes
    // the whole pack: any thread), and writing its bytes under a free name.
    static PackResult<QByteArray> readImport(const QString& path);
    PackResult<QString> storeImport(const QString& path, const QByteArray& bytes);
    // What an importable pack needs.
    static PackResult<Pack> validate(const QByteArray& bytes);
    // Moves Packs/<file> to the Trash.
    bool removePack(const QString& file);

    // The largest pack file import reads: any that loads.
    static constexpr qint64 maxImportBytes = StoreFiles::maxFileBytes;

private:
    QString packsDir_;
    StoreWrites& writes_;
};

}  // namespace tipwell
