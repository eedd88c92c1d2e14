// Start-up work held back until the first paint: when it runs, and what a
// command given before then finds.

#include "app/AfterFirstPaint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace tipwell {
namespace {

using namespace std::chrono_literals;

class PaintRecorder : public QWidget {
public:
    explicit PaintRecorder(QStringList& events) : events_(events) { resize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override { events_.append(QStringLiteral("paint")); }

private:
    QStringList& events_;
};

TEST(AfterFirstPaint, RunsOnceAfterTheFirstPaintIsDoneAndNotBefore) {
    QStringList events;
    AfterFirstPaint start([&events] { events.append(QStringLiteral("work")); }, 60s);
    // Events of the loop before any window paints leave it waiting.
    QCoreApplication::processEvents();
    EXPECT_FALSE(start.done());

    PaintRecorder window(events);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&start] { return start.done(); }, 10000));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), QStringLiteral("paint"));
    EXPECT_EQ(events.count(QStringLiteral("work")), 1);

    // Later paints and the deadline never run it again.
    window.update();
    QTest::qWait(50);
    start.now();
    EXPECT_EQ(events.count(QStringLiteral("work")), 1);
}

TEST(AfterFirstPaint, WithNothingPaintedItRunsAtTheDeadline) {
    int runs = 0;
    AfterFirstPaint start([&runs] { ++runs; }, 20ms);
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(QTest::qWaitFor([&runs] { return runs > 0; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

// A menu command given before the first paint (a click on the icon while the
// start still waits): the start runs first, once, and the command then
// finds what it read.
TEST(AfterFirstPaint, ACommandBeforeTheStartRunsItFirstAndOnlyOnce) {
    int runs = 0;
    bool startedFirst = false;
    QStringList calls;
    std::unique_ptr<AfterFirstPaint> start;
    start = std::make_unique<AfterFirstPaint>(
        [&] {
            ++runs;
            // Something the start reaches asks for it again: no second run.
            start->now();
        },
        60s);
    const std::function<void(bool)> setEnabled = start->after<bool>([&](bool on) {
        startedFirst = runs == 1;
        calls.append(on ? QStringLiteral("on") : QStringLiteral("off"));
    });
    const std::function<void()> showPanel = start->after<>([&] { calls.append(QStringLiteral("panel")); });

    setEnabled(false);
    EXPECT_TRUE(startedFirst);
    EXPECT_TRUE(start->done());
    showPanel();
    setEnabled(true);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("off"), QStringLiteral("panel"), QStringLiteral("on")}));

    // Nor does a paint afterwards.
    QStringList events;
    PaintRecorder window(events);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&events] { return !events.isEmpty(); }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
}

// The start waits in a loop of its own for the icon's paint, before the
// backend and the coordinator are made.
TEST(AfterFirstPaint, WaitingForThePaintReturnsOnceItIsDone) {
    QStringList events;
    PaintRecorder window(events);
    window.show();
    QElapsedTimer clock;
    clock.start();
    AfterFirstPaint::waitFor(60s);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(events.contains(QStringLiteral("paint")));
}

TEST(AfterFirstPaint, WaitingWithNothingPaintedEndsAtTheDeadline) {
    QElapsedTimer clock;
    clock.start();
    AfterFirstPaint::waitFor(30ms);
    EXPECT_GE(clock.elapsed(), 29);
    EXPECT_LT(clock.elapsed(), 10000);
}

}  // namespace
}  // namespace tipwell
