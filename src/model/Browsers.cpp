#include "model/Browsers.h"

#include "model/Json.h"

namespace tipwell::Browsers {

const QString& idsJson() {
    static const QString text = QStringLiteral(
        R"(["com.apple.Safari", "com.google.Chrome", "com.brave.Browser", "company.thebrowser.Browser", )"
        R"("org.mozilla.firefox", "com.microsoft.edgemac", "app.zen-browser.zen", "company.thebrowser.dia"])");
    return text;
}

const QStringList& ids() {
    // Read the list the way the browser pack's "apps" value is read, so both
    // agree; a list that does not read leaves no browsers at all.
    static const QStringList list = [] {
        const QByteArray document = QByteArrayLiteral("{\"apps\": ") + idsJson().toUtf8() + '}';
        const std::optional<QJsonObject> object = Json::parseObject(document);
        if (!object) return QStringList();
        Json::Reader reader(*object);
        const std::optional<QStringList> apps = reader.optStringList(QStringLiteral("apps"));
        return reader.ok() && apps ? *apps : QStringList();
    }();
    return list;
}

const QSet<QString>& idSet() {
    static const QSet<QString> set(ids().cbegin(), ids().cend());
    return set;
}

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
