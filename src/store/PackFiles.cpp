#include "store/PackFiles.h"

#include "model/DefaultPacks.h"
#include "model/GuardedFile.h"
#include "model/Json.h"
#include "model/Text.h"
#include "store/StoreFiles.h"
#include "store/StoreWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tipwell {
namespace {

using ReadResult = GuardedFile::Result;

// The key a decoding failure names as missing, if that is what it reports
// (the pack decoder words it "missing \"key\"").
std::optional<QString> missingKey(const QString& error) {
    static const QRegularExpression missing(QStringLiteral("^missing \"([^\"]*)\"$"));
    const auto match = missing.match(error);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

// The stored name of an imported file: readable, not hidden, not too long.
QString importStem(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString stem = StoreFiles::namePart(dot >= 0 ? fileName.left(dot) : fileName);
    // Leaves room for "pack", "shared-", a number and ".json" within a file
    // name's 255 bytes.
    constexpr qsizetype maxCharacters = 100;
    constexpr qsizetype maxBytes = 200;
    stem = Text::truncatedGraphemes(stem, maxCharacters);
    while (stem.toUtf8().size() > maxBytes) stem = Text::truncatedGraphemes(stem, Text::graphemeCount(stem) - 1);
    // After the cut: one long character may have left nothing.
    if (stem.isEmpty()) {
        stem = QStringLiteral("pack");
    } else if (stem.startsWith(QLatin1Char('.'))) {
        stem.prepend(QStringLiteral("pack"));
    }
    if (stem.startsWith(QLatin1String("my-"))) stem.prepend(QStringLiteral("shared-"));
    return stem;
}

}  // namespace

std::optional<QByteArray> PackFiles::json(const Pack& pack) { return Json::write(pack.toJson()); }

std::optional<QString> PackFiles::packPath(const QString& file) const {
    // One path component inside Packs/, never a way out of it.
    if (file.contains(QLatin1Char('/')) || file.contains(QChar(u'\0')) || file == QLatin1String(".") ||
        file == QLatin1String("..") || !file.endsWith(QLatin1String(".json"))) {
        return std::nullopt;
    }
    return packsDir_ + QLatin1Char('/') + file;
}

std::optional<QByteArray> PackFiles::packData(const QString& file) const {
    const auto path = packPath(file);
    if (!path) return std::nullopt;
    ReadResult read = GuardedFile::read(*path, StoreFiles::maxFileBytes);
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

bool PackFiles::write(const Pack& pack, const QString& file) {
    const auto path = packPath(file);
    if (!path) return false;
    const auto bytes = json(pack);
    return bytes && writes_.writeFile(*path, *bytes);
}

std::pair<QList<Pack>, QStringList> PackFiles::loadPacks() const {
    QList<Pack> packs;
    QStringList errors;
    if (!StoreFiles::mayExist(packsDir_)) return {packs, errors};
    const QFileInfo folder(packsDir_);
    if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()) {
        errors.append(QStringLiteral("Packs: the folder can't be read"));
        return {packs, errors};
    }
    QStringList names = QDir(packsDir_).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(), Text::codePointLess);

    for (const QString& name : names) {
        const auto path = packPath(name);
        if (!path) continue;  // not a pack file
        const ReadResult read = GuardedFile::read(*path, StoreFiles::maxFileBytes);
        if (!read.ok()) {
            errors.append(name + QStringLiteral(": ") + read.error);
            continue;
        }
        QString error;
        auto pack = Pack::decode(read.bytes, &error);
        if (!pack) {
            if (const auto key = missingKey(error)) {
                errors.append(name + QStringLiteral(": missing \"") + *key + QLatin1Char('"'));
            } else {
                errors.append(name + QStringLiteral(": ") + error);
            }
            continue;
        }
        pack->file = name;
        packs.append(std::move(*pack));
    }
    return {packs, errors};
}

PackResult<Pack> PackFiles::validate(const QByteArray& bytes) {
    QString error;
    auto pack = Pack::decode(bytes, &error);
    if (!pack) {
        if (const auto key = missingKey(error)) return PackError{QStringLiteral("missing \"") + *key + QLatin1Char('"')};
        return PackError{QStringLiteral("not a Tipwell pack (") + error + QLatin1Char(')')};
    }
    if (Text::trimSpacesTabs(pack->name).isEmpty()) return PackError{QStringLiteral("the pack has no name")};
    if (pack->rules.isEmpty()) return PackError{QStringLiteral("the pack has no rules")};
    if (pack->apps && pack->apps->isEmpty()) return PackError{QStringLiteral("\"apps\" is empty")};
    if (pack->sites && pack->sites->isEmpty()) return PackError{QStringLiteral("\"sites\" is empty")};
    for (qsizetype i = 0; i < pack->rules.size(); ++i) {
        const Rule& rule = pack->rules.at(i);
        if (rule.keys.isEmpty() || rule.text.isEmpty()) {
            return PackError{QStringLiteral("rule %1 needs \"keys\" and \"text\"").arg(i + 1)};
        }
    }
    return std::move(*pack);
}

PackResult<QString> PackFiles::importPack(const QString& path) {
    const PackResult<QByteArray> bytes = readImport(path);
    if (!bytes) return bytes.error();
    return storeImport(path, bytes.value());
}

PackResult<QByteArray> PackFiles::readImport(const QString& path) {
    ReadResult read = GuardedFile::read(path, maxImportBytes);
    if (read.status == ReadResult::Status::tooBig) return PackError{QStringLiteral("the file is too big")};
    if (!read.ok()) return PackError{QStringLiteral("can't read the file")};
    const auto valid = validate(read.bytes);
    if (!valid) return valid.error();
    return std::move(read.bytes);
}

PackResult<QString> PackFiles::storeImport(const QString& path, const QByteArray& bytes) {
    const QString stem = importStem(QFileInfo(path).fileName());
    for (int n = 1; n <= StoreFiles::maxNumberedNames; ++n) {
        const QString candidate = StoreFiles::numberedName(stem, n);
        const auto path = packPath(candidate);
        if (!path || DefaultPacks::isBuiltIn(candidate)) continue;
        QString error;
        // The name is claimed by the write itself: a file that appears in
        // between moves the import on to the next name.
        switch (writes_.createFile(*path, bytes, &error)) {
        case StoreFiles::CreateResult::created: return candidate;
        case StoreFiles::CreateResult::exists: continue;
        case StoreFiles::CreateResult::failed: return PackError{error};
        }
    }
    return PackError{QStringLiteral("no free file name in the packs folder")};
}

bool PackFiles::removePack(const QString& file) {
    const auto path = packPath(file);
    if (!path || !StoreFiles::mayExist(*path)) return false;
    return QFile::moveToTrash(*path);
}

}  // namespace tipwell
