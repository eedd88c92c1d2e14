// Pack files: import, removal, export, the share image and the data folder.

#include "app/PackFileActions.h"

#include "app/AppState.h"
#include "app/CounterSaving.h"
#include "app/PackExport.h"
#include "app/RuleReloading.h"
#include "model/DefaultPacks.h"
#include "model/Log.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/SerialQueue.h"
#include "store/Store.h"
#include "store/StoreFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tipwell {

namespace {

// A folder as the user knows it: its own name, or "your home folder".
QString folderName(const QString& path) {
    if (QDir::cleanPath(path) == QDir::cleanPath(QDir::homePath())) return QStringLiteral("your home folder");
    return QDir(path).dirName();
}

}  // namespace

PackFileActions::PackFileActions(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store,
                                 RuleReloading& rules, CounterSaving& counters,
                                 std::function<void(const QString&)> tellResult, std::function<void()> noticesChanged)
    : clock_(clock),
      main_(main),
      state_(state),
      store_(store),
      rules_(rules),
      counters_(counters),
      tellResult_(std::move(tellResult)),
      noticesChanged_(std::move(noticesChanged)) {}

FileChooser& PackFileActions::fileChooser() {
    if (!fileChooser_) fileChooser_ = std::make_unique<DialogFileChooser>();
    return *fileChooser_;
}

void PackFileActions::importPack() {
    const std::optional<QString> picked =
        fileChooser().openPack(PackExport::dialogFolder(), QStringLiteral("Choose a Tipwell pack (.json)"));
    if (!picked) return;

    state_.setPackNotice(std::nullopt);
    // Checking the pack decodes all of it: on the pack queue, behind any
    // reload already asked for.
    MainThreadScheduler& main = main_;
    const std::weak_ptr<int> weak = alive_;
    rules_.packQueue().async([this, &main, weak, path = *picked] {
        auto bytes = std::make_shared<PackResult<QByteArray>>(Store::readImport(path));
        main.async([this, weak, path, bytes] {
            if (weak.expired()) return;
            const PackResult<QString> imported = *bytes ? store_.storeImport(path, bytes->value()) : bytes->error();
            if (!imported) {
                const QString result = QStringLiteral("Not imported: ") + imported.message();
                state_.setPackNotice(result);
                tellResult_(result);
                return;
            }
            state_.setPackNotice(QStringLiteral("Imported ") + imported.value());
            // Whether it joined a row or made one beside a pack of its name
            // is known once the rules hold it: the bubble waits for that.
            importedFile_ = imported.value();
            // Watch first, read second, as the debounced reload does.
            rules_.watchRuleFiles();
            rules_.reloadRules();
        });
    });
}

void PackFileActions::tellImported(const QString& file) {
    const QString said = QStringLiteral("Imported ") + file;
    // Only while the notice still speaks of this import.
    if (state_.packNotice() != said) return;
    const QList<AppGroup>& groups = state_.groups();
    const AppGroup* joined = nullptr;
    QString packName;
    for (const AppGroup& group : groups) {
        for (const PackRow& pack : group.packs) {
            if (pack.file == file) {
                joined = &group;
                packName = pack.name.normalized(QString::NormalizationForm_C);
            }
        }
    }
    if (!joined) {
        tellResult_(said);
        return;
    }
    // A pack of the same name was there: both are kept, and the user learns
    // where the new one is listed.
    bool sameRow = false;
    bool elsewhere = false;
    for (const AppGroup& group : groups) {
        for (const PackRow& pack : group.packs) {
            if (pack.file == file || pack.name.normalized(QString::NormalizationForm_C) != packName) continue;
            (&group == joined ? sameRow : elsewhere) = true;
        }
    }
    if (!sameRow && !elsewhere) {
        tellResult_(said);
        return;
    }
    const QString quoted = QStringLiteral("\u201C") + packName + QStringLiteral("\u201D");
    const QString row = QStringLiteral("\u201C") + joined->name + QStringLiteral("\u201D");
    const QString result = sameRow ? said + QStringLiteral(" into ") + row + QStringLiteral(" beside the pack ") + quoted +
                                         QStringLiteral(" you had: both are kept")
                                   : said + QStringLiteral(" as ") + row + QStringLiteral(": you had a pack named ") +
                                         quoted + QStringLiteral(", both are kept");
    state_.setPackNotice(result);
    tellResult_(result);
}

void PackFileActions::removePack(const QString& file) {
    if (DefaultPacks::isBuiltIn(file)) return;

    state_.setPackNotice(std::nullopt);
    if (!store_.removePack(file)) {
        state_.setPackNotice(QStringLiteral("Couldn't remove ") + file);
        return;
    }
    // Neither failure here brings the file back: they are not reported.
    store_.updateSettings([&](Settings& settings) { settings.disabledPacks.removeAll(file); });
    rules_.overrides().reset(file);
    store_.save(rules_.overrides());
    state_.setPackNotice(QStringLiteral("Moved ") + file + QStringLiteral(" to the Trash"));
    rules_.reloadRules();
}

void PackFileActions::exportGroup(const AppGroup& group) {
    const std::optional<Pack> merged = PackExport::build(group, rules_.packs(), rules_.overrides());
    if (!merged) return;
    const std::optional<QByteArray> bytes = Store::json(*merged);
    if (!bytes) return;

    const std::optional<QString> target =
        fileChooser().savePack(PackExport::dialogFolder(), PackExport::fileName(group.name));
    if (!target) return;

    const QString name = QFileInfo(*target).fileName();
    // Into the folder the user chose, which exists: none is made here.
    const QString result = StoreFiles::replaceFile(*target, *bytes) ? QStringLiteral("Exported ") + name
                                                                     : QStringLiteral("Couldn't save ") + name;
    state_.setPackNotice(result);
    tellResult_(result);
}

void PackFileActions::saveShareCard() {
    counters_.refreshSavings();
    shareNews_.reset();
    shareNotice_.reset();
    // The download folder the desktop names, made when missing, as a
    // browser does.
    if (const std::optional<QString> folder = PackExport::madeDownloadFolder()) {
        const QString name = PackExport::shareCardName(clock_.now().toLocalTime().date());
        const QString path = QDir(*folder).filePath(name);
        if (shareCardRenderer_ && shareCardRenderer_(state_.savings(), path)) {
            shareNews_ = QStringLiteral("Saved ") + name + QStringLiteral(" to ") + folderName(*folder);
            Platform::current().workspace->revealFile(path);
        } else {
            logLine(QStringLiteral("could not write the share card to ") + path);
            shareNotice_ = QStringLiteral("Couldn't save the share card to ") + folderName(*folder);
        }
    } else {
        const QString wanted = PackExport::downloadFolder();
        logLine(QStringLiteral("could not make the download folder ") + wanted +
                QStringLiteral(", the share card is not saved"));
        shareNotice_ = QStringLiteral("Couldn't save the share card: the folder ") + folderName(wanted) +
                       QStringLiteral(" can't be made");
    }
    noticesChanged_();
    tellResult_(shareNews_ ? *shareNews_ : *shareNotice_);
}

void PackFileActions::rulesApplied() {
    if (const std::optional<QString> imported = std::exchange(importedFile_, std::nullopt)) tellImported(*imported);
}

void PackFileActions::openDataFolder() { Platform::current().workspace->showFolder(store_.base()); }

}  // namespace tipwell
