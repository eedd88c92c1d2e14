#include "store/SettingsFile.h"

#include "model/GuardedFile.h"
#include "model/Json.h"
#include "model/Log.h"
#include "store/StoreWrites.h"

#include <QJsonArray>

namespace tipwell {
namespace {

using ReadResult = GuardedFile::Result;

// settings.json is read on the main thread at start and at every reload: a
// few kilobytes, and never more than this, so that reading it stays short
// whatever the file holds.
constexpr qint64 maxSettingsBytes = 256 * 1024;

// settings.json is edited by hand, but a list longer than anybody writes
// (every hint would look through the everyday list) is refused before it is
// read, as a value of the wrong type is.
void refuseWhatNoUserWrites(QJsonObject& values, QStringList* ignored = nullptr, QStringList* why = nullptr) {
    const QString key = QStringLiteral("alwaysWorthIt");
    const QJsonValue list = values.value(key);
    if (!list.isArray() || list.toArray().size() <= SettingsFile::maxAlwaysWorthIt) return;
    if (ignored) ignored->append(key);
    if (why) {
        why->append(QStringLiteral("\"%1\" holds %2 entries, more than %3")
                        .arg(key)
                        .arg(list.toArray().size())
                        .arg(SettingsFile::maxAlwaysWorthIt));
    }
    values.remove(key);
}

}  // namespace

std::optional<QString> SettingsRead::notice() const {
    if (unreadable) return QStringLiteral("settings.json can't be read, so the defaults are used: ") + *unreadable;
    if (ignoredKeys.isEmpty()) return std::nullopt;
    QStringList quoted;
    for (const QString& key : ignoredKeys) quoted.append(u'"' + key + u'"');
    QString line = QStringLiteral("settings.json: %1 %2 not valid, so the default is used")
                       .arg(quoted.join(QStringLiteral(", ")),
                            ignoredKeys.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    if (!why.isEmpty()) line += QStringLiteral(" (") + why.join(QStringLiteral("; ")) + u')';
    return line;
}

SettingsRead SettingsFile::read() const {
    SettingsRead out;
    const ReadResult read = GuardedFile::read(path_, maxSettingsBytes);
    if (read.status == ReadResult::Status::missing) return out;
    out.found = true;
    if (!read.ok()) {
        out.unreadable = read.error;
        return out;
    }
    QString error;
    const auto object = Json::parseObject(read.bytes, &error);
    if (!object) {
        out.unreadable = error;
        return out;
    }
    QJsonObject values = *object;
    refuseWhatNoUserWrites(values, &out.ignoredKeys, &out.why);
    out.settings = Settings::fromJson(values, &out.ignoredKeys);
    return out;
}

bool SettingsFile::update(const std::function<void(Settings&)>& change) {
    Settings settings;
    const ReadResult read = GuardedFile::read(path_, maxSettingsBytes);
    if (read.status != ReadResult::Status::missing) {
        if (!read.ok()) {
            logLine(QStringLiteral("settings.json can't be read (%1), not overwritten").arg(read.error));
            return false;
        }
        QString error;
        const auto object = Json::parseObject(read.bytes, &error);
        if (!object) {
            logLine(QStringLiteral("settings.json doesn't decode (%1), not overwritten").arg(error));
            return false;
        }
        QJsonObject values = *object;
        refuseWhatNoUserWrites(values);
        settings = Settings::fromJson(values);
    }
    if (change) change(settings);
    return writes_.writeFile(path_, Json::write(settings.toJson()));
}

bool SettingsFile::saveMode(const QString& mode) {
    return update([&](Settings& settings) { settings.mode = mode; });
}

StoreFiles::CreateResult SettingsFile::createFirst(QString* error) {
    if (!StoreFiles::mayExist(path_)) {
        Settings first;
        first.disabledPacks = {QStringLiteral("browser-vimium.json")};
        return StoreFiles::createExclusive(path_, Json::write(first.toJson()), error);
    }
    return StoreFiles::CreateResult::exists;
}

}  // namespace tipwell
