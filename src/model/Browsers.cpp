#include "model/Browsers.h"

#include "model/Json.h"

#include <QRegularExpression>

namespace tipwell::Browsers {

const QString& idsJson() {
    // Each browser as its distribution package, Flathub and Snap name its
    // desktop file.
    static const QString text = QStringLiteral(
        R"(["firefox", "firefox-esr", "org.mozilla.firefox", "firefox_firefox", )"
        R"("chromium", "chromium-browser", "org.chromium.Chromium", "chromium_chromium", )"
        R"("google-chrome", "com.google.Chrome", "brave-browser", "com.brave.Browser", "brave_brave", )"
        R"("microsoft-edge", "com.microsoft.Edge", "app.zen_browser.zen"])");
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

bool isWebApp(const QString& appId) {
    // A Chromium-based browser names an installed web application's desktop
    // file after its own program, the 32-letter application id and the
    // profile folder: "chrome-<id>-Default", "brave-<id>-Profile_1". The
    // Flathub builds put their own id and ".flextop." in front.
    static const QRegularExpression webApp(QStringLiteral(
        "^(?:[A-Za-z0-9.]+\\.flextop\\.)?(?:chrome|chromium|brave|msedge)-[a-p]{32}-[A-Za-z0-9_]+$"));
    return webApp.match(appId).hasMatch();
}

bool contains(const QString& appId) { return idSet().contains(appId) || isWebApp(appId); }

}  // namespace tipwell::Browsers
