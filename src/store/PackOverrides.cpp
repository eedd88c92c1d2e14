#include "store/PackOverrides.h"

#include "model/HintKeys.h"
#include "model/Json.h"
#include "model/Text.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace tipwell {
namespace {

// Sorted so that equal values always give equal bytes.
QJsonArray sortedArray(const QSet<QString>& ids) {
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end(), Text::codePointLess);
    return QJsonArray::fromStringList(list);
}

// A rule's id without its text: which element it is for.
QString elementId(const Rule& rule) {
    Rule bare = rule;
    bare.text.clear();
    return bare.id();
}

// Element id -> rule id, for the element ids that only one rule has.
QHash<QString, QString> uniqueIds(const Pack& pack) {
    QHash<QString, QString> ids;
    QSet<QString> repeated;
    for (const Rule& rule : pack.rules) {
        const QString element = elementId(rule);
        if (ids.contains(element)) repeated.insert(element);
        ids.insert(element, rule.id());
    }
    for (const QString& element : repeated) ids.remove(element);
    return ids;
}

}  // namespace

Pack PackOverrides::apply(const Pack& pack) const {
    const auto entry = packs.constFind(pack.file);
    if (entry == packs.constEnd() || entry->isEmpty()) return pack;

    Pack out = pack;
    out.rules.clear();
    out.rules.reserve(pack.rules.size());
    for (const Rule& rule : pack.rules) {
        const QString id = rule.id();
        if (entry->off.contains(id) || entry->deleted.contains(id)) continue;
        Rule kept = rule;
        const auto keys = entry->keys.constFind(id);
        if (keys != entry->keys.constEnd()) {
            // The user's keys win: no live binding or menu lookup may replace them.
            kept.keys = *keys;
            kept.liveKeys.reset();
            kept.menu.reset();
        }
        out.rules.append(std::move(kept));
    }
    return out;
}

void PackOverrides::edit(const QString& file, const std::function<void(PackOverride&)>& change) {
    PackOverride entry = packs.value(file);
    if (change) change(entry);
    if (entry.isEmpty()) {
        packs.remove(file);
    } else {
        packs.insert(file, std::move(entry));
    }
}

void PackOverrides::reset(const QString& file) { packs.remove(file); }

bool PackOverrides::carryOver(const QString& file, const Pack& before, const Pack& after) {
    const auto entry = packs.find(file);
    if (entry == packs.end()) return false;
    const QHash<QString, QString> oldIds = uniqueIds(before);
    const QHash<QString, QString> newIds = uniqueIds(after);
    QHash<QString, QString> moves;
    for (auto it = oldIds.cbegin(); it != oldIds.cend(); ++it) {
        const auto now = newIds.constFind(it.key());
        if (now != newIds.constEnd() && *now != it.value()) moves.insert(it.value(), *now);
    }
    PackOverride& edits = *entry;
    bool moved = false;
    const auto moveIn = [&](QSet<QString>& ids) {
        for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
            if (ids.remove(it.key())) {
                ids.insert(it.value());
                moved = true;
            }
        }
    };
    moveIn(edits.off);
    moveIn(edits.deleted);
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const auto keys = edits.keys.constFind(it.key());
        if (keys == edits.keys.constEnd()) continue;
        const QString userKeys = *keys;
        edits.keys.remove(it.key());
        edits.keys.insert(it.value(), userKeys);
        moved = true;
    }
    return moved;
}

bool PackOverrides::isEdited(const QString& file) const {
    const auto entry = packs.constFind(file);
    return entry != packs.constEnd() && !entry->isEmpty();
}

QJsonObject PackOverrides::toJson() const {
    QJsonObject all;
    for (auto it = packs.constBegin(); it != packs.constEnd(); ++it) {
        QJsonObject keys;
        for (auto k = it->keys.constBegin(); k != it->keys.constEnd(); ++k) keys.insert(k.key(), k.value());
        QJsonObject entry;
        entry.insert(QStringLiteral("off"), sortedArray(it->off));
        entry.insert(QStringLiteral("deleted"), sortedArray(it->deleted));
        entry.insert(QStringLiteral("keys"), keys);
        all.insert(it.key(), entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("packs"), all);
    return root;
}

std::optional<PackOverrides> PackOverrides::fromJson(const QJsonObject& object, QString* error) {
    Json::Reader reader(object);
    const QJsonObject all = reader.object(QStringLiteral("packs"));
    PackOverrides result;
    for (auto it = all.constBegin(); reader.ok() && it != all.constEnd(); ++it) {
        if (!it->isObject()) {
            reader.fail(QStringLiteral("\"%1\" must be an object").arg(it.key()));
            break;
        }
        Json::Reader entryReader(it->toObject(), it.key());
        PackOverride entry;
        // An id written before ids were bounded reads as the id its rule has now.
        for (const QString& id : entryReader.stringList(QStringLiteral("off"))) entry.off.insert(HintKeys::bounded(id));
        for (const QString& id : entryReader.stringList(QStringLiteral("deleted"))) {
            entry.deleted.insert(HintKeys::bounded(id));
        }
        const QJsonObject keys = entryReader.object(QStringLiteral("keys"));
        for (auto k = keys.constBegin(); entryReader.ok() && k != keys.constEnd(); ++k) {
            const auto text = Json::toString(*k);
            if (!text) {
                entryReader.fail(QStringLiteral("\"keys\" must map rule ids to texts"));
                break;
            }
            entry.keys.insert(HintKeys::bounded(Text::nfc(k.key())), *text);
        }
        if (!entryReader.ok()) {
            reader.fail(entryReader.error());
            break;
        }
        // File names stay as the file system gives them, so they keep matching.
        result.packs.insert(it.key(), std::move(entry));
    }
    if (!reader.ok()) {
        if (error) *error = reader.error();
        return std::nullopt;
    }
    return result;
}

}  // namespace tipwell
