#pragma once
// The user's edits of packs (overrides.json): rules switched off, deleted or
// rebound, per pack file and rule id. Pack files themselves are never changed.

#include "model/Pack.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tipwell {

struct PackOverride {
    QSet<QString> off;             // listed on the pack page, not given to the engine
    QSet<QString> deleted;         // neither listed nor given to the engine
    QMap<QString, QString> keys;   // rule id -> the user's keys text (spaced form)

    bool isEmpty() const { return off.isEmpty() && deleted.isEmpty() && keys.isEmpty(); }

    friend bool operator==(const PackOverride&, const PackOverride&) = default;
};

struct PackOverrides {
    QMap<QString, PackOverride> packs;  // pack file name -> its edits

    // The pack with these edits laid over it; the given pack is unchanged.
    Pack apply(const Pack& pack) const;
    // Runs the change on the file's entry (an empty one when there is none);
    // an entry left empty is removed.
    void edit(const QString& file, const std::function<void(PackOverride&)>& change);
    // Removes every edit of the file.
    void reset(const QString& file);
    // The file has at least one edit.
    bool isEdited(const QString& file) const;
    // Moves the file's edits from the rules of an earlier version of its pack
    // to the same rules of the new version: a rule for the same element whose
    // text, and so its id, changed. True when anything moved.
    bool carryOver(const QString& file, const Pack& before, const Pack& after);

    // {"packs": {file: {"off": [...], "deleted": [...], "keys": {...}}}}; all
    // keys required when reading, all written.
    QJsonObject toJson() const;
    static std::optional<PackOverrides> fromJson(const QJsonObject& object, QString* error = nullptr);

    friend bool operator==(const PackOverrides&, const PackOverrides&) = default;
};

}  // namespace tipwell
