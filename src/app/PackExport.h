#pragma once
// What the pack pages write outside the store: one application group as a
// single pack file for sharing, and the names of exported and shared files.

#include "model/Pack.h"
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

// The download folder as the desktop names it (XDG_DOWNLOAD_DIR in
// user-dirs.dirs, else ~/Downloads), absolute; it may not exist yet.
QString downloadFolder();

// Where the open and save dialogs start: the download folder when it exists,
// else the home folder; never the working folder of the process.
QString dialogFolder();

// The download folder, made when missing as a browser makes it; nothing when
// it cannot be made.
std::optional<QString> madeDownloadFolder();

}  // namespace tipwell::PackExport
