// The home page in the panel's scroll area, with the room to show it whole
// and cut short by the screen's bottom: a scroll bar only when the page
// scrolls, the page as wide as what the scroll bar leaves, and every text,
// the mode key's last letter included, whole inside the page's margins.
#include "panel/MenuBarView.h"

#include "FakeCore.h"
#include "PanelTestSupport.h"
#include "SampleHint.h"
#include "SampleSavings.h"
#include "app/News.h"
#include "model/KeyDisplay.h"
#include "model/Settings.h"
#include "model/Shortcut.h"
#include "support/Artifacts.h"
#include "ui/KeyComboView.h"

#include <QFontMetricsF>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tipwell;
using namespace tipwell::test;

namespace {

// A user a few weeks in, with the program's own hot keys and a notice.
void busyUser(AppState& state) {
    const Settings defaults;
    state.setTrusted(true);
    state.setModeShortcut(Shortcut::parse(defaults.modeShortcut)->plussed());
    state.setTeachShortcut(Shortcut::parse(defaults.teachShortcut)->compact());
    state.setShownToday(14);
    state.setLearnedCount(6);
    state.setMutedCount(1);
    state.setRecent({recentHint("⌃S", "Save", "Text Editor", "a"),
                     recentHint("⌃⇧T", "Reopen closed tab", "Web Browser", "b"),
                     recentHint("⌃L", "Focus the address bar", "Web Browser", "c")});
    state.setSavings(sampleWeek());
    state.setNews({News::accessibilitySwitchedOn()});
}

QRect inViewport(const QWidget* widget, const QWidget* viewport) {
    return {widget->mapTo(viewport, QPoint(0, 0)), widget->size()};
}

// Every shown text of the page inside the margins of the viewport and as
// large as its text needs.
void expectTextsWhole(QScrollArea& scroll) {
    QWidget* viewport = scroll.viewport();
    const int right = viewport->width() - MenuBarView::margin;
    for (QLabel* label : viewport->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const std::string what = label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"";
        const QRect rect = inViewport(label, viewport);
        EXPECT_GE(rect.left(), MenuBarView::margin) << what;
        EXPECT_LE(rect.right(), right) << what;
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << what;
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width()) << what;
        }
    }
    // The key views carry no meta-object of their own: told apart by type.
    for (QWidget* widget : viewport->findChildren<QWidget*>()) {
        auto* keys = dynamic_cast<KeyComboView*>(widget);
        if (!keys || !keys->isVisible()) continue;
        EXPECT_LE(inViewport(keys, viewport).right(), right) << keys->caps().join(u'+').toStdString();
        EXPECT_GE(keys->width(), keys->sizeHint().width()) << keys->caps().join(u'+').toStdString();
    }
    // The mode key on one line, its glyphs' whole extent inside its label.
    auto* key = viewport->findChild<QLabel*>(QStringLiteral("modeKey"));
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->isVisible());
    EXPECT_EQ(key->text(), QStringLiteral("Ctrl+Alt+Super+K"));
    const QFontMetricsF metrics(key->font());
    EXPECT_EQ(key->height(), key->heightForWidth(10000));
    EXPECT_GE(key->width(), std::ceil(metrics.boundingRect(key->text()).right()));
    EXPECT_LE(inViewport(key, viewport).right(), right);
}

}  // namespace

TEST(HomePageScrolled, AScrollBarOnlyWhenCutShortAndEveryTextWholeBesideIt) {
    struct Case {
        const char* name;
        int roomBelow;  // from the window's top to the screen's bottom
        bool scrolls;
    };
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    for (const Case& c : {Case{"room", screenHeight, false}, Case{"cut-short", 500, true}}) {
        SCOPED_TRACE(c.name);
        FakeCore core;
        busyUser(core.appState);
        MenuBarView view(core, PanelPageFactories::standard());
        const QRect screen = view.screen()->availableGeometry();
        view.move(screen.left(), screen.bottom() + 1 - c.roomBelow);
        view.show();
        // The window starts small and refits once the loop turns.
        for (int i = 0; i < 3; ++i) {
            settle();
            QCoreApplication::processEvents();
        }
        auto* scroll = view.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        EXPECT_EQ(view.height() < view.contentHeight(), c.scrolls);
        // The page takes the viewport's width, beside the bar when there is one.
        EXPECT_EQ(scroll->viewport()->width(), MenuBarView::panelWidth - (c.scrolls ? bar->width() : 0));
        EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
        if (!c.scrolls) {
            EXPECT_EQ(scroll->widget()->height(), view.contentHeight());
        }
        expectTextsWhole(*scroll);

        // Scrolled to the end and back, the texts stay where they were.
        const int keyLeft = inViewport(view.findChild<QLabel*>(QStringLiteral("modeKey")), scroll->viewport()).left();
        bar->setValue(bar->maximum());
        settle();
        saveArtifact(view.grab().toImage(), QStringLiteral("panel-home-%1-end").arg(QLatin1String(c.name)));
        bar->setValue(0);
        settle();
        EXPECT_EQ(inViewport(view.findChild<QLabel*>(QStringLiteral("modeKey")), scroll->viewport()).left(), keyLeft);
        expectTextsWhole(*scroll);
        saveArtifact(view.grab().toImage(), QStringLiteral("panel-home-%1").arg(QLatin1String(c.name)));
    }
}
