#include "model/Settings.h"

#include "model/HintKeys.h"
#include "model/Json.h"
#include "model/SettingRows.h"

#include <QJsonArray>
#include <QtNumeric>

#include <algorithm>
#include <climits>
#include <limits>

namespace tipwell {

namespace {

// Far beyond any real date offset, yet well inside what QDate can hold, so a
// hostile day count never reaches date arithmetic that could overflow.
constexpr qint64 maxDayOffset = 100'000'000;

qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 r = 0;
    if (qAddOverflow(a, b, &r)) return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

int clampToInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// The day key of today moved back so that `days` days end on today.
QString cutoffKey(const QDateTime& today, qint64 days) {
    // days >= 1 here, so 1 - days cannot overflow.
    return DayKey::of(DayKey::addDays(today, 1 - days));
}

// Drops the day entries before the cutoff.
void pruneDays(QMap<QString, qint64>& perDay, const QString& cutoff) {
    for (auto it = perDay.begin(); it != perDay.end();) {
        if (it.key() < cutoff) it = perDay.erase(it);
        else ++it;
    }
}

QJsonObject countsToJson(const QMap<QString, qint64>& counts) {
    QJsonObject out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) out.insert(it.key(), QJsonValue(it.value()));
    return out;
}

std::optional<QMap<QString, qint64>> countsFromJson(const QJsonObject& object) {
    QMap<QString, qint64> out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto n = Json::toCount(it.value());
        if (!n) return std::nullopt;
        out.insert(it.key(), *n);
    }
    return out;
}

}  // namespace

