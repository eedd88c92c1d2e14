#include "app/FileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace tipwell {

namespace {

QString jsonFilter() {
    return QStringLiteral("Tipwell pack (*.json)");
}

// The panel is a tool window of a background program: keep the dialog above
// whatever application is in front.
void bringToFront(QFileDialog& dialog) {
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

}  // namespace

std::optional<QString> DialogFileChooser::openPack(const QString& startFolder, const QString& message) {
    QFileDialog dialog(nullptr, message, startFolder, jsonFilter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    bringToFront(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

std::optional<QString> DialogFileChooser::savePack(const QString& startFolder, const QString& proposedName) {
    QFileDialog dialog(nullptr, QString(), startFolder.isEmpty() ? QString() : QDir(startFolder).filePath(proposedName),
                       jsonFilter());
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (startFolder.isEmpty()) {
        dialog.selectFile(proposedName);
    }
    bringToFront(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

}  // namespace tipwell
