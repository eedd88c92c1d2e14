// The repeat filter: how many clicks a hint waits for, and the click window.

#include "model/ElementInfo.h"
#include "model/Settings.h"
#include "model/Shortcut.h"
#include "selftest/Blocks.h"

#include <QDateTime>

namespace tipwell::SelfTestBlocks {

namespace {

Hint makeHint(const QString& keys, const QString& text, const QString& key, bool withShortcut,
              std::optional<int> minRepeats) {
    Hint h;
    h.keys = keys;
    h.text = text;
    if (withShortcut) h.shortcut = Shortcut::parse(keys);
    h.key = key;
    h.minRepeats = minRepeats;
    h.withinDays = 1;
    return h;
}

// "2/7", or nothing when the hint shows at once.
std::optional<QString> repeatText(const Settings& settings, const Hint& hint) {
    const auto need = settings.repeatsNeeded(hint);
    if (!need) return std::nullopt;
    return QString::number(need->count) + QLatin1Char('/') + QString::number(need->days);
}

}  // namespace

void repeatFilter(Checker& check) {
    const Settings defaults;
    Settings filterOff;
    filterOff.worthItAfter = 1;

    const Hint share = makeHint(QStringLiteral("⌘ ⇧ S"), QStringLiteral("Share"), QStringLiteral("button|x|Share"),
                                true, std::nullopt);
    // The line keeps its name from the Mac keyboard; on Linux the everyday
    // Close is ⌃W, the browser pack's.
    const Hint close = makeHint(QStringLiteral("⌃ W"), QStringLiteral("Close tab"),
                                QStringLiteral("rule|Browser|⌃ W|Close tab"), true, std::nullopt);
    const Hint dialog = makeHint(QStringLiteral("↩"), QStringLiteral("OK is the default button"),
                                 QStringLiteral("default|x"), false, std::nullopt);
    const Hint neru = makeHint(QStringLiteral("⌃ ⌥ F"), QStringLiteral("Neru"), QStringLiteral("neru|x|Go"), false, 3);

    check(QStringLiteral("worth it: a rare button waits for 2 clicks in 7 days"),
          repeatText(defaults, share) == QStringLiteral("2/7"));
    check(QStringLiteral("worth it: everyday ⌃W shows at once"), !defaults.repeatsNeeded(close).has_value());
    check(QStringLiteral("worth it: dialog ↩ shows at once"), !defaults.repeatsNeeded(dialog).has_value());
    check(QStringLiteral("worth it: Neru keeps its own count per day"),
          repeatText(defaults, neru) == QStringLiteral("3/1"));
    check(QStringLiteral("worth it: worthItAfter 1 switches the filter off"),
          !filterOff.repeatsNeeded(share).has_value());

    const QDateTime d0 = QDateTime::fromString(QStringLiteral("2026-10-19T12:00:00Z"), Qt::ISODate);
    const QDateTime d6 = d0.addSecs(518400);
    const QDateTime d7 = d0.addSecs(604800);
    const QDateTime d14 = d7.addSecs(604800);
    Stats stats;
    check(QStringLiteral("worth it: first click counts 1"), stats.recordClick(QStringLiteral("k"), d0, 7) == 1);
    check(QStringLiteral("worth it: a click 6 days later is the 2nd in the window"),
          stats.recordClick(QStringLiteral("k"), d6, 7) == 2);
    check(QStringLiteral("worth it: a click 7 days later drops the first one"),
          stats.recordClick(QStringLiteral("k"), d7, 7) == 2);
    stats.pruneClicks(d14, 7);
    check(QStringLiteral("worth it: old counts are forgotten"), stats.clicks.isEmpty());
}

}  // namespace tipwell::SelfTestBlocks
