// The walkthrough's closing step on the offscreen screen: the arrow to the
// tray icon, the line that says where the icon is, and the demo loop that
// stops behind it.

#include "WalkthroughFixture.h"

#include "walkthrough/DemoView.h"

#include <QPaintEvent>

namespace tipwell {
namespace {

using Step = OnboardingFlow::Step;

// Stands for the window of an icon in an XEmbed tray (Qt names its class
// QSystemTrayIconSys).
class SystemTrayIconWindow : public QWidget {
    Q_OBJECT
public:
    SystemTrayIconWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {}
};

class OnboardingClosingTest : public test::WalkthroughFixture {};

TEST_F(OnboardingClosingTest, TheClosingStepPointsAtTheTrayIconOnItsScreen) {
    const QRect frame = QGuiApplication::primaryScreen()->geometry();
    SystemTrayIconWindow icon;
    icon.setGeometry(frame.right() - 60, frame.top() + 2, 22, 22);
    icon.show();
    OnboardingController& c = shown(QStringLiteral("done"));
    // Under the icon's middle, 6 below its lower edge, from the screen's corner.
    EXPECT_EQ(c.demo().model().menuBarIcon(), QPointF(frame.width() - 61 + 11, 2 + 22 + 6));
    c.back();
    EXPECT_EQ(c.demo().model().menuBarIcon(), std::nullopt);

    // An icon on no part of this screen, or none shown: no arrow.
    icon.move(frame.right() + 500, frame.top());
    c.goNext();
    EXPECT_EQ(c.demo().model().menuBarIcon(), std::nullopt);
    icon.move(frame.right() - 60, frame.top() + 2);
    icon.hide();
    c.back();
    c.goNext();
    EXPECT_EQ(c.demo().model().menuBarIcon(), std::nullopt);
}

TEST_F(OnboardingClosingTest, TheDemoLoopStopsOnTheClosingStep) {
    demoMoves = true;
    OnboardingController& c = shown(QStringLiteral("mode"));
    DemoView* view = c.demo().view();
    ASSERT_NE(view, nullptr);
    // Behind the lesson card the frost covers the loop: it waits.
    EXPECT_FALSE(view->ticking());
    c.goNext();
    ASSERT_EQ(c.flow().step, Step::done);
    EXPECT_FALSE(view->ticking());
    // Once the stage has faded out, the layer repaints nothing however long
    // the closing step stays up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->stageOpacity() == 0 && view->frostOpacity() == 0; }, 5000));
    QTest::qWait(100);  // the fade's last picture
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } spy;
    view->installEventFilter(&spy);
    QTest::qWait(300);
    view->removeEventFilter(&spy);
    EXPECT_EQ(spy.paints, 0);
    c.back();
    EXPECT_FALSE(view->ticking());
}

TEST(OnboardingClosing, SaysWhereTheTrayIconIsOnThisDesktop) {
    const QRect screen(0, 0, 1600, 900);
    struct Case {
        QRect icon;
        std::optional<QString> place;
    };
    const Case cases[] = {
        {{1570, 2, 22, 22}, QStringLiteral("top right")},
        {{4, 2, 22, 22}, QStringLiteral("top left")},
        {{1570, 874, 22, 22}, QStringLiteral("bottom right")},
        {{40, 874, 22, 22}, QStringLiteral("bottom left")},
        // On another screen: this one cannot say.
        {{1700, 2, 22, 22}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(OnboardingController::trayPlace(c.icon, screen), c.place);
    }
    EXPECT_EQ(OnboardingController::closingLine(QStringLiteral("bottom right"), true),
              QStringLiteral("Tipwell lives in the system tray, bottom right. Go click something."));
    // A tray that draws the icon itself (StatusNotifierItem) does not say where.
    EXPECT_EQ(OnboardingController::closingLine(std::nullopt, true),
              QStringLiteral("Tipwell lives in the system tray. Go click something."));
    // Without a tray a second start shows the panel.
    EXPECT_EQ(OnboardingController::closingLine(std::nullopt, false),
              QStringLiteral("Tipwell keeps running. Start it again to see its panel. Go click something."));
}

}  // namespace
}  // namespace tipwell

#include "OnboardingClosingTest.moc"
