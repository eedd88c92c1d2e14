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
// one into a timer, a count or a date offset clamps it first.
struct Settings {
    double cooldownSeconds = 300.0;
    double bubbleSeconds = 2.8;
    qint64 graduateAfter = 5;
    bool menuSearchHints = true;  // kept in the file; no menu search to hint at on Linux
    bool labelHints = true;
    QStringList disabledPacks;
    QString teachShortcut = QStringLiteral("⌃⌥⌘T");
    bool focusHints = true;
    bool neruHints = true;
    qint64 neruAfterRepeats = 3;
    bool textFieldHints = true;
    bool bubbleFollowsCursor = true;
    qint64 worthItAfter = 2;
    qint64 worthItDays = 7;
    QStringList alwaysWorthIt = everyday();
    bool debugLog = false;
    bool acceptSyntheticClicks = false;
    QString mode = QStringLiteral("relaxed");
    bool enabled = true;
    QString modeShortcut = QStringLiteral("⌃⌥⌘K");
    SavingsSettings savings;
    bool onboarded = false;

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
