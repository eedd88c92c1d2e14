#pragma once
// The hints, elements and debug-log verdicts the click tests are written in.

#include "model/ElementInfo.h"
#include "model/Shortcut.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace tipwell::testing {

inline Hint makeHint(const QString& keys, const QString& text, const QString& key,
                     std::optional<int> minRepeats = std::nullopt, int withinDays = 1) {
    Hint hint;
    hint.keys = keys;
    hint.text = text;
    hint.key = key;
    hint.shortcut = Shortcut::parse(keys);
    hint.minRepeats = minRepeats;
    hint.withinDays = withinDays;
    return hint;
}

inline ElementInfo button(const QString& title, const QString& bundle = QStringLiteral("com.example.Editor")) {
    ElementInfo info;
    info.role = QStringLiteral("AXButton");
    info.title = title;
    info.bundleId = bundle;
    return info;
}

// The verdicts of the debug log under `base`, without the time of day.
inline QStringList debugVerdicts(const QString& base) {
    QFile file(base + QStringLiteral("/State/debug.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const qsizetype arrow = line.indexOf(" -> ");
        out.append(QString::fromUtf8(line.mid(arrow + 4)));
    }
    return out;
}

}  // namespace tipwell::testing
