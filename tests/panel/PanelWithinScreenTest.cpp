// The panel on the screen it opens on: never past the work area, using the
// height it has (a long list scrolls within the page rather than stopping
// short), and showing that a page goes on when it is cut. ctest also runs
// these on screens of 1920x1080 and 1366x768 (TIPWELL_TEST_SCREEN).
#include "panel/MenuBarWindow.h"

#include "PackPagesFixture.h"
#include "panel/MenuBarView.h"
#include "panel/PackPageParts.h"
#include "support/Artifacts.h"
#include "ui/PanelStyle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace tipwell;
using namespace tipwell::test;

namespace {

QList<AppGroup> manyGroups(int count) {
    QList<AppGroup> groups;
    for (int i = 0; i < count; ++i) {
        const PackRow pack = packRow(QStringLiteral("p%1.json").arg(i), QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0')),
                                     PackRow::Kind::builtIn);
        groups << appGroup(QStringLiteral("pack:p%1.json").arg(i), pack.name, std::nullopt, {pack},
                           {shortcutRow(pack, {0}, QStringLiteral("Save"), QStringLiteral("⌃ S"))});
    }
    return groups;
}

bool fadeShown(const QAbstractScrollArea* area, ScrollFade::Edge edge) {
    for (const QWidget* child : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const auto* fade = dynamic_cast<const ScrollFade*>(child);
        if (fade && fade->edge() == edge) return fade->isVisibleTo(area->window()) && fade->height() > 0;
    }
    ADD_FAILURE() << "no fade on this edge";
    return false;
}

QScrollArea* panelScroll(const MenuBarWindow& window) {
    for (QScrollArea* area : window.findChildren<QScrollArea*>()) {
        if (!dynamic_cast<FittedScroll*>(area)) return area;
    }
    return nullptr;
}

void letItSettle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A stand-in card of a fixed height.
PanelPageFactories::Factory tallCard(int height) {
    return [height](CoreActions&, QWidget* parent) {
        auto* widget = new QWidget(parent);
        widget->setFixedHeight(height);
        return widget;
    };
}

QString screenName(const QRect& area) {
    return QStringLiteral("%1x%2").arg(area.width()).arg(area.height());
}

}  // namespace

TEST(PanelWithinScreen, APanelNeverPassesTheWorkAreaAndUsesTheHeightItHas) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        bool trayAtTop;
        bool packList;  // else a home page taller than any screen
    };
    const Case cases[] = {
        {"pack list, tray at the top", true, true},
        {"pack list, tray at the bottom", false, true},
        {"tall home page, tray at the top", true, false},
        {"tall home page, tray at the bottom", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " on " + screenName(area).toStdString());
        PackRecordingCore core;
        core.appState.setTrusted(true);
        PanelPageFactories pages = PanelPageFactories::standard();
        if (!c.packList) pages.savings = tallCard(2 * area.height());
        MenuBarWindow window(core, pages);
        // The page starts short and grows while the panel is open, as a
        // notice or an opened explanation makes it do.
        core.appState.setGroups(manyGroups(2));
        const QRect tray = c.trayAtTop ? QRect(area.right() - 200, area.top(), 24, 24)
                                       : QRect(area.right() - 200, area.bottom() - 23, 24, 24);
        window.open(tray);
        core.appState.setShowPacks(c.packList);  // the panel opens at home
        letItSettle();
        if (c.packList) core.appState.setGroups(manyGroups(60));
        letItSettle();

        const QRect panel = window.geometry();
        EXPECT_TRUE(area.contains(panel)) << panel.top() << " " << panel.bottom();
        EXPECT_FALSE(panel.intersects(tray));
        // The whole room on the icon's side: to the work area's far edge,
        // and up to the gap by the icon.
        if (c.trayAtTop) {
            EXPECT_EQ(panel.bottom(), area.bottom());
            EXPECT_EQ(panel.top(), tray.bottom() + 1 + 4);
        } else {
            EXPECT_EQ(panel.top(), area.top());
            EXPECT_EQ(panel.bottom() + 1 + 4, tray.top());
        }

        QScrollArea* outer = panelScroll(window);
        ASSERT_NE(outer, nullptr);
        if (c.packList) {
            // The list takes the room and scrolls; the page itself fits.
            auto* list = dynamic_cast<FittedScroll*>(window.findChild<QScrollArea*>(QStringLiteral("fittedScroll")));
            ASSERT_NE(list, nullptr);
            EXPECT_LE(window.view()->contentHeight(), window.height());
            EXPECT_EQ(outer->verticalScrollBar()->maximum(), 0);
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
            EXPECT_LE(window.height() - (list->mapTo(&window, QPoint(0, list->height())).y()), 120)
                << "the list stops short of the panel's bottom";
            EXPECT_TRUE(fadeShown(list, ScrollFade::Edge::bottom));
            EXPECT_FALSE(fadeShown(outer, ScrollFade::Edge::bottom));
        } else {
            EXPECT_GT(outer->verticalScrollBar()->maximum(), 0);
            EXPECT_TRUE(fadeShown(outer, ScrollFade::Edge::bottom));
        }
        saveArtifact(window.grab().toImage(), QStringLiteral("panel-within-%1-%2")
                                                  .arg(screenName(area), QString::fromLatin1(c.what).replace(u' ', u'-')
                                                                             .remove(u',')));
        window.hide();
    }
}

