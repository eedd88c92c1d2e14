#pragma once
// Pack files from the panel: importing one, removing one to the Trash,
// exporting a row as a pack, the share image of the savings, and opening the
// data folder. Main thread only; an import is checked on the pack queue.

#include "app/FileChooser.h"
#include "model/Savings.h"
#include "store/AppGroup.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tipwell {

class AppState;
class Clock;
class CounterSaving;
class MainThreadScheduler;
class RuleReloading;
class Store;

class PackFileActions {
public:
    // `tellResult`: what became of an action, also by the pointer when the
    // panel has closed. `noticesChanged`: the share card's news or notice.
    PackFileActions(Clock& clock, MainThreadScheduler& main, AppState& state, Store& store, RuleReloading& rules,
                    CounterSaving& counters, std::function<void(const QString&)> tellResult,
                    std::function<void()> noticesChanged);
    PackFileActions(const PackFileActions&) = delete;
    PackFileActions& operator=(const PackFileActions&) = delete;

    void importPack();
    void removePack(const QString& file);
    void exportGroup(const AppGroup& group);
    void saveShareCard();
    void openDataFolder();
    // The rules were put in place: an import waiting for them is told.
    void rulesApplied();

    // Where the share card was saved, or why it was not.
    const std::optional<QString>& shareNews() const { return shareNews_; }
    const std::optional<QString>& shareNotice() const { return shareNotice_; }

    using ShareCardRenderer = std::function<bool(const SavingsSummary& summary, const QString& path)>;
    void setShareCardRenderer(ShareCardRenderer renderer) { shareCardRenderer_ = std::move(renderer); }
    // The open and save dialogs; the desktop's own when none is set.
    void setFileChooser(std::unique_ptr<FileChooser> chooser) { fileChooser_ = std::move(chooser); }

private:
    FileChooser& fileChooser();
    // Says what became of the pack just imported, with the row it joined.
    void tellImported(const QString& file);

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    Clock& clock_;
    MainThreadScheduler& main_;
    AppState& state_;
    Store& store_;
    RuleReloading& rules_;
    CounterSaving& counters_;
    std::function<void(const QString&)> tellResult_;
    std::function<void()> noticesChanged_;
    ShareCardRenderer shareCardRenderer_;
    std::unique_ptr<FileChooser> fileChooser_;
    std::optional<QString> shareNotice_;   // the share card not saved
    std::optional<QString> shareNews_;     // where the share card was saved
    std::optional<QString> importedFile_;  // imported, said once the rules read it
};

}  // namespace tipwell
