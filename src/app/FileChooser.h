#pragma once
// The open and save dialogs of the pack pages, behind an interface so that
// tests answer for the user.

#include <QString>

#include <optional>

namespace tipwell {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // One JSON file to import; nothing when cancelled. `startFolder` may be
    // empty (the dialog's default).
    virtual std::optional<QString> openPack(const QString& startFolder, const QString& message) = 0;
    // Where to write an exported pack; nothing when cancelled.
    virtual std::optional<QString> savePack(const QString& startFolder, const QString& proposedName) = 0;
};

// QFileDialog, filter "*.json".
class DialogFileChooser final : public FileChooser {
public:
    std::optional<QString> openPack(const QString& startFolder, const QString& message) override;
    std::optional<QString> savePack(const QString& startFolder, const QString& proposedName) override;
};

}  // namespace tipwell
