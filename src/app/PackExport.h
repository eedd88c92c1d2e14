#pragma once
// What the pack pages write outside the store: one application group as a
// single pack file for sharing, and the names of exported and shared files.

#include "model/Rule.h"
#include "store/AppGroup.h"
#include "store/PackOverrides.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tipwell::PackExport {

// The group's loaded packs (switched-off ones included, in loaded order) with
// the user's edits laid over them, as one pack named after the group. Nothing
// when the group has no loaded pack.
std::optional<Pack> build(const AppGroup& group, const QList<Pack>& loaded, const PackOverrides& overrides);

// The proposed file name: the group's name with "/" and control characters
// replaced by "-", then ".json".
QString fileName(const QString& groupName);

// "Tipwell-card-<yyyy-MM-dd>.png".
QString shareCardName(const QDate& day);

// The user's Downloads folder when it exists; never created.
std::optional<QString> downloadsFolder();

}  // namespace tipwell::PackExport
