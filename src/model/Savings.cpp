#include "model/Savings.h"

#include "model/Json.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tipwell {

namespace {

// Counters come from a file the user may edit: they stop at the limit instead
// of overflowing.
qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 r = 0;
    if (qAddOverflow(a, b, &r)) return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

// Seconds stay finite so that they can always be written back.
double addSeconds(double a, double b) {
    const double r = a + b;
    if (std::isfinite(r)) return r;
    return r > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
}

double storedSeconds(double seconds) { return std::clamp(seconds, 0.0, Savings::maxSeconds); }

}  // namespace

QJsonObject SavingsSettings::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("pointSeconds"), Json::finiteNumber(pointSeconds));
    o.insert(QStringLiteral("clickSeconds"), Json::finiteNumber(clickSeconds));
    o.insert(QStringLiteral("handSeconds"), Json::finiteNumber(handSeconds));
    o.insert(QStringLiteral("shortcutSeconds"), Json::finiteNumber(shortcutSeconds));
    return o;
}

SavingsSettings SavingsSettings::fromJson(const QJsonObject& object, QStringList* ignored) {
    SavingsSettings s;
    const auto take = [&](const QString& key, double& field) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) return;
        if (const auto n = Json::toNumber(value)) field = std::clamp(*n, 0.0, maxSeconds);
        else if (ignored) ignored->append(key);
    };
    take(QStringLiteral("pointSeconds"), s.pointSeconds);
    take(QStringLiteral("clickSeconds"), s.clickSeconds);
    take(QStringLiteral("handSeconds"), s.handSeconds);
    take(QStringLiteral("shortcutSeconds"), s.shortcutSeconds);
    return s;
}

void Savings::recordPress(const QString& display, const QString& day, const SavingsSettings& settings) {
    Day& d = days[day];
    d.presses = saturatingAdd(d.presses, 1);
    double saved = settings.pointSeconds + settings.clickSeconds + settings.handSeconds - settings.shortcutSeconds;
    // Negative, not-a-number or overflowing constants save nothing.
    if (!(std::isfinite(saved) && saved >= 0)) saved = 0;
    d.seconds = addSeconds(d.seconds, saved);
    Total& t = shortcuts[display];
    t.uses = saturatingAdd(t.uses, 1);
    t.seconds = addSeconds(t.seconds, saved);
}

void Savings::recordMouse(const QString& day) {
    Day& d = days[day];
    d.mouseActions = saturatingAdd(d.mouseActions, 1);
}

QJsonObject Savings::toJson() const {
    QJsonObject daysJson;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        QJsonObject d;
        d.insert(QStringLiteral("presses"), QJsonValue(it->presses));
        d.insert(QStringLiteral("mouseActions"), QJsonValue(it->mouseActions));
        d.insert(QStringLiteral("seconds"), Json::finiteNumber(it->seconds));
        daysJson.insert(it.key(), d);
    }
    QJsonObject shortcutsJson;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it) {
        QJsonObject t;
        t.insert(QStringLiteral("uses"), QJsonValue(it->uses));
        t.insert(QStringLiteral("seconds"), Json::finiteNumber(it->seconds));
        shortcutsJson.insert(it.key(), t);
    }
    QJsonObject o;
    o.insert(QStringLiteral("days"), daysJson);
    o.insert(QStringLiteral("shortcuts"), shortcutsJson);
    return o;
}

std::optional<Savings> Savings::fromJson(const QJsonObject& object, QString* error) {
    Json::Reader r(object, QStringLiteral("savings"));
    const QJsonObject daysJson = r.object(QStringLiteral("days"));
    const QJsonObject shortcutsJson = r.object(QStringLiteral("shortcuts"));
    Savings s;
    for (auto it = daysJson.constBegin(); r.ok() && it != daysJson.constEnd(); ++it) {
        if (!it.value().isObject()) {
            r.fail(QStringLiteral("day \"%1\" must be an object").arg(it.key()));
            break;
        }
        Json::Reader dr(it.value().toObject(), QStringLiteral("day \"%1\"").arg(it.key()));
        Day d;
        d.presses = dr.count(QStringLiteral("presses"));
        d.mouseActions = dr.count(QStringLiteral("mouseActions"));
        d.seconds = storedSeconds(dr.number(QStringLiteral("seconds")));
        if (!dr.ok()) {
            r.fail(dr.error());
            break;
        }
        s.days.insert(it.key(), d);
    }
    for (auto it = shortcutsJson.constBegin(); r.ok() && it != shortcutsJson.constEnd(); ++it) {
        if (!it.value().isObject()) {
            r.fail(QStringLiteral("shortcut \"%1\" must be an object").arg(it.key()));
            break;
        }
        Json::Reader tr(it.value().toObject(), QStringLiteral("shortcut \"%1\"").arg(it.key()));
        Total t;
        t.uses = tr.count(QStringLiteral("uses"));
        t.seconds = storedSeconds(tr.number(QStringLiteral("seconds")));
        if (!tr.ok()) {
            r.fail(tr.error());
            break;
        }
        s.shortcuts.insert(it.key(), t);
    }
    if (!r.ok()) {
        if (error) *error = r.error();
        return std::nullopt;
    }
    return s;
}

