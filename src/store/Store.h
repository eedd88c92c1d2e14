#pragma once
// The one object that knows the store folder: settings.json, overrides.json,
// the packs in Packs/ and the state in State/. It owns the collaborators that
// read and write each of them and answers for them. Used on one thread (the
// main thread, or the self-test).

#include "model/Pack.h"
#include "model/Rule.h"
#include "model/Savings.h"
#include "model/Settings.h"
#include "store/BuiltInPacks.h"
#include "store/PackError.h"
#include "store/PackFiles.h"
#include "store/PackOverrides.h"
#include "store/SettingsFile.h"
#include "store/StateFiles.h"
#include "store/StoreFiles.h"
#include "store/StoreWrites.h"
#include "store/TaughtPacks.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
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
    // The collaborators hold on to one another.
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& base() const { return base_; }
    const QString& packsDir() const { return packs_.packsDir(); }
    const QString& stateDir() const { return state_.stateDir(); }
    QString settingsURL() const { return settings_.path(); }
    QString overridesURL() const { return state_.overridesPath(); }
    QString statsURL() const { return state_.statsPath(); }
    QString savingsURL() const { return state_.savingsPath(); }

    // Creates the folders, writes the first settings, installs and updates the
    // built-in packs. Failures are logged or ignored, never raised.
    void prepare();
    static bool needsUpdate(const QByteArray& existing, const QString& bundled) {
        return BuiltInPacks::needsUpdate(existing, bundled);
    }

    // --- settings.json
    using SettingsRead = tipwell::SettingsRead;
    SettingsRead readSettings() const { return settings_.read(); }
    // The stored settings, or the defaults.
    Settings loadSettings() const { return readSettings().settings; }
    bool updateSettings(const std::function<void(Settings&)>& change) { return settings_.update(change); }
    bool saveMode(const QString& mode) { return settings_.saveMode(mode); }

    // --- state files and overrides
    template <typename T>
    std::optional<T> load(const QString& path) { return state_.load<T>(path); }
    std::optional<Stats> loadStats() { return state_.loadStats(); }
    std::optional<Savings> loadSavings() { return state_.loadSavings(); }
    std::optional<PackOverrides> loadOverrides() { return state_.loadOverrides(); }

    bool save(const PackOverrides& overrides) { return state_.save(overrides); }
    bool save(const Stats& stats) { return state_.save(stats); }
    bool save(const Savings& savings) { return state_.save(savings); }

    // --- packs
    static std::optional<QByteArray> json(const Pack& pack) { return PackFiles::json(pack); }
    std::optional<QByteArray> packData(const QString& file) const { return packs_.packData(file); }
    std::optional<QString> packPath(const QString& file) const { return packs_.packPath(file); }
    std::pair<QList<Pack>, QStringList> loadPacks() const { return packs_.loadPacks(); }
    PackResult<QString> importPack(const QString& path) { return packs_.importPack(path); }
    static PackResult<QByteArray> readImport(const QString& path) { return PackFiles::readImport(path); }
    PackResult<QString> storeImport(const QString& path, const QByteArray& bytes) {
        return packs_.storeImport(path, bytes);
    }
    static PackResult<Pack> validate(const QByteArray& bytes) { return PackFiles::validate(bytes); }
    bool removePack(const QString& file) { return packs_.removePack(file); }

    // --- taught packs
    PackResult<QString> saveTaught(const Rule& rule, const QString& bundleId, const QString& appName,
                                   const std::optional<QString>& label, const std::optional<QString>& siteHost,
                                   bool describeUI) {
        return taught_.save(rule, bundleId, appName, label, siteHost, describeUI);
    }
    static QString taughtSiteFile(const QString& host) { return TaughtPacks::siteFile(host); }
    bool deleteTaught(const QString& file, const QList<int>& indices, const QStringList& ruleIds) {
        return taught_.remove(file, indices, ruleIds);
    }
    bool deleteTaught(const QString& file, int index, const QString& ruleId) {
        return taught_.remove(file, index, ruleId);
    }

    // --- failed writes (told as StoreWrites tells them)
    using WriteTroubleObserver = StoreWrites::TroubleObserver;
    void setWriteTroubleObserver(WriteTroubleObserver observer) { writes_.setObserver(std::move(observer)); }
    const std::optional<QString>& writeTrouble() const { return writes_.trouble(); }

    // State files this run set aside (as StateFiles tells them).
    using SetAsideObserver = StateFiles::SetAsideObserver;
    void setSetAsideObserver(SetAsideObserver observer) { state_.setSetAsideObserver(std::move(observer)); }
    QStringList setAside() const { return state_.setAside(); }

    void setClock(std::function<QDateTime()> now) { state_.setClock(std::move(now)); }

    static constexpr qint64 maxFileBytes = StoreFiles::maxFileBytes;
    static constexpr qsizetype maxAlwaysWorthIt = SettingsFile::maxAlwaysWorthIt;
    static constexpr qint64 maxImportBytes = PackFiles::maxImportBytes;

private:
    QString base_;
    StoreWrites writes_;
    SettingsFile settings_;
    StateFiles state_;
    PackFiles packs_;
    BuiltInPacks builtIns_;
    TaughtPacks taught_;
};

}  // namespace tipwell
