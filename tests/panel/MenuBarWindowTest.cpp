#include "panel/MenuBarWindow.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "panel/MenuBarView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::test;

TEST(MenuBarWindow, PlacementUnderTheTrayOrThePointerInsideTheScreen) {
    const QRect screen(0, 28, 1920, 1052);  // a top bar of 28 above
    const QSize panel(340, 600);
    struct Case {
        const char* what;
        QRect tray;
        QPoint pointer;
        QPoint origin;
    };
    const Case cases[] = {
        {"centred under the icon", QRect(1000, 2, 24, 24), {}, QPoint(842, 30)},
        {"kept inside at the right edge", QRect(1890, 2, 24, 24), {}, QPoint(1580, 30)},
        {"kept inside at the left edge", QRect(4, 2, 24, 24), {}, QPoint(0, 30)},
        {"above an icon in a bottom tray", QRect(1000, 1050, 24, 24), {}, QPoint(842, 1046 - 600)},
        {"under the pointer without a tray place", QRect(), QPoint(500, 300), QPoint(330, 304)},
        {"pointer near the bottom", QRect(), QPoint(500, 1000), QPoint(330, 1080 - 600)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuBarWindow::placement(panel, c.tray, c.pointer, screen), c.origin) << c.what;
    }
}

TEST(MenuBarWindow, ToggleOpensUnderTheIconAndClosesAgain) {
    FakeCore core;
    core.appState.setTrusted(true);
    MenuBarWindow window(core, {});
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ((window.windowFlags() & Qt::WindowType_Mask), Qt::Tool);
    const QRect tray(300, 0, 24, 24);
    window.toggle(tray);
    EXPECT_TRUE(window.isShown());
    EXPECT_EQ(window.geometry().top(), 28);
    EXPECT_EQ(window.x() + 170, tray.x() + 12);
    EXPECT_EQ(window.width(), 340);
    EXPECT_EQ(window.height(), window.view()->contentHeight());
    EXPECT_EQ(core.count(QStringLiteral("refreshSavings")), 1);
    window.toggle(tray);
    EXPECT_FALSE(window.isShown());
    window.toggle(tray);
    EXPECT_TRUE(window.isShown());
    EXPECT_EQ(core.count(QStringLiteral("refreshSavings")), 2);
}

TEST(MenuBarWindow, HidesWhenAnotherWindowTakesActivation) {
    FakeCore core;
    MenuBarWindow window(core, {});
    window.toggle(QRect(300, 0, 24, 24));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(window.isShown());
    // The click on the tray icon that took the activation does not reopen it.
    window.toggle(QRect(300, 0, 24, 24));
    EXPECT_FALSE(window.isShown());
    window.toggle(QRect(300, 0, 24, 24));
    EXPECT_TRUE(window.isShown());
}

TEST(MenuBarWindow, WithoutATrayItIsAWindowThatClosingOnlyHides) {
    FakeCore core;
    MenuBarWindow window(core, {}, MenuBarWindow::Mode::window);
    EXPECT_EQ((window.windowFlags() & Qt::WindowType_Mask), Qt::Window);
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isShown());
    QCoreApplication::processEvents();
    EXPECT_EQ(quitting.count(), 0);
    // Losing activation leaves an ordinary window open.
    window.open();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(window.isShown());
}

TEST(MenuBarWindow, APanelTallerThanTheRoomBesideTheIconStaysOffTheIconAndScrolls) {
    // The offscreen screen is 1920 by 1200; stand-in pages make the content
    // taller than the room on either side of an icon halfway down.
    FakeCore core;
    PanelPageFactories pages;
    pages.savings = stub("tallSavings", 900);
    MenuBarWindow window(core, pages);
    ASSERT_GT(window.view()->contentHeight(), 750);
    struct Case {
        const char* what;
        QRect tray;
        int top;
        int height;
    };
    const Case cases[] = {
        {"below an icon in the upper half", QRect(300, 500, 24, 24), 528, 1200 - 528},
        {"above an icon in the lower half", QRect(300, 700, 24, 24), 0, 696},
    };
    for (const Case& c : cases) {
        window.open(c.tray);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.geometry().top(), c.top) << c.what;
        EXPECT_EQ(window.height(), c.height) << c.what;
        EXPECT_FALSE(window.geometry().intersects(c.tray)) << c.what;
        window.hide();
    }
    // Opened under the pointer, it may take the whole screen again.
    window.open(QRect());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.height(), 1200);
}

TEST(MenuBarWindow, HoldsNoPageUntilItFirstOpens) {
    // The program at rest keeps the panel's window: its pages (their fonts,
    // rows and pictures) are built when it is first opened.
    FakeCore core;
    MenuBarWindow window(core, {});
    EXPECT_TRUE(window.findChildren<QWidget*>(QStringLiteral("trayPanel")).isEmpty());
    window.open(QRect(300, 0, 24, 24));
    ASSERT_EQ(window.findChildren<QWidget*>(QStringLiteral("trayPanel")).size(), 1);
    EXPECT_TRUE(window.view()->isVisible());
    EXPECT_EQ(window.view()->page(), MenuBarView::Page::home);
    window.hide();
    window.open(QRect(300, 0, 24, 24));
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("trayPanel")).size(), 1);
}
