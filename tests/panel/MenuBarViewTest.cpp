#include "panel/MenuBarView.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "panel/HomePage.h"
#include "panel/PanelFooter.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tipwell;
using namespace tipwell::test;

namespace {

AppGroup group(const QString& id) {
    AppGroup g;
    g.id = id;
    g.name = id;
    return g;
}

class MenuBarViewTest : public ::testing::Test {
protected:
    MenuBarViewTest() {
        factories.packList = stub("packListStub", 120);
        factories.appPage = stub("appPageStub", 200);
        core.appState.setTrusted(true);
    }

    MenuBarView& view() {
        if (!view_) {
            view_ = std::make_unique<MenuBarView>(core, factories);
        }
        return *view_;
    }

    // Shows the view as its own window with its top edge at `top`.
    MenuBarView& shownAt(int top) {
        MenuBarView& v = view();
        v.move(40, top);
        v.show();
        settleRefit();
        return v;
    }

    void settleRefit() {
        settle();
        QCoreApplication::processEvents();
        settle();
        QCoreApplication::processEvents();
    }

    FakeCore core;
    PanelPageFactories factories;
    std::unique_ptr<MenuBarView> view_;
};

}  // namespace

TEST_F(MenuBarViewTest, ChoosesGroupPageThenPackListThenHome) {
    struct Case {
        std::optional<QString> openGroup;
        bool showPacks;
        MenuBarView::Page page;
        const char* widget;
    };
    const Case cases[] = {
        {std::nullopt, false, MenuBarView::Page::home, "homePage"},
        {std::nullopt, true, MenuBarView::Page::packList, "packListStub"},
        {QStringLiteral("org.example.Editor"), false, MenuBarView::Page::appPage, "appPageStub"},
        {QStringLiteral("org.example.Editor"), true, MenuBarView::Page::appPage, "appPageStub"},
        // A group that is gone is ignored.
        {QStringLiteral("org.example.Gone"), true, MenuBarView::Page::packList, "packListStub"},
        {QStringLiteral("org.example.Gone"), false, MenuBarView::Page::home, "homePage"},
    };
    core.appState.setGroups({group(QStringLiteral("pack:web.json")), group(QStringLiteral("org.example.Editor"))});
    MenuBarView& v = view();
    QWidget* const pages[] = {child(v, "homePage"), child(v, "packListStub"), child(v, "appPageStub")};
    for (const Case& c : cases) {
        core.appState.setOpenGroup(c.openGroup);
        core.appState.setShowPacks(c.showPacks);
        EXPECT_EQ(MenuBarView::choosePage(core.appState), c.page) << c.widget;
        EXPECT_EQ(v.page(), c.page) << c.widget;
        for (QWidget* page : pages) {
            // Pages stay alive; only the chosen one is shown.
            EXPECT_EQ(shown(page, &v), page->objectName() == QLatin1String(c.widget)) << c.widget;
        }
    }
    // The group page appears once the rebuilt groups hold its group again.
    core.appState.setShowPacks(false);
    core.appState.setOpenGroup(QStringLiteral("org.example.Later"));
    EXPECT_EQ(v.page(), MenuBarView::Page::home);
    core.appState.setGroups({group(QStringLiteral("org.example.Later"))});
    EXPECT_EQ(v.page(), MenuBarView::Page::appPage);
}

TEST_F(MenuBarViewTest, EmptyFactoryShowsNothingOnItsPage) {
    factories = {};
    MenuBarView& v = view();
    core.appState.setShowPacks(true);
    EXPECT_EQ(v.page(), MenuBarView::Page::packList);
    EXPECT_EQ(v.pageWidget(), nullptr);
    EXPECT_FALSE(shown(v.home(), &v));
    EXPECT_EQ(v.contentHeight(), 2 * MenuBarView::margin);
}

TEST_F(MenuBarViewTest, SavingsAreRecomputedEachTimeTheContentComesOnScreen) {
    MenuBarView& v = view();
    EXPECT_EQ(core.count(QStringLiteral("refreshSavings")), 0);
    v.show();
    EXPECT_EQ(core.count(QStringLiteral("refreshSavings")), 1);
    v.hide();
    v.show();
    EXPECT_EQ(core.count(QStringLiteral("refreshSavings")), 2);
}

