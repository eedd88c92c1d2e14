#pragma once
// settings.json and State/stats.json.

#include "model/ElementInfo.h"
#include "model/Savings.h"
#include "model/Shortcut.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell {

namespace DayKey {
// The local calendar date of the moment, "yyyy-MM-dd".
QString of(const QDateTime& moment);
// The moment moved by n calendar days (the moment itself when that fails).
QDateTime addDays(const QDateTime& moment, qint64 days);
}  // namespace DayKey

struct RepeatNeed {
    int count = 0;
    int days = 1;
    friend bool operator==(const RepeatNeed&, const RepeatNeed&) = default;
};

// The contents of settings.json. Every value is user input: a caller that turns
// one into a timer, a count or a date offset clamps it first (SettingLimits).
// Each key's default, range and reading is one row of the table in
// Settings.cpp; a new setting is a field here and a row there.
struct Settings {
    double cooldownSeconds{};
    double bubbleSeconds{};
    qint64 graduateAfter{};
    bool menuSearchHints{};  // kept in the file; no menu search to hint at on Linux
    bool labelHints{};
    QStringList disabledPacks;
    QString teachShortcut;
    bool focusHints{};
    bool neruHints{};
    qint64 neruAfterRepeats{};
    bool textFieldHints{};
    bool bubbleFollowsCursor{};
    qint64 worthItAfter{};
    qint64 worthItDays{};
    QStringList alwaysWorthIt;
    bool debugLog{};
    bool acceptSyntheticClicks{};
    QString mode;
    bool enabled{};
    QString modeShortcut;
    SavingsSettings savings;
    bool onboarded{};

    // Every setting at its default.
    Settings();

    // The everyday shortcuts shown without waiting for repeats, in Linux keys.
    static const QStringList& everyday();
    // The list earlier builds wrote as the default, in the keys of a Mac
    // keyboard; a file that still holds it exactly reads as everyday().
    static const QStringList& formerEveryday();

    bool isStrict() const { return mode == QStringLiteral("strict"); }

    // How many clicks within how many days the hint needs, or nothing.
    std::optional<RepeatNeed> repeatsNeeded(const Hint& hint) const;

    // Writes all 22 keys.
    QJsonObject toJson() const;
    // Every key optional. People edit the file by hand, so one value of the
    // wrong type costs only itself: it keeps its default and its key is added
    // to `ignored` ("savings.pointSeconds" for one inside "savings"); every
    // other key keeps its value.
    static Settings fromJson(const QJsonObject& object, QStringList* ignored = nullptr);
};

// The settings that become timers and counts, held to their rows' ranges; a
// value that is not a finite number counts as its default.
namespace SettingLimits {
// How long a bubble stays up: 0.5 s to 10 minutes.
double bubbleSeconds(const Settings& settings);
// How long a shown hint is held back: 0 to 30 days.
double cooldownSeconds(const Settings& settings);
// How many clicks a Neru hint counts: at least one.
int neruAfterRepeats(const Settings& settings);
// The days the clicks of a waiting hint are counted over: at least one.
int worthItDays(const Settings& settings);
}  // namespace SettingLimits

struct Stats {
    QMap<QString, qint64> shown;
    QMap<QString, qint64> used;
    QSet<QString> muted;
    QMap<QString, Shortcut> shortcuts;
    QString day;
    qint64 shownToday = 0;
    QMap<QString, QMap<QString, qint64>> clicks;
    // Counts below 0 read as 0, counts beyond the largest integer as the
    // largest; a value of the wrong type fails the document.

    // Counts one click today; returns the clicks of the last `days` days.
    qint64 recordClick(const QString& key, const QDateTime& today, qint64 days);
    // Forgets day counts that have left the window.
    void pruneClicks(const QDateTime& today, qint64 keepDays);
    // Keeps only the day entries of one key not earlier than the cutoff; drops
    // the key when nothing is left. Shared with the day roll.
    void pruneKey(const QString& key, const QString& cutoffDayKey);

    QJsonObject toJson() const;
    static std::optional<Stats> fromJson(const QJsonObject& object, QString* error = nullptr);
};

}  // namespace tipwell
