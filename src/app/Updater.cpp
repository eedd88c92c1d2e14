#include "app/Updater.h"

#include <QCoreApplication>

#ifndef TIPWELL_VERSION
#define TIPWELL_VERSION ""
#endif
#ifndef TIPWELL_BUILD
#define TIPWELL_BUILD ""
#endif

namespace tipwell {

Updater& Updater::shared() {
    static Updater updater;
    return updater;
}

QString Updater::versionText(const QString& version, const QString& build) {
    const auto part = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    return part(version) + QStringLiteral(" (") + part(build) + QStringLiteral(")");
}

QString Updater::versionText() const {
    return versionText(QStringLiteral(TIPWELL_VERSION), QStringLiteral(TIPWELL_BUILD));
}

}  // namespace tipwell
