#pragma once
// Pictures the tests save for a person to look at: under $TIPWELL_ARTIFACTS
// when set, else <build>/artifacts.

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QString>
#include <QWidget>

namespace tipwell::test {

inline QString artifactsFolder() {
    QString folder = qEnvironmentVariable("TIPWELL_ARTIFACTS");
    if (folder.isEmpty()) {
#ifdef TIPWELL_ARTIFACTS_DIR
        folder = QStringLiteral(TIPWELL_ARTIFACTS_DIR);
#else
        folder = QDir::temp().filePath(QStringLiteral("tipwell-artifacts"));
#endif
    }
    QDir().mkpath(folder);
    return folder;
}

// Saves `image` as <name>.png and returns the path ("" when it failed).
inline QString saveArtifact(const QImage& image, const QString& name) {
    const QString path = QDir(artifactsFolder()).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

// Grabs a widget (laid out and polished first) into an artifact.
inline QString grabArtifact(QWidget& widget, const QString& name) {
    widget.ensurePolished();
    widget.adjustSize();
    return saveArtifact(widget.grab().toImage(), name);
}

}  // namespace tipwell::test
