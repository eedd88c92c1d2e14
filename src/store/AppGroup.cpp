#include "store/AppGroup.h"

#include "model/DefaultPacks.h"
#include "model/Shortcut.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace tipwell {
namespace {

const QString& taughtPrefix() {
    static const QString prefix = QStringLiteral("my-");
    return prefix;
}

// Lines merge when their text and key caps are the same.
using LineKey = std::pair<QString, QStringList>;

// The key caps of each keys text met so far: a pack repeats a few dozen
// texts over all its rules, and splitting one walks its graphemes.
class CapsCache {
public:
    const QStringList& of(const QString& keys) {
        auto it = caps_.constFind(keys);
        if (it == caps_.constEnd()) it = caps_.insert(keys, KeyCaps::split(keys));
        return *it;
    }

private:
    QHash<QString, QStringList> caps_;
};

// The shortcut lines of one pack, merged within the pack only.
QList<ShortcutRow> linesOf(const Pack& pack, const PackRow& packRow, const PackOverride& edits, CapsCache& caps) {
    QList<ShortcutRow> lines;
    lines.reserve(pack.rules.size());
    // Looked up by hash: a pack of a hundred thousand rules compared every
    // line with every other.
    QHash<LineKey, qsizetype> lineIndex;
    lineIndex.reserve(pack.rules.size());
    // The ids of the lines that took in more rules; most lines have one.
    QHash<qsizetype, QSet<QString>> mergedIds;
    const bool unedited = edits.isEmpty();
    for (qsizetype index = 0; index < pack.rules.size(); ++index) {
        const Rule& rule = pack.rules.at(index);
        QString id = rule.id();
        if (!unedited && edits.deleted.contains(id)) continue;
        const auto rebound = unedited ? edits.keys.constEnd() : edits.keys.constFind(id);
        const bool edited = rebound != edits.keys.constEnd();
        const QString& keys = edited ? *rebound : rule.keys;
        const bool enabled = unedited || !edits.off.contains(id);
        LineKey lineKey{rule.text, caps.of(keys)};

        const auto same = lineIndex.constFind(lineKey);
        if (same != lineIndex.constEnd()) {
            ShortcutRow& line = lines[*same];
            line.indices.append(int(index));
            QSet<QString>& ids = mergedIds[*same];
            if (ids.isEmpty()) ids = QSet<QString>(line.ruleIds.cbegin(), line.ruleIds.cend());
            if (!ids.contains(id)) {
                ids.insert(id);
                line.ruleIds.append(std::move(id));
            }
            line.enabled = line.enabled || enabled;
            line.edited = line.edited || edited;
            continue;
        }
        lineIndex.insert(std::move(lineKey), lines.size());
        ShortcutRow& row = lines.emplaceBack();
        row.pack = packRow;
        row.indices = {int(index)};
        row.ruleIds = {std::move(id)};
        row.text = rule.text;
        row.keys = keys;
        row.enabled = enabled;
        row.edited = edited;
    }
    return lines;
}

// The ids that make a pack an application's: one id, or several with the
// application's name (one program under its package names). A pack naming
// several programs without a name of one (the browsers) stands alone.
QStringList applicationIds(const Pack& pack) {
    if (!pack.apps || pack.apps->isEmpty() || pack.apps->contains(QStringLiteral("*"))) return {};
    if (pack.apps->size() > 1 && !pack.appName) return {};
    return *pack.apps;
}

// A pack that stands alone and has the name of another row (an exported pack
// imported again beside the one it came from) is listed as "Name (2)", so
// the two rows can be told apart and the import can say which is new. The
// built-in pack keeps the plain name, then files go in their numbered order.
// Application groups keep their names: their subtitles name the application.
void numberSameNames(QList<AppGroup>& groups) {
    QHash<QString, QList<qsizetype>> byName;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        byName[groups[i].name.normalized(QString::NormalizationForm_C)].append(i);
    }
    QCollator files;
    const auto builtIn = [&](qsizetype i) {
        return !groups[i].packs.isEmpty() && groups[i].packs.first().kind == PackRow::Kind::builtIn;
    };
    // A file's name without its extension, and the number an import put
    // after "-" (1 for none), so that name-10 comes after name-2.
    const auto stem = [&](qsizetype i) -> std::pair<QString, qint64> {
        const QString file = groups[i].packs.isEmpty() ? groups[i].id : groups[i].packs.first().file;
        const QString base = file.left(file.lastIndexOf(QLatin1Char('.')));
        const qsizetype dash = base.lastIndexOf(QLatin1Char('-'));
        bool number = false;
        const qint64 n = dash > 0 ? base.mid(dash + 1).toLongLong(&number) : 0;
        return number && n > 1 ? std::pair(base.left(dash), n) : std::pair(base, qint64(1));
    };
    for (QList<qsizetype>& same : byName) {
        if (same.size() < 2) continue;
        std::stable_sort(same.begin(), same.end(), [&](qsizetype a, qsizetype b) {
            if (builtIn(a) != builtIn(b)) return builtIn(a);
            const auto [baseA, numberA] = stem(a);
            const auto [baseB, numberB] = stem(b);
            if (const int order = files.compare(baseA, baseB)) return order < 0;
            return numberA < numberB;
        });
        int number = 1;
        for (qsizetype n = 1; n < same.size(); ++n) {
            AppGroup& group = groups[same[n]];
            if (!group.bundleId) group.name += QStringLiteral(" (") + QString::number(++number) + QLatin1Char(')');
        }
    }
}

}  // namespace

