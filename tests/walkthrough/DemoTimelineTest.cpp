// The demo's timing at its key instants, its path and the card's figures.

#include "walkthrough/DemoTimeline.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace tipwell {
namespace {

using DemoTimeline::Frame;
using DemoTimeline::frame;

void expectNear(const Frame& got, const Frame& want, double t) {
    constexpr double eps = 1e-9;
    EXPECT_NEAR(got.progress, want.progress, eps) << "progress at " << t;
    EXPECT_NEAR(got.elapsed, want.elapsed, eps) << "elapsed at " << t;
    ASSERT_EQ(got.clickAge.has_value(), want.clickAge.has_value()) << "clickAge at " << t;
    if (got.clickAge) {
        EXPECT_NEAR(*got.clickAge, *want.clickAge, eps) << "clickAge at " << t;
    }
    EXPECT_NEAR(got.fade, want.fade, eps) << "fade at " << t;
    EXPECT_NEAR(got.compare, want.compare, eps) << "compare at " << t;
    EXPECT_NEAR(got.bars, want.bars, eps) << "bars at " << t;
}

TEST(DemoTimelineTest, KeyInstantsOfOneLoop) {
    // Bars a given time after the click: a cubic ease out from 0.35 s on.
    const auto bars = [](double c) { return 1 - std::pow(1 - (c - 0.35) * 2.2, 3); };
    struct Row {
        double t;
        Frame frame;
    };
    const std::vector<Row> rows = {
        {0.0, {0, 0, std::nullopt, 1, 0, 0}},    // the pointer rests at the start
        {0.6, {0, 0, std::nullopt, 1, 0, 0}},    // the trip begins
        {1.05, {0.125, 0.45, std::nullopt, 1, 0, 0}},  // a quarter of the trip: eased in
        {1.5, {0.5, 0.9, std::nullopt, 1, 0, 0}},      // half the time, half the path
        {2.4 + 1e-9, {1, 1.8, 1e-9, 1, 0, 0}},         // the click
        {2.65, {1, 1.8, 0.25, 1, 0, 0}},               // the card starts to rise
        {2.75, {1, 1.8, 0.35, 1, 0.4, 0}},             // the bars start to grow
        {2.9, {1, 1.8, 0.5, 1, 1, bars(0.5)}},              // the card is up
        {3.0, {1, 1.8, 0.6, 1, 1, bars(0.6)}},
        {3.4, {1, 1.8, 1.0, 1, 1, 1}},                 // everything held
        {6.8, {1, 1.8, 4.4, 1, 1, 1}},                 // the fade begins
        {7.15, {1, 1.8, 4.75, 0.5, 0.5, 1}},           // halfway out; the bars are not faded
        {7.5, {0, 0, std::nullopt, 1, 0, 0}},          // the next loop
    };
    for (const Row& row : rows) expectNear(frame(row.t, false), row.frame, row.t);
}

TEST(DemoTimelineTest, TheEndOfALoopHasFadedOut) {
    const Frame end = frame(7.499, false);
    EXPECT_LT(end.fade, 0.01);
    EXPECT_LT(end.compare, 0.01);
    EXPECT_EQ(end.bars, 1);
    EXPECT_EQ(end.progress, 1);
}

TEST(DemoTimelineTest, TheLoopRepeatsAndNegativeTimesWrapIntoIt) {
    EXPECT_EQ(frame(7.8, false), frame(0.3, false));
    struct Row {
        double t;
        double same;
    };
    const std::vector<Row> rows = {
        {15.0 + 1.5, 1.5}, {7.5 * 1000 + 2.5, 2.5}, {-0.1, 7.4}, {-7.2, 0.3}, {-5.0, 2.5}, {-7.5, 0}, {-1e-17, 0},
    };
    for (const Row& row : rows) expectNear(frame(row.t, false), frame(row.same, false), row.t);
    // Not a number or no end: the loop's start rather than garbage.
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(frame(t, false), frame(0, false)) << t;
    }
}

TEST(DemoTimelineTest, TicksOnlyWhileSomethingMoves) {
    const double frame60 = 1.0 / 60;
    const double frame30 = 1.0 / 30;
    struct Row {
        double t;
        double next;
    };
    const std::vector<Row> rows = {
        {0.0, 0.6},                 // the still start sleeps until the trip
        {0.59, frame60},            // never sooner than a frame
        {0.6, frame60},             // the trip
        {1.0 + frame60 / 4, frame60 * 3 / 4},  // frames fall on the loop's grid
        {2.4, frame60},             // the click
        {3.2, frame60},             // the bars' last growth
        {DemoTimeline::settled, 6.8 - DemoTimeline::settled},  // the held scene sleeps until the fade
        {5.0, 1.8},
        {6.8, frame30},             // the fade only dims
        {7.45, frame30 / 2},
        {7.5 + 0.1, 0.5},           // the next loop's still start
        {-7.4, 0.5},
    };
    for (const Row& row : rows) EXPECT_NEAR(DemoTimeline::nextTick(row.t), row.next, 1e-9) << row.t;
    // The held scene begins once the card, its bars and the click's mark are done.
    EXPECT_EQ(frame(DemoTimeline::settled, false).bars, 1);
    EXPECT_EQ(frame(DemoTimeline::settled, false).compare, 1);
    EXPECT_GE(*frame(DemoTimeline::settled, false).clickAge, DemoTimeline::clickMark);
}

TEST(DemoTimelineTest, ReduceMotionAlwaysGivesTheFinishedScene) {
    const Frame finished{1, 1.8, std::nullopt, 1, 1, 1};
    for (double t : {0.0, 1.5, 2.4, 2.5, 7.499, -3.0, 1e9}) EXPECT_EQ(frame(t, true), finished) << t;
}

TEST(DemoTimelineTest, PathRunsFromLowerRightToTheBackButton) {
    const QSizeF size(1000, 800);
    struct Row {
        double p;
        QPointF point;
    };
    const std::vector<Row> rows = {
        {0, {800, 688}},
        {1, {140, 240}},
        {0.5, {1000 * (0.80 + 3 * 1.02 + 3 * 0.48 + 0.14) / 8, 800 * (0.86 + 3 * 0.45 + 3 * 0.66 + 0.30) / 8}},
    };
    for (const Row& row : rows) {
        const QPointF got = DemoTimeline::point(row.p, size);
        EXPECT_NEAR(got.x(), row.point.x(), 1e-9) << row.p;
        EXPECT_NEAR(got.y(), row.point.y(), 1e-9) << row.p;
    }
    // Not clamped: beyond 1 the curve goes on past the target.
    EXPECT_NE(DemoTimeline::point(1.1, size), DemoTimeline::point(1, size));
    // The curve swings right of its start before it turns left.
    EXPECT_GT(DemoTimeline::point(0.15, size).x(), 800);
}

TEST(DemoTimelineTest, CardFiguresAndCaptionComeFromTheRowTimes) {
    EXPECT_EQ(DemoCard::mouseSeconds, DemoTimeline::tripLength);
    EXPECT_EQ(DemoCard::caption(), QStringLiteral("Press ⌥ ← next time · save 1.6 s"));
    EXPECT_EQ(DemoCard::secondsText(DemoCard::mouseSeconds), QStringLiteral("1.8 s"));
    EXPECT_EQ(DemoCard::secondsText(DemoCard::keysSeconds), QStringLiteral("0.2 s"));
    // The timer's figure does not follow the user's locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DemoCard::secondsText(1.8), QStringLiteral("1.8 s"));
    EXPECT_TRUE(DemoCard::caption().endsWith(QStringLiteral("save 1.6 s")));
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace tipwell
