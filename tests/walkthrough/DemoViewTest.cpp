// The demo layer: its clock, the looks and their cross-fade, the pause, the
// arrow, the window it lives in, and a picture of frames of the demo.

#include "model/KeyDisplay.h"
#include "model/Log.h"
#include "platform/fake/FakePlatform.h"
#include "support/Artifacts.h"
#include "ui/Theme.h"
#include "walkthrough/DemoOverlay.h"
#include "walkthrough/DemoStage.h"
#include "walkthrough/DemoView.h"
#include "walkthrough/FloatingWindow.h"
#include "walkthrough/OnboardingFlow.h"
#include "walkthrough/ReduceMotion.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace tipwell {
namespace {

using Look = DemoModel::Look;

struct FakeClock {
    double now = 100;
    DemoView::Clock clock() {
        return [this] { return now; };
    }
};

int distance(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// The layer over a plain desktop colour, as a person would see it.
QImage onDesktop(const QImage& layer) {
    QImage picture(layer.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0xc9, 0xd6, 0xe3));
    QPainter p(&picture);
    p.fillRect(QRect(0, 0, picture.width(), picture.height() / 3), QColor(0xe9, 0xe4, 0xd8));
    p.drawImage(QPoint(0, 0), layer);
    return picture;
}

QImage render(const QSize& size, double seconds, const std::optional<QPointF>& arrow = std::nullopt) {
    DemoModel model;
    model.setMenuBarIcon(arrow);
    FakeClock time;
    DemoView view(model, false, time.now - seconds, time.clock());
    view.resize(size);
    return view.grab().toImage();
}

TEST(DemoViewTest, DrawsTheFrameOfTheTimeSinceItBegan) {
    DemoModel model;
    FakeClock time;
    DemoView view(model, false, 100, time.clock());
    EXPECT_TRUE(view.ticking());
    for (double now : {100.0, 101.5, 102.4, 107.8, 1000.25}) {
        time.now = now;
        EXPECT_EQ(view.currentFrame(), DemoTimeline::frame(now - 100, false)) << now;
    }
}

TEST(DemoViewTest, ChangingTheLookNeitherRestartsTheLoopNorJumps) {
    DemoModel model;
    FakeClock time;
    DemoView view(model, false, 100, time.clock());
    EXPECT_EQ(view.stageOpacity(), 1);
    EXPECT_EQ(view.frostOpacity(), 0);

    time.now = 101.5;
    model.setLook(Look::frosted);
    EXPECT_EQ(view.currentFrame(), DemoTimeline::frame(1.5, false));  // not restarted
    EXPECT_EQ(view.stageOpacity(), 1);                                // eased, not switched
    // The ease takes 450 ms; a busy machine may stretch it. The frost then
    // covers the loop, which waits where it was.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.frostOpacity() == 1; }, 5000));
    EXPECT_DOUBLE_EQ(view.stageOpacity(), 0);
    EXPECT_FALSE(view.ticking());
    model.setLook(Look::demo);
    EXPECT_TRUE(view.ticking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.stageOpacity() == 1; }, 5000));

    model.setLook(Look::hidden);
    EXPECT_FALSE(view.ticking());
    time.now = 103.0;
    EXPECT_EQ(view.currentFrame(), DemoTimeline::frame(1.5, false));  // paused where it was
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.stageOpacity() == 0; }, 5000));
    EXPECT_DOUBLE_EQ(view.stageOpacity(), 0);
    EXPECT_DOUBLE_EQ(view.frostOpacity(), 0);

    model.setLook(Look::demo);
    EXPECT_TRUE(view.ticking());
    EXPECT_EQ(view.currentFrame(), DemoTimeline::frame(3.0, false));  // where the clock has got to
}

TEST(DemoViewTest, ReduceMotionHoldsTheFinishedSceneWithoutTicking) {
    DemoModel model;
    FakeClock time;
    DemoView view(model, true, 100, time.clock());
    EXPECT_FALSE(view.ticking());
    time.now = 101.0;
    EXPECT_EQ(view.currentFrame(), (DemoTimeline::Frame{1, 1.8, std::nullopt, 1, 1, 1}));
}

