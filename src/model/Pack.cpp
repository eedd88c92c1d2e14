#include "model/Pack.h"

#include "model/Browsers.h"
#include "model/Json.h"
#include "model/Shortcut.h"
#include "model/Text.h"

#include <QJsonArray>

namespace tipwell {

// ---------------------------------------------------------------------------
// Scope

bool Pack::isGlobal() const {
    if (apps) return apps->contains(QStringLiteral("*"));
    return !sites;
}

namespace {

// The host equals the site's host or is a subdomain of it.
bool hostCovered(QStringView host, QStringView site) {
    if (host == site) return true;
    return host.size() > site.size() && host.endsWith(site) && host[host.size() - site.size() - 1] == u'.';
}

}  // namespace

bool Pack::covers(const QUrl& url) const {
    if (!sites) return false;
    const QString host = Text::lowercased(url.host());
    if (host.isEmpty()) return false;

    std::optional<QString> path;  // lower-cased, read once when a prefix needs it
    for (const QString& site : *sites) {
        const QString entry = Text::lowercased(site);
        // The first non-empty run up to a "/" is the host; whatever follows the
        // slash that ends it, further slashes included, is the path prefix.
        qsizetype start = 0;
        while (start < entry.size() && entry[start] == u'/') ++start;
        if (start == entry.size()) continue;
        qsizetype end = entry.indexOf(u'/', start);
        if (end < 0) end = entry.size();
        const QStringView siteHost = QStringView(entry).mid(start, end - start);
        if (!hostCovered(host, siteHost)) continue;

        const QStringView prefix = end + 1 < entry.size() ? QStringView(entry).mid(end + 1) : QStringView();
        if (prefix.isEmpty()) return true;
        if (!path) path = Text::lowercased(url.path());
        if (path->startsWith(u'/') && QStringView(*path).mid(1).startsWith(prefix)) return true;
    }
    return false;
}

QHash<QString, QSet<QString>> Pack::bareLetters(const QList<Pack>& packs) {
    QHash<QString, QSet<QString>> map;
    for (const Pack& pack : packs) {
        // A global pack's letters would be claimed in every application.
        if (pack.isGlobal()) continue;

        // The same test as the engine's, so that every letter listened for
        // is one a hint can be credited with. Keys resolved through liveKeys
        // or menu count as written.
        QSet<QString> letters;
        // A pack repeats a few dozen keys texts over all its rules.
        QSet<QString> seen;
        for (const Rule& rule : pack.rules) {
            if (seen.contains(rule.keys)) continue;
            seen.insert(rule.keys);
            if (const auto letter = Shortcut::parseBareLetter(rule.keys)) letters.insert(letter->key);
        }
        if (letters.isEmpty()) continue;

        // A site pack is heard in every browser.
        const QStringList& targets = pack.apps ? *pack.apps : Browsers::ids();
        for (const QString& target : targets) map[target].unite(letters);
    }
    return map;
}

// ---------------------------------------------------------------------------
// JSON

QJsonObject Pack::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    if (apps) object.insert(QStringLiteral("apps"), QJsonArray::fromStringList(*apps));
    if (sites) object.insert(QStringLiteral("sites"), QJsonArray::fromStringList(*sites));
    if (appName) object.insert(QStringLiteral("appName"), *appName);
    if (version) object.insert(QStringLiteral("version"), *version);
    if (note) object.insert(QStringLiteral("note"), *note);
    if (requiresRunning) object.insert(QStringLiteral("requiresRunning"), *requiresRunning);
    if (priority) object.insert(QStringLiteral("priority"), *priority);
    if (enableWebAccessibility) object.insert(QStringLiteral("enableWebAccessibility"), *enableWebAccessibility);
    QJsonArray list;
    for (const Rule& rule : rules) list.append(rule.toJson());
    object.insert(QStringLiteral("rules"), list);
    return object;
}

std::optional<Pack> Pack::fromJson(const QJsonObject& object, QString* error) {
    auto fail = [&](const QString& message) -> std::optional<Pack> {
        if (error) *error = message;
        return std::nullopt;
    };
    // The loader and the import check name a missing key in this form.
    auto missing = [&](const QString& key) { return fail(QStringLiteral("missing \"%1\"").arg(key)); };

    Json::Reader reader(object);
    Pack pack;
    if (!reader.has(QStringLiteral("name"))) return missing(QStringLiteral("name"));
    pack.name = reader.string(QStringLiteral("name"));
    pack.apps = reader.optStringList(QStringLiteral("apps"));
    if (reader.ok() && !reader.has(QStringLiteral("apps"))) {
        // Older packs name their one application this way.
        if (auto single = reader.optString(QStringLiteral("appBundleId"))) pack.apps = QStringList{*single};
    }
    pack.sites = reader.optStringList(QStringLiteral("sites"));
    pack.appName = reader.optString(QStringLiteral("appName"));
    pack.version = reader.optInteger(QStringLiteral("version"));
    pack.note = reader.optString(QStringLiteral("note"));
    pack.requiresRunning = reader.optString(QStringLiteral("requiresRunning"));
    pack.priority = reader.optInteger(QStringLiteral("priority"));
    pack.enableWebAccessibility = reader.optBool(QStringLiteral("enableWebAccessibility"));
    if (!reader.ok()) return fail(reader.error());

    if (!reader.has(QStringLiteral("rules"))) return missing(QStringLiteral("rules"));
    const QJsonArray list = reader.array(QStringLiteral("rules"));
    if (!reader.ok()) return fail(reader.error());
    pack.rules.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        QString ruleError;
        // Read where it stays: a rule is some 700 bytes, mostly absent texts.
        if (!Rule::readInto(pack.rules.emplaceBack(), list.at(i), &ruleError)) {
            // A missing key stays in its plain form; other failures say which rule.
            if (ruleError.startsWith(QStringLiteral("missing \""))) return fail(ruleError);
            return fail(QStringLiteral("rule %1: %2").arg(i + 1).arg(ruleError));
        }
    }
    pack.file = QString();
    return pack;
}

std::optional<Pack> Pack::decode(const QByteArray& bytes, QString* error) {
    const auto object = Json::parseObject(bytes, error);
    if (!object) return std::nullopt;
    return fromJson(*object, error);
}

}  // namespace tipwell
