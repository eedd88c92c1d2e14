#pragma once
// settings.json: read keeping every value that reads, and changed by one
// read-modify-write.

#include "model/Settings.h"
#include "store/StoreFiles.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tipwell {

class StoreWrites;

// What reading settings.json gave.
struct SettingsRead {
    Settings settings;
    // Keys whose values were of the wrong type and gave way to defaults.
    QStringList ignoredKeys;
    // What was wrong with those of them no user writes.
    QStringList why;
    // Why a file that is there gave only the defaults (not JSON, not
    // readable).
    std::optional<QString> unreadable;
    // Whether settings.json was there at all.
    bool found = false;

    // One line for the user naming what was not used, or nothing when the
    // file read whole or is not there.
    std::optional<QString> notice() const;
};

class SettingsFile {
public:
    SettingsFile(QString path, StoreWrites& writes) : path_(std::move(path)), writes_(writes) {}

    const QString& path() const { return path_; }

    // Reads settings.json, keeping every value that reads. Never writes it.
    SettingsRead read() const;
    // The one read-modify-write of settings.json. Starts from the defaults only
    // when the file does not exist; a file that exists but cannot be read or
    // is not a JSON object is never overwritten (false, logged). A value of
    // the wrong type is written back as its default.
    bool update(const std::function<void(Settings&)>& change);
    bool saveMode(const QString& mode);
    // The settings of a first start, written only when no settings.json is
    // there, even one that appears in between.
    StoreFiles::CreateResult createFirst(QString* error);

    // The most entries alwaysWorthIt may hold in settings.json: the everyday
    // list is 19, and a longer list than this is no list a user writes.
    static constexpr qsizetype maxAlwaysWorthIt = 1000;

private:
    QString path_;
    StoreWrites& writes_;
};

}  // namespace tipwell
