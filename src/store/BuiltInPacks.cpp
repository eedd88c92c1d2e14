#include "store/BuiltInPacks.h"

#include "model/DefaultPacks.h"
#include "model/GuardedFile.h"
#include "model/Log.h"
#include "store/PackFiles.h"
#include "store/StateFiles.h"
#include "store/StoreFiles.h"

#include <QFile>

namespace tipwell {
namespace {

using ReadResult = GuardedFile::Result;

}  // namespace

BuiltInPacks::Installed BuiltInPacks::install() {
    Installed out;
    QList<std::pair<QString, Pack>> replaced;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        const QString path = packs_.packsDir() + QLatin1Char('/') + entry.file;
        QString error;
        std::optional<Pack> before;
        switch (installOne(entry.file, entry.json, &error, &before)) {
        case Install::untouched: break;
        case Install::written: out.written.append(path); break;
        case Install::failed:
            out.failedPacks.append(entry.file);
            out.failedPaths.append(path);
            out.errors.append(error);
            break;
        }
        if (before) replaced.append({entry.file, std::move(*before)});
    }
    carryOverrides(replaced);
    for (const DefaultPacks::Retired& old : DefaultPacks::retired()) retire(old.file, old.lastVersion);
    return out;
}

void BuiltInPacks::retire(const QString& file, qint64 lastVersion) {
    const auto path = packs_.packPath(file);
    if (!path) return;
    const ReadResult stored = GuardedFile::read(*path, StoreFiles::maxFileBytes);
    if (!stored.ok()) return;
    // Only the copy an earlier edition wrote goes: a file that does not
    // decode, or whose version the user raised past the last shipped one,
    // is the user's own, as with an update.
    const auto pack = Pack::decode(stored.bytes);
    if (!pack || pack->version.value_or(0) > lastVersion) return;
    if (!keepReplacedCopy(file, stored.bytes)) {
        logLine(QStringLiteral("couldn't keep a copy of Packs/%1, the retired pack stays this time").arg(file));
        return;
    }
    if (!QFile::remove(*path)) logLine(QStringLiteral("couldn't take the retired pack Packs/%1 out").arg(file));
}

BuiltInPacks::Install BuiltInPacks::installOne(const QString& file, const QString& text, QString* error,
                                               std::optional<Pack>* replaced) {
    const auto path = packs_.packPath(file);
    if (!path) return Install::untouched;
    const ReadResult stored = GuardedFile::read(*path, StoreFiles::maxFileBytes);
    if (stored.status == ReadResult::Status::missing) {
        const StoreFiles::CreateResult created = StoreFiles::createExclusive(*path, text.toUtf8(), error);
        if (created == StoreFiles::CreateResult::failed) return Install::failed;
        return created == StoreFiles::CreateResult::created ? Install::written : Install::untouched;
    }
    if (!stored.ok()) {
        logLine(QStringLiteral("Packs/%1 can't be read, left as it is").arg(file));
        return Install::untouched;
    }
    if (!needsUpdate(stored.bytes, text)) return Install::untouched;
    // The user's copy must be safe before it is replaced; without it the
    // older pack stays in use, which is not a missing pack.
    if (!keepReplacedCopy(file, stored.bytes)) {
        logLine(QStringLiteral("couldn't keep a copy of Packs/%1, the built-in pack is not updated this time")
                    .arg(file));
        return Install::untouched;
    }
    if (!StoreFiles::writeAtomic(*path, text.toUtf8(), error)) return Install::failed;
    *replaced = Pack::decode(stored.bytes);
    return Install::written;
}

void BuiltInPacks::carryOverrides(const QList<std::pair<QString, Pack>>& replaced) {
    // Only an update that brought new packs reads overrides.json here.
    if (replaced.isEmpty() || !StoreFiles::mayExist(state_.overridesPath())) return;
    std::optional<PackOverrides> overrides = state_.loadOverrides();
    if (!overrides) return;
    bool moved = false;
    for (const auto& [file, before] : replaced) {
        const QString* text = DefaultPacks::text(file);
        const std::optional<Pack> after = text ? Pack::decode(text->toUtf8()) : std::nullopt;
        if (after && overrides->carryOver(file, before, *after)) moved = true;
    }
    if (moved && !state_.save(*overrides)) {
        logLine(QStringLiteral("couldn't move your pack edits to the new built-in packs"));
    }
}

bool BuiltInPacks::keepReplacedCopy(const QString& file, const QByteArray& bytes) {
    const QString dir = state_.stateDir() + QStringLiteral("/replaced-packs/");
    const QString stem = file.endsWith(QLatin1String(".json")) ? file.chopped(5) : file;
    for (int n = 1; n <= StoreFiles::maxNumberedNames; ++n) {
        const QString name = StoreFiles::numberedName(stem, n);
        const ReadResult earlier = GuardedFile::read(dir + name, StoreFiles::maxFileBytes);
        if (earlier.ok()) {
            if (earlier.bytes == bytes) return true;  // already kept
            continue;
        }
        if (earlier.status != ReadResult::Status::missing) continue;
        switch (StoreFiles::createExclusive(dir + name, bytes)) {
        case StoreFiles::CreateResult::created: return true;
        case StoreFiles::CreateResult::exists: continue;
        case StoreFiles::CreateResult::failed: return false;
        }
    }
    return false;
}

bool BuiltInPacks::needsUpdate(const QByteArray& existing, const QString& bundled) {
    // The usual start: the copy on disk is the bundled one, and decoding
    // every pack twice on the main thread held up the start.
    const QByteArray bundledBytes = bundled.toUtf8();
    if (existing == bundledBytes) return false;
    const auto stored = Pack::decode(existing);
    const auto carried = Pack::decode(bundledBytes);
    if (!stored || !carried) return false;
    return stored->version.value_or(0) < carried->version.value_or(0);
}

}  // namespace tipwell
