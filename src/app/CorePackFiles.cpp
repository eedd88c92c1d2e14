// Pack files: import, removal, export, the share image and the data folder.

#include "app/AppState.h"
#include "app/Core.h"
#include "app/PackExport.h"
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

FileChooser& Core::fileChooser() {
    if (!fileChooser_) fileChooser_ = std::make_unique<DialogFileChooser>();
    return *fileChooser_;
}

void Core::importPack() {
    const std::optional<QString> picked =
        fileChooser().openPack(PackExport::downloadsFolder().value_or(QString()),
                               QStringLiteral("Choose a Tipwell pack (.json)"));
    if (!picked) return;

    state_->setPackNotice(std::nullopt);
    // Checking the pack decodes all of it: on the pack queue, behind any
    // reload already asked for.
    MainThreadScheduler& main = main_;
    const std::weak_ptr<int> weak = alive_;
    packQueue_->async([this, &main, weak, path = *picked] {
        auto bytes = std::make_shared<PackResult<QByteArray>>(Store::readImport(path));
        main.async([this, weak, path, bytes] {
            if (weak.expired()) return;
            const PackResult<QString> imported = *bytes ? store_->storeImport(path, bytes->value()) : bytes->error();
            if (!imported) {
                state_->setPackNotice(QStringLiteral("Not imported: ") + imported.message());
                return;
            }
            state_->setPackNotice(QStringLiteral("Imported ") + imported.value());
            // Watch first, read second, as the debounced reload does.
            watchRuleFiles();
            reloadRules();
        });
    });
}

void Core::removePack(const QString& file) {
    if (DefaultPacks::isBuiltIn(file)) return;

    state_->setPackNotice(std::nullopt);
    if (!store_->removePack(file)) {
        state_->setPackNotice(QStringLiteral("Couldn't remove ") + file);
        return;
    }
    // Neither failure here brings the file back: they are not reported.
    store_->updateSettings([&](Settings& settings) { settings.disabledPacks.removeAll(file); });
    overrides_.reset(file);
    store_->save(overrides_);
    state_->setPackNotice(QStringLiteral("Moved ") + file + QStringLiteral(" to the Trash"));
    reloadRules();
}

void Core::exportGroup(const AppGroup& group) {
    const std::optional<Pack> merged = PackExport::build(group, packs_, overrides_);
    if (!merged) return;
    const std::optional<QByteArray> bytes = Store::json(*merged);
    if (!bytes) return;

    // Without a Downloads folder the dialog starts where it would anyway.
    const std::optional<QString> target = fileChooser().savePack(PackExport::downloadsFolder().value_or(QString()),
                                                                 PackExport::fileName(group.name));
    if (!target) return;

    state_->setPackNotice(std::nullopt);
    const QString name = QFileInfo(*target).fileName();
    // Into the folder the user chose, which exists: none is made here.
    if (StoreFiles::replaceFile(*target, *bytes)) {
        state_->setPackNotice(QStringLiteral("Exported ") + name);
    } else {
        state_->setPackNotice(QStringLiteral("Couldn't save ") + name);
    }
}

void Core::saveShareCard() {
    refreshSavings();
    // A folder of the user's is never made up: without Downloads nothing is
    // written and nothing revealed.
    const std::optional<QString> folder = PackExport::downloadsFolder();
    if (!folder) {
        logLine(QStringLiteral("no Downloads folder, the share card is not saved"));
        shareNotice_ = QStringLiteral("Couldn't save the share card: there is no Downloads folder");
        refreshNotices();
        return;
    }
    const QString path = QDir(*folder).filePath(PackExport::shareCardName(clock_.now().toLocalTime().date()));
    if (shareCardRenderer_ && shareCardRenderer_(state_->savings(), path)) {
        shareNotice_.reset();
        refreshNotices();
        Platform::current().workspace->revealFile(path);
    } else {
        logLine(QStringLiteral("could not write the share card to ") + path);
        shareNotice_ = QStringLiteral("Couldn't save the share card to ") + QDir(*folder).dirName();
        refreshNotices();
    }
}

void Core::openDataFolder() { Platform::current().workspace->openUrl(QUrl::fromLocalFile(store_->base())); }

}  // namespace tipwell