TEST(PanelWithinScreen, TheFadeShowsExactlyWhereThePageGoesOn) {
    PackRecordingCore core;
    core.appState.setTrusted(true);
    MenuBarWindow window(core, PanelPageFactories::standard());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect tray(area.right() - 200, area.top(), 24, 24);

    // A list that fits: no fade anywhere.
    core.appState.setGroups(manyGroups(3));
    window.open(tray);
    core.appState.setShowPacks(true);
    letItSettle();
    auto* list = dynamic_cast<FittedScroll*>(window.findChild<QScrollArea*>(QStringLiteral("fittedScroll")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    for (const QAbstractScrollArea* scroll : {static_cast<QAbstractScrollArea*>(list),
                                              static_cast<QAbstractScrollArea*>(panelScroll(window))}) {
        EXPECT_FALSE(fadeShown(scroll, ScrollFade::Edge::top));
        EXPECT_FALSE(fadeShown(scroll, ScrollFade::Edge::bottom));
    }

    // A list cut short: at the top more follows below; in the middle both;
    // at the end only above.
    core.appState.setGroups(manyGroups(60));
    letItSettle();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    struct Step {
        const char* what;
        int value;
        bool top;
        bool bottom;
    };
    const Step steps[] = {
        {"at the top", 0, false, true},
        {"in the middle", bar->maximum() / 2, true, true},
        {"at the end", bar->maximum(), true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        bar->setValue(s.value);
        QCoreApplication::processEvents();
        EXPECT_EQ(fadeShown(list, ScrollFade::Edge::top), s.top);
        EXPECT_EQ(fadeShown(list, ScrollFade::Edge::bottom), s.bottom);
    }
    // The fade lies over the list's own edge, whatever the list's height.
    bar->setValue(0);
    QCoreApplication::processEvents();
    const QWidget* bottom = list->findChild<QWidget*>(QStringLiteral("scrollFadeBottom"));
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->geometry().bottom(), list->viewport()->geometry().bottom());
    EXPECT_EQ(bottom->width(), list->viewport()->width());
    EXPECT_TRUE(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));
    // It fades the rows into the page: the last pixel row is the page's own
    // colour, the first lets the rows show.
    const QImage shown = window.grab().toImage();
    const QPoint low = bottom->mapTo(&window, QPoint(bottom->width() / 2, bottom->height() - 1));
    EXPECT_EQ(shown.pixelColor(low), bottom->palette().color(QPalette::Window));
    saveArtifact(shown, QStringLiteral("panel-list-fade"));
}