namespace DayKey {

QString of(const QDateTime& moment) {
    return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime addDays(const QDateTime& moment, qint64 days) {
    if (!moment.isValid()) return moment;
    const qint64 n = std::clamp(days, -maxDayOffset, maxDayOffset);
    const QDateTime moved = moment.toLocalTime().addDays(n);
    return moved.isValid() ? moved : moment;
}

}  // namespace DayKey

const QStringList& Settings::everyday() {
    // What a Linux user presses for the everyday commands: Ctrl and a letter,
    // Alt and an arrow for Back and Forward. Minimize has no key of the
    // application's own on Linux, so it has no entry.
    static const QStringList list = {
        QStringLiteral("⌃W"), QStringLiteral("⌃T"), QStringLiteral("⌃⇧T"), QStringLiteral("⌥←"),
        QStringLiteral("⌥→"), QStringLiteral("⌃L"), QStringLiteral("⌃F"), QStringLiteral("⌃N"),
        QStringLiteral("⌃R"), QStringLiteral("⌃S"), QStringLiteral("⌃Z"), QStringLiteral("⌃⇧Z"),
        QStringLiteral("⌃C"), QStringLiteral("⌃V"), QStringLiteral("⌃X"), QStringLiteral("⌃A"),
        QStringLiteral("⌃P"), QStringLiteral("⌃Q"), QStringLiteral("⌃,"),
    };
    return list;
}

const QStringList& Settings::formerEveryday() {
    static const QStringList list = {
        QStringLiteral("⌘W"), QStringLiteral("⌘T"), QStringLiteral("⌘⇧T"), QStringLiteral("⌘["),
        QStringLiteral("⌘]"), QStringLiteral("⌘L"), QStringLiteral("⌘F"), QStringLiteral("⌘N"),
        QStringLiteral("⌘R"), QStringLiteral("⌘S"), QStringLiteral("⌘Z"), QStringLiteral("⌘⇧Z"),
        QStringLiteral("⌘C"), QStringLiteral("⌘V"), QStringLiteral("⌘X"), QStringLiteral("⌘A"),
        QStringLiteral("⌘P"), QStringLiteral("⌘Q"), QStringLiteral("⌘M"), QStringLiteral("⌘,"),
    };
    return list;
}

namespace {

// alwaysWorthIt read as shortcuts once per list rather than once per hint:
// the list last asked about on this thread, kept (so its data stays where
// it was) with its shortcuts.
const QSet<Shortcut>& worthItShortcuts(const QStringList& list) {
    thread_local QStringList source;
    thread_local QSet<Shortcut> shortcuts;
    thread_local bool built = false;
    // An edit of the list detaches it from the copy kept here.
    if (!built || source.constData() != list.constData() || source.size() != list.size()) {
        source = list;
        shortcuts.clear();
        // Read without detaching the copy from the list.
        for (const QString& entry : std::as_const(source)) {
            if (const auto parsed = Shortcut::parse(entry)) shortcuts.insert(*parsed);
        }
        built = true;
    }
    return shortcuts;
}

}  // namespace

std::optional<RepeatNeed> Settings::repeatsNeeded(const Hint& hint) const {
    if (hint.minRepeats) return RepeatNeed{*hint.minRepeats, hint.withinDays};
    if (hint.key.startsWith(QStringLiteral("default|")) || hint.key.startsWith(QStringLiteral("cancel|")))
        return std::nullopt;
    if (hint.shortcut && worthItShortcuts(alwaysWorthIt).contains(*hint.shortcut)) return std::nullopt;
    if (worthItAfter < 2) return std::nullopt;
    return RepeatNeed{clampToInt(worthItAfter), SettingLimits::worthItDays(*this)};
}

namespace {

// An earlier build's default list, untouched, was never the user's choice:
// the first start wrote it into the file. It reads as today's.
struct EverydayList {
    static QJsonValue write(const QStringList& list) { return SettingRows::Codec<QStringList>::write(list); }
    static std::optional<QStringList> read(const QJsonValue& value, QStringList* inside) {
        auto list = SettingRows::Codec<QStringList>::read(value, inside);
        if (list && *list == Settings::formerEveryday()) return Settings::everyday();
        return list;
    }
};

template <class T, class Read = SettingRows::Codec<T>>
using Row = SettingRows::Row<Settings, T, Read>;
using Seconds = SettingRows::Range<double>;
using Count = SettingRows::Range<qint64>;

// The keys of settings.json in the order their mistakes are named.
const auto& rows() {
    static const auto table = std::make_tuple(
        Row<double>{QStringLiteral("cooldownSeconds"), &Settings::cooldownSeconds, 300.0,
                    Seconds{0.0, 30.0 * 24 * 3600}},
        Row<double>{QStringLiteral("bubbleSeconds"), &Settings::bubbleSeconds, 2.8, Seconds{0.5, 600.0}},
        Row<qint64>{QStringLiteral("graduateAfter"), &Settings::graduateAfter, 5},
        Row<bool>{QStringLiteral("menuSearchHints"), &Settings::menuSearchHints, true},
        Row<bool>{QStringLiteral("labelHints"), &Settings::labelHints, true},
        Row<QStringList>{QStringLiteral("disabledPacks"), &Settings::disabledPacks, {}},
        Row<QString>{QStringLiteral("teachShortcut"), &Settings::teachShortcut, QStringLiteral("⌃⌥⌘T")},
        Row<bool>{QStringLiteral("focusHints"), &Settings::focusHints, true},
        Row<bool>{QStringLiteral("neruHints"), &Settings::neruHints, true},
        // A count below 1 would ask for no click at all; one click is the least.
        Row<qint64>{QStringLiteral("neruAfterRepeats"), &Settings::neruAfterRepeats, 3, Count{1, INT_MAX}},
        Row<bool>{QStringLiteral("textFieldHints"), &Settings::textFieldHints, true},
        Row<bool>{QStringLiteral("bubbleFollowsCursor"), &Settings::bubbleFollowsCursor, true},
        Row<qint64>{QStringLiteral("worthItAfter"), &Settings::worthItAfter, 2},
        Row<qint64>{QStringLiteral("worthItDays"), &Settings::worthItDays, 7, Count{1, INT_MAX}},
        Row<QStringList, EverydayList>{QStringLiteral("alwaysWorthIt"), &Settings::alwaysWorthIt, Settings::everyday()},
        Row<bool>{QStringLiteral("debugLog"), &Settings::debugLog, false},
        Row<bool>{QStringLiteral("acceptSyntheticClicks"), &Settings::acceptSyntheticClicks, false},
        Row<QString>{QStringLiteral("mode"), &Settings::mode, QStringLiteral("relaxed")},
        Row<bool>{QStringLiteral("enabled"), &Settings::enabled, true},
        Row<QString>{QStringLiteral("modeShortcut"), &Settings::modeShortcut, QStringLiteral("⌃⌥⌘K")},
        Row<SavingsSettings, SettingRows::Nested<SavingsSettings>>{QStringLiteral("savings"), &Settings::savings, {}},
        Row<bool>{QStringLiteral("onboarded"), &Settings::onboarded, false});
    return table;
}

}  // namespace

Settings::Settings() { SettingRows::reset(*this, rows()); }

QJsonObject Settings::toJson() const { return SettingRows::write(*this, rows()); }

Settings Settings::fromJson(const QJsonObject& object, QStringList* ignored) {
    Settings s;
    SettingRows::read(s, object, rows(), ignored);
    return s;
}

namespace SettingLimits {

double bubbleSeconds(const Settings& settings) {
    static const auto& row = SettingRows::rowOf(rows(), &Settings::bubbleSeconds);
    return row.clamped(settings);
}

double cooldownSeconds(const Settings& settings) {
    static const auto& row = SettingRows::rowOf(rows(), &Settings::cooldownSeconds);
    return row.clamped(settings);
}

int neruAfterRepeats(const Settings& settings) {
    static const auto& row = SettingRows::rowOf(rows(), &Settings::neruAfterRepeats);
    return static_cast<int>(row.clamped(settings));
}

int worthItDays(const Settings& settings) {
    static const auto& row = SettingRows::rowOf(rows(), &Settings::worthItDays);
    return static_cast<int>(row.clamped(settings));
}

}  // namespace SettingLimits

qint64 Stats::recordClick(const QString& key, const QDateTime& today, qint64 days) {
    days = std::max<qint64>(days, 1);
    QMap<QString, qint64>& perDay = clicks[key];
    qint64& todays = perDay[DayKey::of(today)];
    todays = saturatingAdd(todays, 1);
    const QString cutoff = cutoffKey(today, days);
    qint64 sum = 0;
    // The map is ordered by day key, so the window is its tail.
    for (auto it = perDay.lowerBound(cutoff); it != perDay.cend(); ++it) sum = saturatingAdd(sum, it.value());
    return sum;
}

void Stats::pruneClicks(const QDateTime& today, qint64 keepDays) {
    const QString cutoff = cutoffKey(today, std::max<qint64>(keepDays, 1));
    for (auto it = clicks.begin(); it != clicks.end();) {
        pruneDays(it.value(), cutoff);
        if (it.value().isEmpty()) it = clicks.erase(it);
        else ++it;
    }
}

void Stats::pruneKey(const QString& key, const QString& cutoffDayKey) {
    const auto it = clicks.find(key);
    if (it == clicks.end()) return;
    pruneDays(it.value(), cutoffDayKey);
    if (it.value().isEmpty()) clicks.erase(it);
}

QJsonObject Stats::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("shown"), countsToJson(shown));
    o.insert(QStringLiteral("used"), countsToJson(used));
    // A set has no order; sorted so that the file does not churn.
    QStringList mutedList(muted.cbegin(), muted.cend());
    mutedList.sort();
    o.insert(QStringLiteral("muted"), QJsonArray::fromStringList(mutedList));
    QJsonObject shortcutsJson;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it) shortcutsJson.insert(it.key(), it.value().toJson());
    o.insert(QStringLiteral("shortcuts"), shortcutsJson);
    o.insert(QStringLiteral("day"), day);
    o.insert(QStringLiteral("shownToday"), QJsonValue(shownToday));
    QJsonObject clicksJson;
    for (auto it = clicks.cbegin(); it != clicks.cend(); ++it) clicksJson.insert(it.key(), countsToJson(it.value()));
    o.insert(QStringLiteral("clicks"), clicksJson);
    return o;
}

