#include "model/Browsers.h"

namespace tipwell::Browsers {

const QStringList& webAppPrefixes() {
    static const QStringList prefixes = {QStringLiteral("com.google.Chrome.app."),
                                         QStringLiteral("com.brave.Browser.app."),
                                         QStringLiteral("com.microsoft.edgemac.app.")};
    return prefixes;
}

bool contains(const QString& bundleId) {
    if (idSet().contains(bundleId)) return true;
    for (const QString& prefix : webAppPrefixes()) {
        if (bundleId.startsWith(prefix)) return true;
    }
    return false;
}

}  // namespace tipwell::Browsers
