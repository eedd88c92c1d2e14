#pragma once
// Time saved by shortcuts (Keystroke-Level Model) and the figures derived from it.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace tipwell {

struct SavingsSettings {
    double pointSeconds = 1.1;
    double clickSeconds = 0.2;
    double handSeconds = 0.8;
    double shortcutSeconds = 0.5;

    // The range each constant is held to: beyond a minute per pointer trip
    // the totals stop meaning anything, and below 0 a press would cost time.
    static constexpr double maxSeconds = 60;

    QJsonObject toJson() const;
    // Every key optional (absent or null takes its default). A value that is
    // not a number keeps its default and its key is added to `ignored`; a
    // number is clamped to 0 to maxSeconds. Read from a hand-edited file.
    static SavingsSettings fromJson(const QJsonObject& object, QStringList* ignored = nullptr);

    friend bool operator==(const SavingsSettings&, const SavingsSettings&) = default;
};

struct Savings {
    struct Day {
        qint64 presses = 0;
        qint64 mouseActions = 0;
        double seconds = 0;
        friend bool operator==(const Day&, const Day&) = default;
    };
    struct Total {
        qint64 uses = 0;
        double seconds = 0;
        friend bool operator==(const Total&, const Total&) = default;
    };

    QMap<QString, Day> days;          // day key -> day
    QMap<QString, Total> shortcuts;   // display text -> total

    void recordPress(const QString& display, const QString& day, const SavingsSettings& settings);
    void recordMouse(const QString& day);

    // The most seconds one day or one shortcut can hold: every press the
    // largest count allows, each saving the most the constants allow.
    static constexpr double maxSeconds =
        static_cast<double>(std::numeric_limits<qint64>::max()) * 3 * SavingsSettings::maxSeconds;

    QJsonObject toJson() const;
    // All keys required. Counts below 0 read as 0 and counts beyond the
    // largest integer as the largest; seconds are held to 0 to maxSeconds.
    static std::optional<Savings> fromJson(const QJsonObject& object, QString* error = nullptr);
};

struct SavingsSummary {
    struct Top {
        QString keys;
        double seconds = 0;
        friend bool operator==(const Top&, const Top&) = default;
    };

    double totalSeconds = 0;
    qint64 tripsAvoided = 0;
    std::optional<double> yearSeconds;
    qint64 weekNumber = 1;
    std::optional<double> scoreThisWeek;
    std::optional<double> scoreFirstWeek;
    QList<std::optional<double>> weeklyScores;
    QList<Top> top;
    SavingsSettings settings;

    SavingsSummary() = default;
    SavingsSummary(const Savings& savings, const QDateTime& today, const SavingsSettings& settings);
};

namespace Duration {
// "42 s", "2 min", "1.5 h".
QString text(double seconds);
}  // namespace Duration

}  // namespace tipwell