namespace {

// Counts stored under a long key carry over to its bounded form, the one
// hints now come with.
void boundKeys(Stats& s) {
    const auto longKeys = [](const auto& map) {
        QStringList keys;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.key().size() > HintKeys::maxLength) keys.append(it.key());
        }
        return keys;
    };
    const auto counts = [&](QMap<QString, qint64>& map) {
        for (const QString& key : longKeys(map)) {
            const qint64 count = map.take(key);
            qint64& into = map[HintKeys::bounded(key)];
            into = saturatingAdd(into, count);
        }
    };
    counts(s.shown);
    counts(s.used);
    for (const QString& key : longKeys(s.clicks)) {
        const QMap<QString, qint64> perDay = s.clicks.take(key);
        QMap<QString, qint64>& into = s.clicks[HintKeys::bounded(key)];
        for (auto day = perDay.cbegin(); day != perDay.cend(); ++day) {
            into[day.key()] = saturatingAdd(into.value(day.key(), 0), *day);
        }
    }
    for (const QString& key : longKeys(s.shortcuts)) s.shortcuts.insert(HintKeys::bounded(key), s.shortcuts.take(key));
    QSet<QString> muted;
    for (const QString& key : std::as_const(s.muted)) muted.insert(HintKeys::bounded(key));
    s.muted = std::move(muted);
}

}  // namespace

