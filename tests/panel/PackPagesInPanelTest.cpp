// The pack pages inside the panel: the entry row opens the list, a row opens
// a group, and closing the panel ends a key capture.
#include "panel/MenuBarView.h"
#include "panel/MenuBarWindow.h"
#include "panel/PackPages.h"
#include "panel/ShortcutRowView.h"

#include "PackPagesFixture.h"

using namespace tipwell;
using namespace tipwell::test;

namespace {

PanelPageFactories packFactories() {
    PanelPageFactories factories;
    factories.packsEntry = [](CoreActions& core, QWidget* parent) { return new PacksEntryRow(core, parent); };
    factories.packList = [](CoreActions& core, QWidget* parent) { return new PackListPage(core, parent); };
    factories.appPage = [](CoreActions& core, QWidget* parent) { return new AppPackPage(core, parent); };
    return factories;
}

}  // namespace

using PackPagesInPanelTest = PackPagesTest;

// The save dialog takes activation, so a panel under a tray icon closes
// before the export's result comes back: the result waits on the group's
// page for the panel to open again.
TEST_F(PackPagesInPanelTest, AResultThatComesBackWhileTheDialogClosedThePanelWaitsOnItsPage) {
    const PackRow pack = packRow(QStringLiteral("mail.json"), QStringLiteral("Mail"), PackRow::Kind::builtIn);
    core.appState.setGroups({appGroup(QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), std::nullopt, {pack},
                                      {shortcutRow(pack, {0}, QStringLiteral("Reply"), QStringLiteral("⌘ R"))})});
    MenuBarWindow window(core, packFactories());
    const QRect tray(300, 0, 24, 24);
    window.toggle(tray);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The panel opens at home; the user goes to the group.
    EXPECT_EQ(window.view()->page(), MenuBarView::Page::home);
    core.appState.setOpenGroup(QStringLiteral("org.example.Mail"));
    ASSERT_EQ(window.view()->page(), MenuBarView::Page::appPage);
    auto* page = static_cast<AppPackPage*>(window.view()->pageWidget());

    auto* share = page->findChild<QAbstractButton*>(QStringLiteral("shareLink"));
    ASSERT_NE(share, nullptr);
    QTest::mouseClick(share, Qt::LeftButton);
    EXPECT_EQ(core.calls.count(QStringLiteral("exportGroup")), 1);
    // The dialog the coordinator runs, and the result it sets meanwhile.
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_FALSE(window.isShown());
    core.appState.setPackNotice(QStringLiteral("Exported Mail.json"));
    dialog.hide();

    window.open(tray);  // as the tray menu's Open Tipwell does
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.view()->page(), MenuBarView::Page::appPage);
    EXPECT_TRUE(page->notice()->isVisible());
    EXPECT_EQ(page->notice()->text(), QStringLiteral("Exported Mail.json"));
}

TEST_F(PackPagesInPanelTest, FromHomeToAGroupAndBackWithACaptureEndedByClosing) {
    core.emulateCapture = true;
    const PackRow pack = packRow(QStringLiteral("mail.json"), QStringLiteral("Mail"), PackRow::Kind::builtIn);
    core.appState.setGroups({appGroup(QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), std::nullopt, {pack},
                                      {shortcutRow(pack, {0}, QStringLiteral("Reply"), QStringLiteral("⌘ R")),
                                       shortcutRow(pack, {1}, QStringLiteral("Send"), QStringLiteral("⇧ ⌘ D"))})});
    MenuBarView view(core, packFactories(), nullptr, nullptr);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto* entry = view.findChild<PacksEntryRow*>();
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_EQ(view.page(), MenuBarView::Page::packList);
    auto* listPage = static_cast<PackListPage*>(view.pageWidget());
    ASSERT_EQ(listPage->rows().size(), 1);
    QTest::mouseClick(listPage->rows()[0]->chevron(), Qt::LeftButton);
    ASSERT_EQ(view.page(), MenuBarView::Page::appPage);
    auto* page = static_cast<AppPackPage*>(view.pageWidget());
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(listPage->isVisible());
    // The panel measures the page it shows.
    EXPECT_GE(view.contentHeight(), page->heightForWidth(MenuBarView::panelWidth - 2 * MenuBarView::margin));

    QTest::mouseClick(page->rows()[1]->keysButton(), Qt::LeftButton);
    ASSERT_TRUE(page->rows()[1]->capturing());
    view.resize(MenuBarView::panelWidth, view.contentHeight());
    EXPECT_FALSE(saveArtifact(view.grab().toImage(), QStringLiteral("panel-app-page-capturing")).isEmpty());
    view.hide();  // the panel closes
    EXPECT_FALSE(core.appState.capturingKeys().has_value());
    view.show();
    EXPECT_EQ(view.page(), MenuBarView::Page::appPage);
    EXPECT_FALSE(page->rows()[1]->capturing());

    QTest::mouseClick(page->header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(view.page(), MenuBarView::Page::packList);
    QTest::mouseClick(listPage->header()->backButton(), Qt::LeftButton);
    EXPECT_EQ(view.page(), MenuBarView::Page::home);
}