TEST_F(MenuBarViewTest, HeightFollowsTheContentWithTheTopEdgeFixed) {
    MenuBarView& v = shownAt(60);
    const int top = v.geometry().top();
    const int home = v.contentHeight();
    EXPECT_EQ(v.width(), 340);
    EXPECT_EQ(v.height(), home);

    struct Step {
        std::function<void()> change;
        int height;  // 0: the home page's natural height
    };
    const Step steps[] = {
        {[&] { core.appState.setShowPacks(true); }, 120 + 2 * MenuBarView::margin},
        {[&] {
             core.appState.setGroups({group(QStringLiteral("org.example.Editor"))});
             core.appState.setOpenGroup(QStringLiteral("org.example.Editor"));
         },
         200 + 2 * MenuBarView::margin},
        {[&] { core.appState.setOpenGroup(std::nullopt); }, 120 + 2 * MenuBarView::margin},
        {[&] { core.appState.setShowPacks(false); }, home},
    };
    for (const Step& step : steps) {
        step.change();
        settleRefit();
        EXPECT_EQ(v.height(), step.height);
        EXPECT_EQ(v.geometry().top(), top);
    }

    // New content on the home page grows the window downwards.
    core.appState.setPackErrors({QStringLiteral("a.json: bad"), QStringLiteral("b.json: bad")});
    settleRefit();
    EXPECT_GT(v.height(), home);
    EXPECT_EQ(v.height(), v.contentHeight());
    EXPECT_EQ(v.geometry().top(), top);
}

TEST_F(MenuBarViewTest, NeverTallerThanTheRoomBelowItsTopAndThenScrolls) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    MenuBarView& v = shownAt(available.bottom() + 1 - 180);
    const int top = v.geometry().top();
    ASSERT_GT(v.contentHeight(), 180);
    // The window ends on the screen's lower edge and the page scrolls.
    EXPECT_EQ(v.frameGeometry().bottom(), available.bottom());
    EXPECT_EQ(v.geometry().top(), top);
    auto* scroll = v.findChild<QScrollArea*>();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // A page that fits is shown at its own height, as without the cap.
    core.appState.setShowPacks(true);
    settleRefit();
    EXPECT_EQ(v.height(), 120 + 2 * MenuBarView::margin);
    EXPECT_EQ(v.geometry().top(), top);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(MenuBarViewTest, WalkthroughClosesThePanelBeforeItOpens) {
    MenuBarView& v = shownAt(40);
    bool panelShownAtCall = true;
    core.onCall = [&](const QString& call) {
        if (call == QLatin1String("showOnboarding")) panelShownAtCall = v.isVisible();
    };
    QTest::mouseClick(v.home()->footer()->row(QLatin1Char('o')), Qt::LeftButton);
    EXPECT_EQ(core.count(QStringLiteral("showOnboarding")), 1);
    EXPECT_FALSE(panelShownAtCall);
    EXPECT_FALSE(v.isVisible());
}

TEST_F(MenuBarViewTest, KeyEquivalentsWorkOnEveryPage) {
    MenuBarView& v = shownAt(40);
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    QTest::keyClick(&v, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(core.appState.inspectNext());
    QTest::keyClick(&v, Qt::Key_T, Qt::ControlModifier);
    core.appState.setTeaching(true);
    QTest::keyClick(&v, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(&v, Qt::Key_E, Qt::ControlModifier);
    // Without Ctrl the letters do nothing, nor with Super, which the desktop
    // keeps for itself.
    QTest::keyClick(&v, Qt::Key_Q);
    QTest::keyClick(&v, Qt::Key_Q, Qt::MetaModifier);
    QTest::keyClick(&v, Qt::Key_Q, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_EQ(core.calls, QStringList({"refreshSavings", "startTeaching", "cancelTeaching(Teaching cancelled)",
                                       "openDataFolder"}));

    core.calls.clear();
    core.appState.setInspectNext(false);
    for (const bool packList : {true, false}) {
        core.appState.setShowPacks(packList);
        core.appState.setGroups({group(QStringLiteral("g"))});
        core.appState.setOpenGroup(packList ? std::nullopt : std::optional<QString>(QStringLiteral("g")));
        // The footer is off screen with the home page; its keys still act.
        for (const Qt::Key key : {Qt::Key_I, Qt::Key_E}) {
            QTest::keyClick(&v, key, Qt::ControlModifier);
        }
        EXPECT_EQ(core.calls, QStringList({"openDataFolder"})) << packList;
        EXPECT_TRUE(core.appState.inspectNext());
        core.calls.clear();
        core.appState.setInspectNext(false);
    }
    core.appState.setOpenGroup(std::nullopt);
    core.appState.setShowPacks(false);
    QTest::keyClick(&v, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(core.calls, QStringList({"quit"}));
}
