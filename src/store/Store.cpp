#include "store/Store.h"

#include "model/DefaultPacks.h"
#include "model/GuardedFile.h"
#include "model/Json.h"
#include "model/Log.h"
#include "store/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace tipwell {
namespace {

using ReadResult = GuardedFile::Result;

// settings.json is read on the main thread at start and at every reload: a
// few kilobytes, and never more than this, so that reading it stays short
// whatever the file holds.
constexpr qint64 maxSettingsBytes = 256 * 1024;

// The per-user folder under the temporary directory, for a user without a
// home. Its name is predictable in a folder everybody may write to, so it is
// used only when it is a real folder (no link) of this user that nobody else
// may enter; otherwise this run gets a fresh private folder of its own.
QString privateTempFolder() {
    const QString shared = QDir::tempPath() + QStringLiteral("/tipwell-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(shared);
    struct stat st {};
    if ((::mkdir(name.constData(), 0700) == 0 || errno == EEXIST) && ::lstat(name.constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
        return shared;
    }
    logLine(QStringLiteral("the per-user folder in the temporary directory is not safe to use, using a new one"));
    QByteArray fresh = name + "-XXXXXX";
    if (::mkdtemp(fresh.data())) return QFile::decodeName(fresh);
    // A path nothing can ever be created under: every read finds nothing and
    // every write fails, rather than using a folder somebody else controls.
    return QStringLiteral("/dev/null");
}

QString defaultBase() {
    const QString home = QDir::homePath();
    const bool haveHome = !home.isEmpty() && home != QDir::rootPath();
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a home Qt still answers "/.local/share", which is nobody's folder.
    if (data.isEmpty() || (!haveHome && QDir::cleanPath(data) == QStringLiteral("/.local/share"))) {
        data = haveHome ? home + QStringLiteral("/.local/share") : QString();
    }
    if (data.isEmpty()) data = privateTempFolder();
    return QDir::cleanPath(data + QStringLiteral("/Tipwell"));
}

// settings.json is edited by hand, but a list longer than anybody writes
// (every hint would look through the everyday list) is refused before it is
// read, as a value of the wrong type is.
void refuseWhatNoUserWrites(QJsonObject& values, QStringList* ignored = nullptr, QStringList* why = nullptr) {
    const QString key = QStringLiteral("alwaysWorthIt");
    const QJsonValue list = values.value(key);
    if (!list.isArray() || list.toArray().size() <= Store::maxAlwaysWorthIt) return;
    if (ignored) ignored->append(key);
    if (why) {
        why->append(QStringLiteral("\"%1\" holds %2 entries, more than %3")
                        .arg(key)
                        .arg(list.toArray().size())
                        .arg(Store::maxAlwaysWorthIt));
    }
    values.remove(key);
}

}  // namespace

Store::Store(std::optional<QString> base)
    : base_(base ? QDir::cleanPath(*base) : defaultBase()),
      packsDir_(base_ + QStringLiteral("/Packs")),
      stateDir_(base_ + QStringLiteral("/State")),
      now_([] { return QDateTime::currentDateTime(); }) {}

QString Store::settingsURL() const { return base_ + QStringLiteral("/settings.json"); }
QString Store::overridesURL() const { return base_ + QStringLiteral("/overrides.json"); }
QString Store::statsURL() const { return stateDir_ + QStringLiteral("/stats.json"); }
QString Store::savingsURL() const { return stateDir_ + QStringLiteral("/savings.json"); }

// ---------------------------------------------------------------- prepare

void Store::prepare() {
    QDir().mkpath(base_);
    QDir().mkpath(packsDir_);
    QDir().mkpath(stateDir_);

    // Everything written here is told as one: on a nearly full disk the
    // user hears once which built-in packs are missing, not a line per file.
    QStringList written;
    QStringList failed;
    QStringList failedPacks;
    QString firstError;
    const auto failure = [&](const QString& path, const QString& error) {
        failed.append(path);
        if (firstError.isEmpty()) firstError = error;
    };

    // First start only; an existing settings.json is never touched, and the
    // exclusive write cannot replace one that appears in between.
    if (!StoreFiles::mayExist(settingsURL())) {
        Settings first;
        first.disabledPacks = {QStringLiteral("browser-vimium.json")};
        QString error;
        switch (StoreFiles::createExclusive(settingsURL(), Json::write(first.toJson()), &error)) {
        case StoreFiles::CreateResult::created: written.append(settingsURL()); break;
        case StoreFiles::CreateResult::exists: break;
        case StoreFiles::CreateResult::failed: failure(settingsURL(), error); break;
        }
    }

    // A pack that cannot be written now stays missing (or old) and is
    // installed at the next start.
    QList<std::pair<QString, Pack>> replaced;
    for (const DefaultPacks::Entry& entry : DefaultPacks::all()) {
        const QString path = packsDir_ + QLatin1Char('/') + entry.file;
        QString error;
        std::optional<Pack> before;
        switch (installBuiltIn(entry.file, entry.json, &error, &before)) {
        case Install::untouched: break;
        case Install::written: written.append(path); break;
        case Install::failed:
            failedPacks.append(entry.file);
            failure(path, error);
            break;
        }
        if (before) replaced.append({entry.file, std::move(*before)});
    }
    carryOverrides(replaced);
    for (const DefaultPacks::Retired& old : DefaultPacks::retired()) retireBuiltIn(old.file, old.lastVersion);

    for (const QString& path : written) noteWritten(path);
    if (failed.isEmpty()) return;
    QStringList names;
    for (const QString& path : failed) names.append(shownName(path));
    QString logText = QStringLiteral("couldn't write %1 (%2)").arg(names.join(QStringLiteral(", ")), firstError);
    QString trouble;
    if (failedPacks.isEmpty()) {
        trouble = QStringLiteral("Couldn't save %1: %2").arg(names.first(), firstError);
    } else {
        const QString packs = failedPacks.size() == 1 ? QStringLiteral("1 built-in pack")
                                                      : QStringLiteral("%1 built-in packs").arg(failedPacks.size());
        trouble = QStringLiteral("Couldn't install %1: %2. Tipwell tries again at its next start").arg(packs, firstError);
        logText += QStringLiteral(", tried again at the next start");
    }
    noteFailed(failed, trouble, logText);
}

void Store::retireBuiltIn(const QString& file, qint64 lastVersion) {
    const auto path = packPath(file);
    if (!path) return;
    const ReadResult stored = GuardedFile::read(*path, maxFileBytes);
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

Store::Install Store::installBuiltIn(const QString& file, const QString& text, QString* error,
                                     std::optional<Pack>* replaced) {
    const auto path = packPath(file);
    if (!path) return Install::untouched;
    const ReadResult stored = GuardedFile::read(*path, maxFileBytes);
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

void Store::carryOverrides(const QList<std::pair<QString, Pack>>& replaced) {
    // Only an update that brought new packs reads overrides.json here.
    if (replaced.isEmpty() || !StoreFiles::mayExist(overridesURL())) return;
    std::optional<PackOverrides> overrides = loadOverrides();
    if (!overrides) return;
    bool moved = false;
    for (const auto& [file, before] : replaced) {
        const QString* text = DefaultPacks::text(file);
        const std::optional<Pack> after = text ? Pack::decode(text->toUtf8()) : std::nullopt;
        if (after && overrides->carryOver(file, before, *after)) moved = true;
    }
    if (moved && !save(*overrides)) logLine(QStringLiteral("couldn't move your pack edits to the new built-in packs"));
}

bool Store::keepReplacedCopy(const QString& file, const QByteArray& bytes) {
    const QString dir = stateDir_ + QStringLiteral("/replaced-packs/");
    const QString stem = file.endsWith(QLatin1String(".json")) ? file.chopped(5) : file;
    for (int n = 1; n <= StoreFiles::maxNumberedNames; ++n) {
        const QString name = StoreFiles::numberedName(stem, n);
        const ReadResult earlier = GuardedFile::read(dir + name, maxFileBytes);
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

bool Store::needsUpdate(const QByteArray& existing, const QString& bundled) {
    // The usual start: the copy on disk is the bundled one, and decoding
    // every pack twice on the main thread held up the start.
    const QByteArray bundledBytes = bundled.toUtf8();
    if (existing == bundledBytes) return false;
    const auto stored = Pack::decode(existing);
    const auto carried = Pack::decode(bundledBytes);
    if (!stored || !carried) return false;
    return stored->version.value_or(0) < carried->version.value_or(0);
}

// ---------------------------------------------------------------- settings

std::optional<QString> Store::SettingsRead::notice() const {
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

Store::SettingsRead Store::readSettings() const {
    SettingsRead out;
    const ReadResult read = GuardedFile::read(settingsURL(), maxSettingsBytes);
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

bool Store::updateSettings(const std::function<void(Settings&)>& change) {
    Settings settings;
    const ReadResult read = GuardedFile::read(settingsURL(), maxSettingsBytes);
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
    return writeFile(settingsURL(), Json::write(settings.toJson()));
}

bool Store::saveMode(const QString& mode) {
    return updateSettings([&](Settings& settings) { settings.mode = mode; });
}

// ---------------------------------------------------------------- state files

template <typename T>
std::optional<T> Store::load(const QString& path) {
    const ReadResult read = GuardedFile::read(path, maxFileBytes);
    if (read.status == ReadResult::Status::missing) {
        // Nothing there, so nothing a save could destroy.
        refused_.remove(path);
        refusalLogged_.remove(path);
        known_.insert(path);
        return std::nullopt;
    }
    if (read.ok()) {
        if (const auto object = Json::parseObject(read.bytes)) {
            if (auto value = T::fromJson(*object)) {
                refused_.remove(path);
                refusalLogged_.remove(path);
                known_.insert(path);
                return value;
            }
        }
        keepBrokenCopy(path, read.bytes);
    } else {
        moveAside(path, read.error);
    }
    return std::nullopt;
}

template std::optional<Stats> Store::load<Stats>(const QString& path);
template std::optional<Savings> Store::load<Savings>(const QString& path);
template std::optional<PackOverrides> Store::load<PackOverrides>(const QString& path);

void Store::keepBrokenCopy(const QString& path, const std::optional<QByteArray>& bytes) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString stem = info.completeBaseName();
    const QString brokenDir = stateDir_ + QStringLiteral("/broken");
    QDir().mkpath(brokenDir);

    QString kept;
    if (bytes) {
        // The same broken bytes found on every reload need one copy, not one each time.
        static const QString pattern = QStringLiteral("^%1-\\d{8}-\\d{6}\\.json$");
        const QRegularExpression copyName(pattern.arg(QRegularExpression::escape(stem)));
        QString newest;
        const QStringList entries = QDir(brokenDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& entry : entries) {
            if (copyName.match(entry).hasMatch() && entry > newest) newest = entry;
        }
        if (!newest.isEmpty()) {
            const ReadResult earlier = GuardedFile::read(brokenDir + QLatin1Char('/') + newest, maxFileBytes);
            if (earlier.ok() && earlier.bytes == *bytes) kept = newest;
        }
        if (kept.isEmpty()) {
            const QString copy = stem + QLatin1Char('-') + now_().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                 QStringLiteral(".json");
            if (createFile(brokenDir + QLatin1Char('/') + copy, *bytes) == StoreFiles::CreateResult::created) {
                kept = copy;
            }
        }
    }

    if (!kept.isEmpty()) {
        logLine(name + QStringLiteral(" is unreadable, kept a copy as broken/") + kept);
        refused_.remove(path);
        refusalLogged_.remove(path);
        known_.insert(path);
        noteSetAside(path, QStringLiteral("%1 could not be read and starts afresh; a copy is kept as %2")
                               .arg(shownName(path), shownName(brokenDir + QLatin1Char('/') + kept)));
    } else {
        logLine(name + QStringLiteral(" is unreadable, could not keep a copy"));
        refused_.insert(path);
    }
}

void Store::moveAside(const QString& path, const QString& why) {
    // Never read, so never copied: only a rename gets a file of any size, a
    // folder or a FIFO out of the way of this run's saves.
    const QFileInfo info(path);
    const QString brokenDir = stateDir_ + QStringLiteral("/broken");
    const QString stem =
        info.completeBaseName() + QLatin1Char('-') + now_().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString unreadable = info.fileName() + QStringLiteral(" is unreadable (") + why + QStringLiteral("), ");
    QString error;
    const std::optional<QString> moved = StoreFiles::moveAside(path, brokenDir, stem, &error);
    if (!moved) {
        logLine(unreadable + QStringLiteral("could not move it aside (") + error + u')');
        refused_.insert(path);
        return;
    }
    logLine(unreadable + QStringLiteral("moved it to broken/") + *moved);
    refused_.remove(path);
    refusalLogged_.remove(path);
    known_.insert(path);
    noteSetAside(path, QStringLiteral("%1 could not be read (%2) and starts afresh; it was moved to %3")
                           .arg(shownName(path), why, shownName(brokenDir + QLatin1Char('/') + *moved)));
}

void Store::noteSetAside(const QString& path, const QString& line) {
    // One line per file: the latest of the run.
    setAside_.insert(path, line);
    if (onSetAside_) onSetAside_(setAside());
}

QStringList Store::setAside() const {
    QStringList lines;
    for (auto it = setAside_.cbegin(); it != setAside_.cend(); ++it) lines.append(it.value());
    return lines;
}

bool Store::saveState(const QString& path, const QByteArray& bytes) {
    if (refused_.contains(path)) {
        if (!refusalLogged_.contains(path)) {
            refusalLogged_.insert(path);
            logLine(QFileInfo(path).fileName() +
                    QStringLiteral(" not saved: its unreadable contents could not be kept, so it stays as it is"));
        }
        return false;
    }
    if (!known_.contains(path)) {
        // Not read this run: only a file that is not there may be written.
        switch (createFile(path, bytes)) {
        case StoreFiles::CreateResult::created: known_.insert(path); return true;
        case StoreFiles::CreateResult::failed: return false;
        case StoreFiles::CreateResult::exists: break;
        }
        if (!unknownLogged_.contains(path)) {
            unknownLogged_.insert(path);
            logLine(QFileInfo(path).fileName() +
                    QStringLiteral(" not saved: this run has not read it, so it stays as it is"));
        }
        return false;
    }
    return writeFile(path, bytes);
}

bool Store::save(const PackOverrides& overrides) { return saveState(overridesURL(), Json::write(overrides.toJson())); }
bool Store::save(const Stats& stats) { return saveState(statsURL(), Json::write(stats.toJson())); }
bool Store::save(const Savings& savings) { return saveState(savingsURL(), Json::write(savings.toJson())); }

// ---------------------------------------------------------------- pack files

std::optional<QByteArray> Store::json(const Pack& pack) { return Json::write(pack.toJson()); }

std::optional<QString> Store::packPath(const QString& file) const {
    // One path component inside Packs/, never a way out of it.
    if (file.contains(QLatin1Char('/')) || file.contains(QChar(u'\0')) || file == QLatin1String(".") ||
        file == QLatin1String("..") || !file.endsWith(QLatin1String(".json"))) {
        return std::nullopt;
    }
    return packsDir_ + QLatin1Char('/') + file;
}

std::optional<QByteArray> Store::packData(const QString& file) const {
    const auto path = packPath(file);
    if (!path) return std::nullopt;
    ReadResult read = GuardedFile::read(*path, maxFileBytes);
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

bool Store::write(const Pack& pack, const QString& file) {
    const auto path = packPath(file);
    if (!path) return false;
    const auto bytes = json(pack);
    return bytes && writeFile(*path, *bytes);
}

// ---------------------------------------------------------------- writes

bool Store::writeFile(const QString& path, const QByteArray& bytes) {
    QString error;
    const bool ok = StoreFiles::writeAtomic(path, bytes, &error);
    if (ok) noteWritten(path);
    else noteFailed(path, error);
    return ok;
}

StoreFiles::CreateResult Store::createFile(const QString& path, const QByteArray& bytes, QString* error) {
    QString why;
    const StoreFiles::CreateResult result = StoreFiles::createExclusive(path, bytes, &why);
    if (result == StoreFiles::CreateResult::created) noteWritten(path);
    else if (result == StoreFiles::CreateResult::failed) noteFailed(path, why);
    if (error) *error = why;
    return result;
}

void Store::noteFailed(const QString& path, const QString& error) {
    const QString name = shownName(path);
    noteFailed({path}, QStringLiteral("Couldn't save %1: %2").arg(name, error),
               QStringLiteral("couldn't write %1 (%2)").arg(name, error));
}

void Store::noteFailed(const QStringList& paths, const QString& trouble, const QString& logText) {
    bool fresh = false;
    for (const QString& path : paths) {
        if (failing_.contains(path)) continue;
        failing_.insert(path, trouble);
        fresh = true;
    }
    // A file that keeps failing is said once, not on every retry.
    if (!fresh) return;
    logLine(logText + QStringLiteral("; not said again until it is written"));
    tellTrouble();
}

void Store::noteWritten(const QString& path) {
    if (failing_.remove(path) > 0) tellTrouble();
}

void Store::tellTrouble() {
    // The line already shown stays while any file it names still fails.
    std::optional<QString> trouble;
    if (!failing_.isEmpty()) {
        const QList<QString> lines = failing_.values();
        trouble = writeTrouble_ && lines.contains(*writeTrouble_) ? *writeTrouble_ : lines.first();
    }
    if (trouble == writeTrouble_) return;
    writeTrouble_ = trouble;
    if (onWriteTrouble_) onWriteTrouble_(writeTrouble_);
}

QString Store::shownName(const QString& path) const {
    const QString relative = QDir(base_).relativeFilePath(path);
    return relative.startsWith(QLatin1String("..")) ? path : relative;
}

}  // namespace tipwell
