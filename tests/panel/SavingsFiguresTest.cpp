#include "panel/SavingsView.h"
#include "ui/Theme.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

using namespace tipwell;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Percent, RoundsHalvesAwayFromZeroAndDashesWhatIsNoPercentage) {
    struct Case {
        double fraction;
        const char* text;
    };
    const Case cases[] = {
        {0.125, "13%"},   // a half: away from zero, not to even
        {-0.125, "-13%"},
        {0.5, "50%"},
        {0.504, "50%"},
        {0, "0%"},
        {-0.001, "0%"},   // no "-0%"
        {1, "100%"},
        {9e16, "9000000000000000000%"},
        {1e17, "–"},      // beyond a signed 64-bit integer
        {-1e17, "–"},
        {notANumber, "–"},
        {infinite, "–"},
        {-infinite, "–"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Percent::text(c.fraction), QString::fromUtf8(c.text)) << c.fraction;
    }
    EXPECT_EQ(Percent::text(std::optional<double>()), QStringLiteral("–"));
    EXPECT_EQ(Percent::text(std::optional<double>(0.62)), QStringLiteral("62%"));
}

TEST(ScoreTile, TrendComparesThisWeekWithWeekOne) {
    struct Case {
        const char* name;
        qint64 week;
        std::optional<double> thisWeek;
        std::optional<double> firstWeek;
        const char* trend;
    };
    const Case cases[] = {
        {"first week whatever the scores", 1, 0.9, 0.1, "Week 1"},
        {"first week without scores", 1, std::nullopt, std::nullopt, "Week 1"},
        {"no week-1 score", 3, 0.5, std::nullopt, "Week 3"},
        {"no score this week", 3, std::nullopt, 0.4, "Week 3"},
        {"equal within rounding", 3, 0.504, 0.496, "same as week 1"},
        {"equal", 2, 0.4, 0.4, "same as week 1"},
        {"up", 3, 0.62, 0.40, "up from 40%"},
        {"down", 3, 0.30, 0.40, "down from 40%"},
        {"up by less than a point", 3, 0.4049, 0.3951, "same as week 1"},
    };
    for (const Case& c : cases) {
        SavingsSummary summary;
        summary.weekNumber = c.week;
        summary.scoreThisWeek = c.thisWeek;
        summary.scoreFirstWeek = c.firstWeek;
        EXPECT_EQ(ScoreTile::trend(summary), QString::fromUtf8(c.trend)) << c.name;
    }
}

TEST(WeekBars, FillHeightIsADotAtLeastAndTheTrackAtMost) {
    struct Case {
        std::optional<double> score;
        std::optional<double> height;  // panel size: 18 high, 5 wide
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {0.0, 5.0},
        {0.1, 5.0},
        {0.5, 9.0},
        {1.0, 18.0},
        // Hand-edited scores stay inside the track.
        {-2.0, 5.0},
        {7.0, 18.0},
        {infinite, 18.0},
        {notANumber, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = WeekBars::fillHeight(c.score, 18, 5);
        EXPECT_EQ(got, c.height) << (c.score ? *c.score : -999);
    }
    // A bar wider than the chart is high still stays inside it.
    EXPECT_EQ(WeekBars::fillHeight(0.0, 4, 10), 4.0);
}

TEST(WeekBars, PaintsEachWeeksFillAndFadesAllButTheLast) {
    const double height = 44;
    const double width = 10;
    const WeekBars::Scores scores{std::nullopt, 0.0, 0.5, 1.0};
    const QSizeF size = WeekBars::size(scores.size(), height, width);
    EXPECT_DOUBLE_EQ(size.width(), 4 * 10 + 3 * 6);
    QImage image(qCeil(size.width()), qCeil(size.height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        WeekBars::paint(painter, QPointF(0, 0), scores, height, width);
    }
    // Rows down the middle of each bar that carry the accent colour.
    const auto filledRows = [&](int bar) {
        const int x = bar * 16 + 5;
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 60 && c.blue() > c.red() + 60) {
                ++rows;
            }
        }
        return rows;
    };
    EXPECT_EQ(filledRows(0), 0);
    EXPECT_NEAR(filledRows(1), 10, 1);
    EXPECT_NEAR(filledRows(2), 22, 1);
    EXPECT_NEAR(filledRows(3), 44, 1);
    // Every week has its track.
    EXPECT_GT(image.pixelColor(5, 22).alpha(), 0);
    // This week in the full accent colour, the others faded.
    const QColor current = image.pixelColor(3 * 16 + 5, 30);
    EXPECT_EQ(current.rgb(), Theme::accent().rgb());
    EXPECT_EQ(current.alpha(), 255);
    EXPECT_LT(image.pixelColor(2 * 16 + 5, 40).alpha(), 140);
}

