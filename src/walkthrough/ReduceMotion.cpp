#include "walkthrough/ReduceMotion.h"

#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tipwell::ReduceMotion {

bool fromGnome(const QByteArray& output) { return output.trimmed() == "false"; }

bool fromKde(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    const QSettings settings(path, QSettings::IniFormat);
    bool ok = false;
    const double factor = settings.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
    return ok && factor == 0;
}

bool read(ProcessRunner& runner, const QString& configHome) {
    if (fromKde(QDir(configHome).filePath(QStringLiteral("kdeglobals")))) return true;
    const ProcessResult result =
        runner.run(QStringLiteral("gsettings"),
                   {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                    QStringLiteral("enable-animations")},
                   1.0);
    return result.succeeded() && fromGnome(result.standardOutput);
}

bool system() {
    QtProcessRunner runner;
    return read(runner, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

}  // namespace tipwell::ReduceMotion
