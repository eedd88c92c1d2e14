#pragma once
// The home page's "Time saved" card, and the two pieces the share card
// reuses: the weekly score bars and the percentage text. Main thread only.

#include "model/Savings.h"
#include "panel/PanelBlocks.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace tipwell {

class CoreActions;
class DisclosureButton;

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
    // the track; nothing for a score of 0 (an empty track reads as none,
    // a dot as some), a week without data or a score that is not a number.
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

// This week's keyboard score with its bars and its trend against week 1, on a
// white tile.
class ScoreTile : public Surface {
public:
    explicit ScoreTile(QWidget* parent = nullptr);
    void setSummary(const SavingsSummary& summary);

    // The tile's last line: "Week 1", "Week 3", "same as week 1",
    // "up from 40%" or "down from 40%".
    static QString trend(const SavingsSummary& summary);

private:
    ElidedLabel* score_;
    WeekBars* bars_;
    QLabel* trend_;
};

// The "Time saved" card of the home page. It draws `state().savings`,
// redrawn whenever that changes; its one action is "Share card". The "How we
// count this" lines stay open across redraws and close again once the pack
// pages are opened, as a freshly built card would be.
class SavingsSection : public Surface {
public:
    explicit SavingsSection(CoreActions& core, QWidget* parent = nullptr);

    static QString emptyText();
    // No presses and no score this week.
    static bool isEmpty(const SavingsSummary& summary);
    static QString totalText(const SavingsSummary& summary);
    static QString projectionText(const SavingsSummary& summary);
    // The four "How we count this" lines; seconds always with a point.
    static QStringList explanationLines(const SavingsSettings& settings);

    bool howOpen() const { return howOpen_; }

private:
    void refresh();
    void setHowOpen(bool open);
    void rebuildTop(const QList<SavingsSummary::Top>& top);

    CoreActions& core_;
    bool howOpen_ = false;
    QWidget* shareButton_;
    QLabel* emptyText_;
    QWidget* numbers_;
    ElidedLabel* total_;
    ElidedLabel* projection_;
    ScoreTile* scoreTile_;
    ElidedLabel* trips_;
    QWidget* top_;
    QVBoxLayout* topLayout_;
    DisclosureButton* howButton_;
    QWidget* howLines_;
    QList<QLabel*> lineLabels_;
};

}  // namespace tipwell