std::optional<Stats> Stats::fromJson(const QJsonObject& object, QString* error) {
    Json::Reader r(object, QStringLiteral("stats"));
    Stats s;
    auto counts = [&r](const QString& key, QMap<QString, qint64>& field) {
        const auto o = r.optObject(key);
        if (!o) return;
        auto decoded = countsFromJson(*o);
        if (decoded) field = std::move(*decoded);
        else r.fail(QStringLiteral("\"%1\" must map to whole numbers").arg(key));
    };
    counts(QStringLiteral("shown"), s.shown);
    counts(QStringLiteral("used"), s.used);
    if (const auto list = r.optStringList(QStringLiteral("muted"))) s.muted = QSet<QString>(list->cbegin(), list->cend());
    if (const auto o = r.optObject(QStringLiteral("shortcuts"))) {
        for (auto it = o->constBegin(); it != o->constEnd(); ++it) {
            QString shortcutError;
            const auto shortcut = Shortcut::fromJson(it.value(), &shortcutError);
            if (!shortcut) {
                r.fail(QStringLiteral("\"shortcuts\" holds an invalid shortcut"));
                break;
            }
            s.shortcuts.insert(it.key(), *shortcut);
        }
    }
    if (const auto d = r.optString(QStringLiteral("day"))) s.day = *d;
    if (const auto n = r.optCount(QStringLiteral("shownToday"))) s.shownToday = *n;
    if (const auto o = r.optObject(QStringLiteral("clicks"))) {
        for (auto it = o->constBegin(); it != o->constEnd(); ++it) {
            const auto perDay = it.value().isObject() ? countsFromJson(it.value().toObject()) : std::nullopt;
            if (!perDay) {
                r.fail(QStringLiteral("\"clicks\" must map to objects of whole numbers"));
                break;
            }
            s.clicks.insert(it.key(), *perDay);
        }
    }
    if (!r.ok()) {
        if (error) *error = r.error();
        return std::nullopt;
    }
    boundKeys(s);
    return s;
}

}  // namespace tipwell