TEST(DemoViewTest, ThePointerTravelsToTheBackButtonInsideItsOwnArea) {
    const QSize size(1000, 800);
    const QRectF area = DemoStage::area(size);
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(area));
    EXPECT_GE(area.top(), 240) << "below the notch panel";
    EXPECT_TRUE(area.contains(DemoStage::targetRect(size)));
    // At the start the pointer's white body lies just below and right of the
    // path's first point, inside the area.
    const QImage start = render(size, 0.1);
    const QRectF play = area.adjusted(20, 20, -20, -20);
    const QPointF first = play.topLeft() + DemoTimeline::point(0, play.size());
    EXPECT_LT(distance(start.pixel((first + QPointF(3, 10)).toPoint()), Qt::white), 10);
    // At the end of the trip it rests on the button.
    const QImage end = render(size, 3.0);
    EXPECT_LT(distance(end.pixel((DemoStage::targetRect(size).center() + QPointF(-4, 9)).toPoint()), Qt::white), 10);
    EXPECT_GT(qAlpha(start.pixel(DemoStage::targetRect(size).center().toPoint())), 0);  // always there
    // Outside its area the stage draws nothing over the desktop.
    for (const QPoint outside : {QPoint(10, 10), QPoint(990, 790), QPoint(int(area.left()) - 30, 500),
                                 QPoint(int(area.right()) + 30, 500)}) {
        EXPECT_EQ(qAlpha(end.pixel(outside)), 0) << outside.x() << "," << outside.y();
        EXPECT_EQ(qAlpha(start.pixel(outside)), 0) << outside.x() << "," << outside.y();
    }
}

// The paint events a widget gets while it watches.
struct PaintSpy : QObject {
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

// What moves is repainted, not the whole screen the layer covers.
TEST(DemoViewTest, TicksRepaintOnlyTheStageArea) {
    DemoModel model;
    DemoView view(model, false, 0, [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; });
    view.resize(1000, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(100);
    PaintSpy spy;
    view.installEventFilter(&spy);
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.paints >= 3; }, 5000));
    view.removeEventFilter(&spy);
    EXPECT_TRUE(QRegion(DemoStage::area(QSizeF(1000, 800)).toAlignedRect()).contains(spy.painted.boundingRect()))
        << spy.painted.boundingRect().x() << "," << spy.painted.boundingRect().y() << " "
        << spy.painted.boundingRect().width() << "x" << spy.painted.boundingRect().height();
}

// The picture the screen keeps is the first whole picture with every repaint
// laid over it; it must be what painting the whole view gives: no smear of
// the pointer, its trail, the timer or the card, in either look.
TEST(DemoViewTest, RepaintsKeepThePictureWhole) {
    const QSize size(800, 600);
    struct Pass {
        Look look;
        double from;
        double to;
    };
    for (const Pass& pass : {Pass{Look::demo, 0.6, 3.3}, Pass{Look::demo, 6.75, 7.7}}) {
        SCOPED_TRACE(testing::Message() << "look " << int(pass.look) << " from " << pass.from);
        DemoModel model;
        model.setLook(pass.look);
        FakeClock time;
        const double began = time.now - pass.from;
        DemoView view(model, false, began, time.clock());
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QImage screen = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (double t = pass.from + 1.0 / 30; t <= pass.to; t += 1.0 / 30) {
            const DemoTimeline::Frame before = view.shownFrame();
            time.now = began + t;
            const DemoTimeline::Frame now = DemoStage::drawn(DemoTimeline::frame(time.now - began, false));
            PaintSpy spy;
            view.installEventFilter(&spy);
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.shownFrame() == now; }, 5000)) << t;
            if (!DemoStage::changed(before, now, QSizeF(size)).isEmpty()) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return spy.paints > 0; }, 2000)) << t;
            }
            view.removeEventFilter(&spy);
            if (!spy.painted.isEmpty()) {
                QPainter clear(&screen);
                clear.setCompositionMode(QPainter::CompositionMode_Source);
                clear.setClipRegion(spy.painted);
                clear.fillRect(spy.painted.boundingRect(), Qt::transparent);
                clear.end();
                view.render(&screen, spy.painted.boundingRect().topLeft(), spy.painted, {});
            }
            ASSERT_EQ(screen, view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)) << t;
        }
    }
}

