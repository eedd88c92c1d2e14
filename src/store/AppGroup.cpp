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

struct Line {
    ShortcutRow row;
    QSet<QString> ids;  // row.ruleIds, made on the first merge: most lines have one rule
};

// Lines merge when their text and key caps are the same.
using LineKey = std::pair<QString, QStringList>;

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

    for (const Pack& pack : packs) {
        // 1. Group key.
        std::optional<QString> bundleId;
        QString key;
        if (pack.apps && pack.apps->size() == 1 && pack.apps->first() != QLatin1String("*")) {
            bundleId = pack.apps->first();
            key = *bundleId;
        } else {
            key = QStringLiteral("pack:") + pack.file;
        }

        // 2. Pack row.
        const PackRow packRow(pack, !off.contains(pack.file), overrides.isEdited(pack.file));

        // 3-4. Shortcut lines, merged within this pack only.
        const PackOverride edits = overrides.packs.value(pack.file);
        QList<Line> lines;
        // Looked up by hash: a pack of a hundred thousand rules compared
        // every line with every other.
        QHash<LineKey, qsizetype> lineIndex;
        lineIndex.reserve(pack.rules.size());
        lines.reserve(pack.rules.size());
        for (qsizetype index = 0; index < pack.rules.size(); ++index) {
            const Rule& rule = pack.rules.at(index);
            const QString id = rule.id();
            if (edits.deleted.contains(id)) continue;
            const auto rebound = edits.keys.constFind(id);
            const bool edited = rebound != edits.keys.constEnd();
            const QString keys = edited ? *rebound : rule.keys;
            const bool enabled = !edits.off.contains(id);
            LineKey lineKey{rule.text, KeyCaps::split(keys)};

            const auto same = lineIndex.constFind(lineKey);
            if (same != lineIndex.constEnd()) {
                Line& line = lines[*same];
                line.row.indices.append(int(index));
                if (line.ids.isEmpty()) line.ids = QSet<QString>(line.row.ruleIds.cbegin(), line.row.ruleIds.cend());
                if (!line.ids.contains(id)) {
                    line.ids.insert(id);
                    line.row.ruleIds.append(id);
                }
                line.row.enabled = line.row.enabled || enabled;
                line.row.edited = line.row.edited || edited;
                continue;
            }
            lineIndex.insert(std::move(lineKey), lines.size());
            ShortcutRow row;
            row.pack = packRow;
            row.indices = {int(index)};
            row.ruleIds = {id};
            row.text = rule.text;
            row.keys = keys;
            row.enabled = enabled;
            row.edited = edited;
            lines.append({std::move(row), {}});
        }

        // 5. Join or open the group.
        const auto found = groupIndex.constFind(key);
        if (found != groupIndex.constEnd()) {
            AppGroup& group = groups[*found];
            group.packs.append(packRow);
            group.shortcuts.reserve(group.shortcuts.size() + lines.size());
            for (Line& line : lines) group.shortcuts.append(std::move(line.row));
            if ((group.packs.size() == 2 || packRow.kind == PackRow::Kind::builtIn) && pack.appName) {
                group.name = *pack.appName;
            }
            if (!group.note) group.note = pack.note;
        } else {
            AppGroup group;
            group.id = key;
            group.bundleId = bundleId;
            group.packs = {packRow};
            group.shortcuts.reserve(lines.size());
            for (Line& line : lines) group.shortcuts.append(std::move(line.row));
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