PackRow::PackRow(const Pack& pack, bool enabled, bool edited)
    : file(pack.file), name(pack.name), enabled(enabled), isEdited(edited) {
    if (DefaultPacks::isBuiltIn(pack.file)) {
        kind = Kind::builtIn;
    } else if (pack.file.startsWith(taughtPrefix())) {
        kind = Kind::taught;
    } else {
        kind = Kind::imported;
    }
}

QString ShortcutRow::id() const {
    return pack.file + QLatin1Char('#') + QString::number(indices.isEmpty() ? 0 : indices.first());
}

std::optional<QString> ShortcutRow::source() const {
    switch (pack.kind) {
    case PackRow::Kind::builtIn: return std::nullopt;
    case PackRow::Kind::imported: return pack.name;
    case PackRow::Kind::taught: return QStringLiteral("Yours");
    }
    return std::nullopt;
}

bool AppGroup::enabled() const {
    return std::any_of(packs.begin(), packs.end(), [](const PackRow& p) { return p.enabled; });
}

bool AppGroup::isEdited() const {
    return std::any_of(packs.begin(), packs.end(), [](const PackRow& p) { return p.isEdited; });
}

qsizetype AppGroup::activeCount() const {
    return std::count_if(shortcuts.begin(), shortcuts.end(),
                         [](const ShortcutRow& s) { return s.enabled && s.pack.enabled; });
}

QList<AppGroup> AppGroup::build(const QList<Pack>& packs, const QStringList& disabled,
                                const PackOverrides& overrides) {
    const QSet<QString> off(disabled.begin(), disabled.end());
    QList<AppGroup> groups;
    QHash<QString, qsizetype> groupIndex;
    CapsCache caps;

    // Each id leads to the group of the first application pack naming it,
    // whichever pack comes first: a taught pack for one of VS Code's ids joins
    // the VS Code pack.
    QHash<QString, QString> keyOfId;
    for (const Pack& pack : packs) {
        const QStringList ids = applicationIds(pack);
        if (ids.size() < 2) continue;
        const auto named =
            std::find_if(ids.cbegin(), ids.cend(), [&](const QString& id) { return keyOfId.contains(id); });
        const QString key = named != ids.cend() ? keyOfId.value(*named) : ids.first();
        for (const QString& id : ids) {
            if (!keyOfId.contains(id)) keyOfId.insert(id, key);
        }
    }

    for (const Pack& pack : packs) {
        // 1. Group key.
        const QStringList ids = applicationIds(pack);
        std::optional<QString> bundleId;
        QString key;
        if (!ids.isEmpty()) {
            // Every id of a pack naming several is in the table.
            bundleId = keyOfId.value(ids.first(), ids.first());
            key = *bundleId;
        } else {
            key = QStringLiteral("pack:") + pack.file;
        }

        // 2. Pack row.
        const PackRow packRow(pack, !off.contains(pack.file), overrides.isEdited(pack.file));

        // 3-4. Shortcut lines, merged within this pack only.
        const auto entry = overrides.packs.constFind(pack.file);
        QList<ShortcutRow> lines =
            linesOf(pack, packRow, entry != overrides.packs.constEnd() ? *entry : PackOverride(), caps);

        // 5. Join or open the group.
        const auto found = groupIndex.constFind(key);
        if (found != groupIndex.constEnd()) {
            AppGroup& group = groups[*found];
            for (const QString& id : ids) {
                if (!group.bundleIds.contains(id)) group.bundleIds.append(id);
            }
            group.packs.append(packRow);
            group.shortcuts.append(std::move(lines));
            if ((group.packs.size() == 2 || packRow.kind == PackRow::Kind::builtIn) && pack.appName) {
                group.name = *pack.appName;
            }
            if (!group.note) group.note = pack.note;
        } else {
            AppGroup group;
            group.id = key;
            group.bundleId = bundleId;
            if (bundleId) {
                group.bundleIds = {*bundleId};
                for (const QString& id : ids) {
                    if (id != *bundleId) group.bundleIds.append(id);
                }
            }
            group.packs = {packRow};
            group.shortcuts = std::move(lines);
            group.note = pack.note;
            if (pack.appName) {
                group.name = *pack.appName;
            } else if (packRow.kind == PackRow::Kind::taught && bundleId) {
                group.name = *bundleId;
            } else {
                group.name = pack.name;
            }
            group.isGlobal = pack.isGlobal();
            groupIndex.insert(key, groups.size());
            groups.append(std::move(group));
        }
    }

    numberSameNames(groups);

    // 6. Application groups first, then by name; equal names keep build order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(groups.begin(), groups.end(), [&](const AppGroup& a, const AppGroup& b) {
        if (a.isGlobal != b.isGlobal) return !a.isGlobal;
        return collator.compare(a.name, b.name) < 0;
    });
    return groups;
}

}  // namespace tipwell