// While nothing moves (the still start, the held scene, reduced motion)
// nothing is repainted, however the clock goes on.
TEST(DemoViewTest, StillFramesRepaintNothing) {
    struct Row {
        bool reduceMotion;
        double from;
        double to;
    };
    for (const Row& row : {Row{false, 0.05, 0.55}, Row{false, 3.3, 6.7}, Row{true, 0, 7.5}}) {
        SCOPED_TRACE(testing::Message() << row.from);
        DemoModel model;
        FakeClock time;
        const double began = time.now - row.from;
        DemoView view(model, row.reduceMotion, began, time.clock());
        view.resize(800, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);
        PaintSpy spy;
        view.installEventFilter(&spy);
        for (double t = row.from; t <= row.to; t += (row.to - row.from) / 5) {
            time.now = began + t;
            QTest::qWait(40);
        }
        EXPECT_EQ(spy.paints, 0);
        if (!row.reduceMotion && row.from < DemoTimeline::stillTime) {
            // The trip then starts on time.
            time.now = began + 1.0;
            EXPECT_TRUE(QTest::qWaitFor([&] { return spy.paints > 0; }, 2000));
        }
        view.removeEventFilter(&spy);
    }
}

TEST(DemoViewTest, ArrowOnlyWhenTheTrayIconIsKnown) {
    const QSize size(600, 300);
    const QPointF tip(400, 30);
    DemoModel model;
    FakeClock time;
    DemoView view(model, false, 100, time.clock());
    view.resize(size);
    model.setLook(Look::hidden);
    QTest::qWait(450 + 150);
    // The arrow's head runs down and left from the tip.
    const QPoint onHead(396, 35);
    EXPECT_EQ(qAlpha(view.grab().toImage().pixel(onHead)), 0);
    model.setMenuBarIcon(tip);
    const QImage withArrow = view.grab().toImage();
    EXPECT_GT(qAlpha(withArrow.pixel(onHead)), 128);
    EXPECT_GT(qAlpha(withArrow.pixel(tip.toPoint())), 64);
}