TEST(SavingsText, CountsAreGroupedInTheLocaleAndDurationsDashWhenNotFinite) {
    EXPECT_EQ(countText(1234567, QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("1,234,567"));
    EXPECT_EQ(countText(1234567, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1.234.567"));
    // The C locale leaves out separators unless asked.
    EXPECT_EQ(countText(1234567, QLocale::c()), QStringLiteral("1,234,567"));
    EXPECT_EQ(countText(std::numeric_limits<qint64>::max(), QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("9,223,372,036,854,775,807"));
    EXPECT_EQ(durationText(90), QStringLiteral("2 min"));
    EXPECT_EQ(durationText(notANumber), QStringLiteral("–"));
    EXPECT_EQ(durationText(infinite), QStringLiteral("–"));
}

TEST(SavingsSection, ExplanationLinesQuoteTheSettingsWithAPointInEveryLocale) {
    struct Case {
        const char* name;
        SavingsSettings settings;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"defaults", SavingsSettings{},
         "We use a standard research estimate, the Keystroke-Level Model: a mouse action takes 2.1 s (1.1 s to point "
         "+ 0.2 s to click + 0.8 s to reach the mouse), a shortcut 0.5 s.",
         "So each press of a shortcut Tipwell taught you saves 1.6 s. Shortcuts you knew before don't count."},
        {"own times", SavingsSettings{1.5, 0.3, 1.0, 0.4},
         "We use a standard research estimate, the Keystroke-Level Model: a mouse action takes 2.8 s (1.5 s to point "
         "+ 0.3 s to click + 1.0 s to reach the mouse), a shortcut 0.4 s.",
         "So each press of a shortcut Tipwell taught you saves 2.4 s. Shortcuts you knew before don't count."},
        {"a shortcut slower than the mouse saves nothing", SavingsSettings{0.5, 0.1, 0.2, 3.0},
         "We use a standard research estimate, the Keystroke-Level Model: a mouse action takes 0.8 s (0.5 s to point "
         "+ 0.1 s to click + 0.2 s to reach the mouse), a shortcut 3.0 s.",
         "So each press of a shortcut Tipwell taught you saves 0.0 s. Shortcuts you knew before don't count."},
        {"times that overflow", SavingsSettings{1e308, 1e308, 0.8, 0.5},
         "We use a standard research estimate, the Keystroke-Level Model: a mouse action takes – (",
         "So each press of a shortcut Tipwell taught you saves 0.0 s. Shortcuts you knew before don't count."},
    };
    const QLocale original;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + locale.name().toStdString());
            const QStringList lines = SavingsSection::explanationLines(c.settings);
            ASSERT_EQ(lines.size(), 4);
            EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(c.first))) << lines[0].toStdString();
            EXPECT_EQ(lines[1], QString::fromUtf8(c.second));
            EXPECT_EQ(lines[2], QStringLiteral("Keyboard score: taught shortcuts you pressed, out of those plus mouse "
                                               "clicks that had one."));
            EXPECT_EQ(lines[3], QStringLiteral("Only counts are stored, never where you clicked or what you typed."));
        }
    }
    QLocale::setDefault(original);
}
