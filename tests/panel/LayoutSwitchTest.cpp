// An open panel names the keys of the keyboard layout in use, and names them
// again when the layout is switched while it is open.
#include "model/KeyLayoutSwitch.h"
#include "panel/MenuBarView.h"
#include "panel/MenuBarWindow.h"
#include "panel/PackPages.h"
#include "panel/PanelBlocks.h"
#include "panel/ShortcutRowView.h"
#include "platform/fake/FakePlatform.h"
#include "ui/KeyComboView.h"

#include "PackPagesFixture.h"
#include "SampleHint.h"


using namespace tipwell;
using namespace tipwell::test;

namespace {

class LayoutSwitchTest : public PackPagesTest {
protected:
    void TearDown() override {
        // Back to the environment's layout for the tests that follow.
        KeyLayoutSwitch::follow(nullptr);
        provider_.setOnChange({});
        PackPagesTest::TearDown();
    }
    fake::FakeKeyboardLayoutProvider provider_;
};

// Zoom In is Ctrl and + wherever + is typed; files keep the US form ⌃⇧=.
const QString zoomKeys = QStringLiteral("⌃⇧=");

}  // namespace

TEST_F(LayoutSwitchTest, AnOpenPanelsRowsAndKeyCapsFollowASwitch) {
    provider_.select(QStringLiteral("us"));
    KeyLayoutSwitch::follow(&provider_);
    const PackRow pack = packRow(QStringLiteral("term.json"), QStringLiteral("Terminal"), PackRow::Kind::builtIn);
    core.appState.setGroups({appGroup(QStringLiteral("org.example.Term"), QStringLiteral("Terminal"), std::nullopt,
                                      {pack}, {shortcutRow(pack, {0}, QStringLiteral("Zoom in with ⌃⇧="), zoomKeys)})});
    core.appState.setRecent({recentHint(zoomKeys, QStringLiteral("Zoom in. ⌃⇧= again for more"),
                                        QStringLiteral("Terminal"), QStringLiteral("k-zoom"))});
    PanelPageFactories factories;
    factories.appPage = [](CoreActions& c, QWidget* parent) { return new AppPackPage(c, parent); };
    MenuBarWindow window(core, factories);
    window.toggle(QRect(300, 0, 24, 24));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    core.appState.setOpenGroup(QStringLiteral("org.example.Term"));
    ASSERT_EQ(window.view()->page(), MenuBarView::Page::appPage);

    // The views have no meta-object of their own: found by name.
    auto* row = static_cast<ShortcutRowView*>(window.findChild<QWidget*>(QStringLiteral("shortcutRow")));
    auto* recentKeys = static_cast<KeyComboView*>(window.findChild<QWidget*>(QStringLiteral("recentKeys")));
    auto* recentText = static_cast<ElidedLabel*>(window.findChild<QWidget*>(QStringLiteral("recentText")));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(recentKeys, nullptr);
    ASSERT_NE(recentText, nullptr);

    struct Case {
        const char* layout;
        QStringList caps;
        QString inlineKeys;
    };
    const Case cases[] = {
        {"us", {QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("=")}, QStringLiteral("Ctrl+Shift+=")},
        // + has a key of its own.
        {"de", {QStringLiteral("Ctrl"), QStringLiteral("+")}, QStringLiteral("Ctrl++")},
        // + is Shift and 1.
        {"ch", {QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("1")}, QStringLiteral("Ctrl+Shift+1")},
        {"us", {QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("=")}, QStringLiteral("Ctrl+Shift+=")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        provider_.select(QString::fromLatin1(c.layout));
        // The pack page's row: caps, caption and what a screen reader hears.
        EXPECT_EQ(row->keysButton()->caps(), c.caps);
        EXPECT_EQ(row->headlineLabel()->text(), QStringLiteral("Zoom in with ") + c.inlineKeys);
        EXPECT_EQ(row->keysButton()->accessibleName(),
                  QStringLiteral("Keys for Zoom in with ") + c.inlineKeys + QStringLiteral(": ") + c.inlineKeys);
        EXPECT_EQ(row->hintSwitch()->accessibleName(), QStringLiteral("Hints for Zoom in with ") + c.inlineKeys);
        // The home page's recent hint, built before the switch.
        EXPECT_EQ(recentKeys->caps(), c.caps);
        EXPECT_EQ(recentText->text(), QStringLiteral("Zoom in. ") + c.inlineKeys + QStringLiteral(" again for more"));
    }
}

// Caps given as they are (a key still to be pressed) have no keys text to
// read again: they stay as given.
TEST_F(LayoutSwitchTest, CapsGivenAsTheyAreStay) {
    provider_.select(QStringLiteral("us"));
    KeyLayoutSwitch::follow(&provider_);
    KeyComboView fromKeys;
    fromKeys.setKeys(zoomKeys);
    KeyComboView given({QStringLiteral("⌃"), QStringLiteral("?")}, true);
    provider_.select(QStringLiteral("de"));
    EXPECT_EQ(fromKeys.caps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("+")}));
    EXPECT_EQ(given.caps(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("?")}));
    EXPECT_EQ(fromKeys.accessibleName(), QStringLiteral("Ctrl++"));
}
