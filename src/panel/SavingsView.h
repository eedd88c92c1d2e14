#pragma once
// The home page's "Time saved" card, and the two pieces the share card
// reuses: the weekly score bars and the percentage text. Main thread only.

#include "model/Savings.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace tipwell {

// Duration::text of a figure that may come from a hand-edited file: "–" when
// it is not a finite number.
QString durationText(double seconds);
// A count as a whole number in the locale's style, with grouping separators.
QString countText(qint64 count, const QLocale& locale = QLocale());

namespace Percent {
// A fraction as a whole percentage, halves away from zero ("13%"); "–" when
// the percentage is not a finite number that fits a signed 64-bit integer.
QString text(double fraction);
// The same for a score that may be missing ("–").
QString text(const std::optional<double>& fraction);
}  // namespace Percent

// One bar per week, oldest first; the last bar (this week) in the full accent
// colour, the others faded. A week without data shows only its track.
class WeekBars : public QWidget {
public:
    using Scores = QList<std::optional<double>>;

    WeekBars(double height, double barWidth, QWidget* parent = nullptr);
    void setScores(const Scores& scores);
    const Scores& scores() const { return scores_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The chart's size for `count` bars.
    static QSizeF size(qsizetype count, double height, double barWidth);
    // The height of one bar's fill: at least a round dot (`barWidth`), at most
    // the track; nothing for a week without data (or a score that is not a
    // number).
    static std::optional<double> fillHeight(const std::optional<double>& score, double height, double barWidth);
    // Draws the chart with its top-left corner at `origin`.
    static void paint(QPainter& painter, QPointF origin, const Scores& scores, double height, double barWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Scores scores_;
    double height_;
    double barWidth_;
};

}  // namespace tipwell
