#pragma once
// The one object that knows the store folder and reads and writes its files:
// settings.json, overrides.json, the packs in Packs/ and the state in State/.
// Used on one thread (the main thread, or the self-test).

#include "model/Pack.h"
#include "model/Rule.h"
#include "model/Savings.h"
#include "model/Settings.h"
#include "store/PackError.h"
#include "store/PackOverrides.h"
#include "store/StoreFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tipwell {

class Store {
public:
    // The folder "Tipwell" in the user's data folder when no base is given.
    explicit Store(std::optional<QString> base = std::nullopt);

    const QString& base() const { return base_; }
    const QString& packsDir() const { return packsDir_; }
    const QString& stateDir() const { return stateDir_; }
    QString settingsURL() const;
    QString overridesURL() const;
    QString statsURL() const;
    QString savingsURL() const;

    // Creates the folders, writes the first settings, installs and updates the
    // built-in packs. Failures are logged or ignored, never raised.
    void prepare();
    // Whether a stored built-in pack is older than the one the program carries.
    static bool needsUpdate(const QByteArray& existing, const QString& bundled);

    // --- settings.json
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
    // Reads settings.json, keeping every value that reads. Never writes it.
    SettingsRead readSettings() const;
    // The stored settings, or the defaults.
    Settings loadSettings() const { return readSettings().settings; }
    // The one read-modify-write of settings.json. Starts from the defaults only
    // when the file does not exist; a file that exists but cannot be read or
    // is not a JSON object is never overwritten (false, logged). A value of
    // the wrong type is written back as its default.
    bool updateSettings(const std::function<void(Settings&)>& change);
    bool saveMode(const QString& mode);

    // --- state files and overrides
    // Reads one state file. A missing file gives nothing quietly; a file that
    // does not decode gives nothing, is copied to State/broken and logged, and
    // is not overwritten this run unless a copy was kept; one that cannot be
    // read at all (too big, a folder, a FIFO) is moved to State/broken.
    template <typename T>
    std::optional<T> load(const QString& path);
    // Writers of the state files. A file this run has neither loaded nor seen
    // missing is never replaced (false, logged once): its contents are
    // unknown to the caller and would be lost.
    std::optional<Stats> loadStats() { return load<Stats>(statsURL()); }
    std::optional<Savings> loadSavings() { return load<Savings>(savingsURL()); }
    std::optional<PackOverrides> loadOverrides() { return load<PackOverrides>(overridesURL()); }

    bool save(const PackOverrides& overrides);
    bool save(const Stats& stats);
    bool save(const Savings& savings);

    // --- packs
    // A pack in the written form of every file.
    static std::optional<QByteArray> json(const Pack& pack);
    // The bytes of Packs/<file>, or nothing.
    std::optional<QByteArray> packData(const QString& file) const;
    // The path of Packs/<file>; nothing unless the name is a single path
    // component ending in ".json".
    std::optional<QString> packPath(const QString& file) const;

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

    // --- taught packs
    PackResult<QString> saveTaught(const Rule& rule, const QString& bundleId, const QString& appName,
                                   const std::optional<QString>& label, const std::optional<QString>& siteHost,
                                   bool describeUI);
    static QString taughtSiteFile(const QString& host);
    // Removes the rules at the positions, but only when each of them still has
    // an id among `ruleIds` (the ids of the row the user saw). Writes the pack
    // back, or moves the file to the Trash when no rule is left.
    bool deleteTaught(const QString& file, const QList<int>& indices, const QStringList& ruleIds);
    // The single-position form; `ruleId` is the id the caller saw there.
    bool deleteTaught(const QString& file, int index, const QString& ruleId);

    // --- failed writes
    // A full disk is told once: the observer hears one line for the user
    // when a store file cannot be written, and nothing once every file that
    // failed has been written since. Each file is logged when it starts
    // failing; writing it again and failing again is not told again.
    using WriteTroubleObserver = std::function<void(const std::optional<QString>& trouble)>;
    void setWriteTroubleObserver(WriteTroubleObserver observer) { onWriteTrouble_ = std::move(observer); }
    const std::optional<QString>& writeTrouble() const { return writeTrouble_; }

    // State files this run found unreadable and set aside (copied, or moved
    // when they could not even be read), so that counting starts afresh:
    // one line for the user each, told to the observer at every change.
    using SetAsideObserver = std::function<void(const QStringList& lines)>;
    void setSetAsideObserver(SetAsideObserver observer) { onSetAside_ = std::move(observer); }
    QStringList setAside() const;

    // The clock that names copies in State/broken (tests set a fixed one).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    // The largest file of the store read (settings, overrides, state and
    // pack files): far more than any of them needs, so that a file grown
    // without bound or put there by somebody else cannot fill the memory.
    static constexpr qint64 maxFileBytes = 8 * 1024 * 1024;
    // The most entries alwaysWorthIt may hold in settings.json: the everyday
    // list is 19, and a longer list than this is no list a user writes.
    static constexpr qsizetype maxAlwaysWorthIt = 1000;
    // The largest pack file import reads: any that loads.
    static constexpr qint64 maxImportBytes = maxFileBytes;

private:
    // What installing one built-in pack did.
    enum class Install { untouched, written, failed };

    bool write(const Pack& pack, const QString& file);
    bool saveState(const QString& path, const QByteArray& bytes);
    void moveAside(const QString& path, const QString& why);
    void noteSetAside(const QString& path, const QString& line);
    void keepBrokenCopy(const QString& path, const std::optional<QByteArray>& bytes);
    bool keepReplacedCopy(const QString& file, const QByteArray& bytes);
    void retireBuiltIn(const QString& file, qint64 lastVersion);
    // Installs or updates one built-in pack; `replaced` gets the stored copy
    // an update replaced.
    Install installBuiltIn(const QString& file, const QString& text, QString* error, std::optional<Pack>* replaced);
    // Moves the user's edits of replaced built-in packs to their new rules.
    void carryOverrides(const QList<std::pair<QString, Pack>>& replaced);
    // The store's writes, each noted as a success or a failure.
    bool writeFile(const QString& path, const QByteArray& bytes);
    StoreFiles::CreateResult createFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    void noteWritten(const QString& path);
    void noteFailed(const QString& path, const QString& error);
    void noteFailed(const QStringList& paths, const QString& trouble, const QString& logText);
    void tellTrouble();
    // The path as the user finds it in the store folder ("State/stats.json").
    QString shownName(const QString& path) const;

    QString base_;
    QString packsDir_;
    QString stateDir_;
    std::function<QDateTime()> now_;
    QSet<QString> refused_;         // state files whose unreadable contents could not be kept
    QSet<QString> refusalLogged_;
    QSet<QString> known_;           // state files this run has loaded, seen missing or written
    QSet<QString> unknownLogged_;
    QHash<QString, QString> failing_;  // path of a file whose last write failed -> the line for the user
    std::optional<QString> writeTrouble_;
    WriteTroubleObserver onWriteTrouble_;
    QMap<QString, QString> setAside_;  // path of a state file set aside -> the line for the user
    SetAsideObserver onSetAside_;
};

extern template std::optional<Stats> Store::load<Stats>(const QString& path);
extern template std::optional<Savings> Store::load<Savings>(const QString& path);
extern template std::optional<PackOverrides> Store::load<PackOverrides>(const QString& path);

}  // namespace tipwell