SavingsSummary::SavingsSummary(const Savings& savings, const QDateTime& today, const SavingsSettings& settings)
    : settings(settings) {
    for (const Savings::Day& day : savings.days) {
        totalSeconds = addSeconds(totalSeconds, day.seconds);
        tripsAvoided = saturatingAdd(tripsAvoided, day.presses);
    }

    for (auto it = savings.shortcuts.cbegin(); it != savings.shortcuts.cend(); ++it) {
        if (it->seconds > 0) top.append(Top{it.key(), it->seconds});
    }
    // Stable, so that equal savings keep the map's order.
    std::stable_sort(top.begin(), top.end(), [](const Top& a, const Top& b) { return a.seconds > b.seconds; });
    if (top.size() > 3) top.resize(3);

    if (savings.days.isEmpty()) return;
    const QDate first = QDate::fromString(savings.days.firstKey(), QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid()) return;
    const QDate todayDate = today.toLocalTime().date();
    qint64 d = first.daysTo(todayDate);
    if (d < 1) d = 0;  // also when the first day lies in the future

    // Only the offsets that a figure uses are looked up (at most the last 14
    // days and the last 8 weeks), however far back the first day lies.
    const auto dayAt = [&](qint64 offset) -> const Savings::Day* {
        const QDate date = todayDate.addDays(offset - d);
        const auto it = savings.days.constFind(date.toString(QStringLiteral("yyyy-MM-dd")));
        return it == savings.days.cend() ? nullptr : &it.value();
    };
    const auto score = [&](qint64 from, qint64 to) -> std::optional<double> {
        qint64 presses = 0;
        qint64 mouse = 0;
        for (qint64 k = from; k <= std::min(to, d); ++k) {
            if (const Savings::Day* day = dayAt(k)) {
                presses = saturatingAdd(presses, day->presses);
                mouse = saturatingAdd(mouse, day->mouseActions);
            }
        }
        // In doubles, so that two saturated sums still give a fair ratio.
        const double all = static_cast<double>(presses) + static_cast<double>(mouse);
        if (all == 0) return std::nullopt;
        return static_cast<double>(presses) / all;
    };

    if (savings.days.size() >= 3) {
        const qint64 m = std::min<qint64>(d + 1, 14);
        double sum = 0;
        for (qint64 k = d - m + 1; k <= d; ++k) {
            if (const Savings::Day* day = dayAt(k)) sum = addSeconds(sum, day->seconds);
        }
        yearSeconds = std::clamp(sum / static_cast<double>(m) * 365.0, std::numeric_limits<double>::lowest(),
                                 std::numeric_limits<double>::max());
    }

    const qint64 weekIndex = d / 7;
    weekNumber = weekIndex + 1;
    scoreThisWeek = score(weekIndex * 7, weekIndex * 7 + 6);
    if (d >= 7) scoreFirstWeek = score(0, 6);
    const qint64 firstWeek = d < 49 ? 1 : weekIndex - 6;
    for (qint64 w = firstWeek; w <= weekNumber; ++w) weeklyScores.append(score((w - 1) * 7, (w - 1) * 7 + 6));
}

namespace Duration {

QString text(double seconds) {
    // Formatted from the double itself: no integer conversion, so huge,
    // negative or not-a-number inputs are safe. "+ 0.0" turns -0 into 0.
    if (seconds < 60) return QString::number(std::round(seconds) + 0.0, 'f', 0) + QStringLiteral(" s");
    if (seconds < 3600) return QString::number(std::round(seconds / 60) + 0.0, 'f', 0) + QStringLiteral(" min");
    return QString::asprintf("%.1f h", seconds / 3600);
}

}  // namespace Duration

}  // namespace tipwell