TEST(DemoViewTest, PicturesOfTheDemo) {
    const QSize size(1000, 800);
    struct Row {
        double seconds;
        const char* name;
    };
    for (const Row& row : {Row{1.8, "walkthrough-demo-trip"}, Row{2.45, "walkthrough-demo-click"},
                           Row{3.6, "walkthrough-demo-card"}}) {
        EXPECT_FALSE(test::saveArtifact(onDesktop(render(size, row.seconds, QPointF(900, 30))),
                                        QString::fromLatin1(row.name))
                         .isEmpty());
    }
    DemoModel model;
    model.setLook(Look::frosted);
    FakeClock time;
    DemoView view(model, false, time.now - 3.6, time.clock());
    view.resize(size);
    EXPECT_FALSE(test::saveArtifact(onDesktop(view.grab().toImage()), QStringLiteral("walkthrough-demo-frosted"))
                     .isEmpty());
    // The card at twice the size, to judge its type.
    QImage card(DemoStage::compareCardSize().toSize() * 2 + QSize(120, 120), QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(2);
    card.fill(QColor(0xc9, 0xd6, 0xe3));
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    DemoStage::paintCompareCard(p, QPointF(30, 20), 1);
    p.end();
    EXPECT_FALSE(test::saveArtifact(card, QStringLiteral("walkthrough-demo-compare-card")).isEmpty());
}

// The caption never leaves its figure alone on a line: "1.6 s" goes with
// the word before it, and its number with its unit.
TEST(DemoViewTest, TheCaptionKeepsItsFigureWithTheWordBeforeIt) {
    const QStringList lines = DemoStage::captionLines();
    ASSERT_FALSE(lines.isEmpty());
    QString last = lines.last();
    last.replace(QChar(0xA0), u' ');
    EXPECT_TRUE(last.endsWith(QStringLiteral("save 1.6 s"))) << lines.join(u'|').toStdString();
    // Broken over lines it breaks at its separator: the keys stay with
    // their words, and no line ends or starts with the "·".
    for (const QString& line : lines) {
        EXPECT_FALSE(line.endsWith(u'·') || line.startsWith(u'·')) << lines.join(u'|').toStdString();
    }
    if (lines.size() > 1) {
        EXPECT_EQ(lines.first(), KeyDisplay::prose(QStringLiteral("Press ") + OnboardingFlow::lessonKeys() +
                                                   QStringLiteral(" next time")));
    }
}

TEST(DemoOverlayTest, WithoutCompositingThereIsNoLayer) {
    QStringList logged;
    const LogSink previous = setLogSink([&](const QString& line) { logged.append(line); });
    DemoOverlay overlay([] { return false; }, {}, false);
    overlay.show(QRect(0, 0, 800, 600));
    overlay.show(QRect(0, 0, 800, 600));
    setLogSink(previous);
    EXPECT_EQ(overlay.window(), nullptr);
    EXPECT_EQ(logged.size(), 1);
}

TEST(DemoOverlayTest, LayerCoversTheScreenLetsClicksThroughAndRestartsAfterClose) {
    int asked = 0;
    bool reduce = true;
    FakeClock time;
    DemoOverlay overlay(
        [&] {
            ++asked;
            return reduce;
        },
        time.clock(), true);
    EXPECT_EQ(overlay.window(), nullptr);
    overlay.show(QRect(0, 0, 1280, 800));
    QWidget* window = overlay.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1280, 800));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTransparentForInput);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(FloatingWindow::level(window), 19);
    EXPECT_TRUE(overlay.view()->reduceMotion());

    // A second show moves the same window to another screen.
    overlay.show(QRect(1280, 0, 1920, 1080));
    EXPECT_EQ(overlay.window(), window);
    EXPECT_EQ(window->geometry(), QRect(1280, 0, 1920, 1080));
    EXPECT_EQ(asked, 1);

    overlay.model().setLook(Look::frosted);
    overlay.close();
    EXPECT_EQ(overlay.window(), nullptr);
    EXPECT_EQ(overlay.model().look(), Look::frosted);  // the model stays

    // Shown again with the loop in view.
    overlay.model().setLook(Look::demo);
    reduce = false;
    time.now = 250;
    overlay.show(QRect(0, 0, 1280, 800));
    ASSERT_NE(overlay.window(), nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(overlay.view()->reduceMotion());
    time.now = 251.5;
    EXPECT_EQ(overlay.view()->currentFrame(), DemoTimeline::frame(1.5, false));  // the clock restarted
}

TEST(ReduceMotionTest, ReadsGnomeAndKde) {
    EXPECT_TRUE(ReduceMotion::fromGnome("false\n"));
    EXPECT_FALSE(ReduceMotion::fromGnome("true\n"));
    EXPECT_FALSE(ReduceMotion::fromGnome(""));

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString kdeglobals = home.filePath(QStringLiteral("kdeglobals"));
    struct Row {
        QByteArray file;
        bool reduce;
    };
    for (const Row& row : {Row{"[KDE]\nAnimationDurationFactor=0\n", true},
                           Row{"[KDE]\nAnimationDurationFactor=0.5\n", false},
                           Row{"[General]\nAnimationDurationFactor=0\n", false}, Row{"[KDE]\n", false}}) {
        QFile file(kdeglobals);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.file);
        file.close();
        EXPECT_EQ(ReduceMotion::fromKde(kdeglobals), row.reduce) << row.file.toStdString();
    }
    EXPECT_FALSE(ReduceMotion::fromKde(home.filePath(QStringLiteral("absent"))));

    fake::FakeProcessRunner runner;
    QTemporaryDir empty;
    EXPECT_FALSE(ReduceMotion::read(runner, empty.path()));  // gsettings did not start
    ProcessResult off;
    off.started = true;
    off.exitCode = 0;
    off.standardOutput = "false\n";
    runner.results.insert(QStringLiteral("gsettings get org.gnome.desktop.interface enable-animations"), off);
    EXPECT_TRUE(ReduceMotion::read(runner, empty.path()));
    ASSERT_FALSE(runner.calls.empty());
    EXPECT_LE(runner.calls.back().deadline, 1.0);
}

}  // namespace
}  // namespace tipwell
