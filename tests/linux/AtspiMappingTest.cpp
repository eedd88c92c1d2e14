// How AT-SPI reads in the program's accessibility vocabulary: the role table
// and the key bindings of menu items.

#include "platform/linux/AtspiKeyBinding.h"
#include "platform/linux/AtspiRoles.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <vector>

namespace tipwell {
namespace {

struct RoleCase {
    const char* name;
    int role;
    AtspiRoles::Context context;
    const char* expectedRole;
    const char* expectedSubrole;  // nullptr: none
};

TEST(AtspiRoles, MapsRolesAndSubroles) {
    const AtspiRoles::Context none;
    AtspiRoles::Context multiLine;
    multiLine.multiLine = true;
    AtspiRoles::Context editable;
    editable.editable = true;
    AtspiRoles::Context inMenuBar;
    inMenuBar.parentIsMenuBar = true;

    const std::vector<RoleCase> cases = {
        {"push button", ATSPI_ROLE_PUSH_BUTTON, none, "AXButton", nullptr},
        {"menu item", ATSPI_ROLE_MENU_ITEM, none, "AXMenuItem", nullptr},
        {"check menu item", ATSPI_ROLE_CHECK_MENU_ITEM, none, "AXMenuItem", nullptr},
        {"menu item of the menu bar", ATSPI_ROLE_MENU_ITEM, inMenuBar, "AXMenuBarItem", nullptr},
        {"menu of the menu bar", ATSPI_ROLE_MENU, inMenuBar, "AXMenuBarItem", nullptr},
        {"menu", ATSPI_ROLE_MENU, none, "AXMenu", nullptr},
        {"menu bar", ATSPI_ROLE_MENU_BAR, none, "AXMenuBar", nullptr},
        {"toggle button", ATSPI_ROLE_TOGGLE_BUTTON, none, "AXCheckBox", "AXToggle"},
        {"check box", ATSPI_ROLE_CHECK_BOX, none, "AXCheckBox", nullptr},
        {"radio button", ATSPI_ROLE_RADIO_BUTTON, none, "AXRadioButton", nullptr},
        {"entry", ATSPI_ROLE_ENTRY, none, "AXTextField", nullptr},
        {"multi-line entry", ATSPI_ROLE_ENTRY, multiLine, "AXTextArea", nullptr},
        {"text", ATSPI_ROLE_TEXT, none, "AXTextField", nullptr},
        {"multi-line text", ATSPI_ROLE_TEXT, multiLine, "AXTextArea", nullptr},
        {"password text", ATSPI_ROLE_PASSWORD_TEXT, none, "AXTextField", "AXSecureTextField"},
        {"password text stays secure on many lines", ATSPI_ROLE_PASSWORD_TEXT, multiLine, "AXTextField",
         "AXSecureTextField"},
        {"combo box", ATSPI_ROLE_COMBO_BOX, none, "AXPopUpButton", nullptr},
        {"editable combo box", ATSPI_ROLE_COMBO_BOX, editable, "AXComboBox", nullptr},
        {"frame", ATSPI_ROLE_FRAME, none, "AXWindow", "AXStandardWindow"},
        {"dialog", ATSPI_ROLE_DIALOG, none, "AXWindow", "AXDialog"},
        {"alert", ATSPI_ROLE_ALERT, none, "AXWindow", "AXDialog"},
        {"window", ATSPI_ROLE_WINDOW, none, "AXWindow", nullptr},
        {"tool bar", ATSPI_ROLE_TOOL_BAR, none, "AXToolbar", nullptr},
        {"web document", ATSPI_ROLE_DOCUMENT_WEB, none, "AXWebArea", nullptr},
        {"link", ATSPI_ROLE_LINK, none, "AXLink", nullptr},
        {"label", ATSPI_ROLE_LABEL, none, "AXStaticText", nullptr},
        {"image", ATSPI_ROLE_IMAGE, none, "AXImage", nullptr},
        {"panel", ATSPI_ROLE_PANEL, none, "AXGroup", nullptr},
        {"section", ATSPI_ROLE_SECTION, none, "AXGroup", nullptr},
        {"page tab", ATSPI_ROLE_PAGE_TAB, none, "AXRadioButton", "AXTabButton"},
        {"application", ATSPI_ROLE_APPLICATION, none, "AXApplication", nullptr},
        {"unknown", ATSPI_ROLE_UNKNOWN, none, "AXUnknown", nullptr},
        {"invalid", ATSPI_ROLE_INVALID, none, "AXUnknown", nullptr},
        {"out of range", ATSPI_ROLE_LAST_DEFINED, none, "AXUnknown", nullptr},
        {"negative", -3, none, "AXUnknown", nullptr},
        // The context only matters for the roles that look at it.
        {"push button in a menu bar", ATSPI_ROLE_PUSH_BUTTON, inMenuBar, "AXButton", nullptr},
        {"multi-line label", ATSPI_ROLE_LABEL, multiLine, "AXStaticText", nullptr},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AtspiRoles::Mapped m = AtspiRoles::map(c.role, c.context);
        EXPECT_EQ(m.role, QString::fromLatin1(c.expectedRole));
        if (c.expectedSubrole) EXPECT_EQ(m.subrole, QString::fromLatin1(c.expectedSubrole));
        else EXPECT_FALSE(m.subrole);
    }
}

TEST(AtspiRoles, EveryRoleReadsAsANameOfTheVocabulary) {
    for (int role = 0; role < ATSPI_ROLE_LAST_DEFINED; ++role) {
        SCOPED_TRACE(role);
        const AtspiRoles::Mapped m = AtspiRoles::map(role);
        EXPECT_TRUE(m.role.startsWith(QLatin1String("AX")));
        EXPECT_GT(m.role.size(), 2);
        // Whatever the table says depends on context, says so.
        AtspiRoles::Context all;
        all.multiLine = all.editable = all.parentIsMenuBar = true;
        if (!AtspiRoles::dependsOnStates(role) && !AtspiRoles::dependsOnParent(role)) {
            EXPECT_EQ(AtspiRoles::map(role, all), m);
        }
    }
}

struct BindingCase {
    const char* binding;
    std::optional<AtspiKeyBinding::MenuKey> expected;
};

TEST(AtspiKeyBinding, ReadsTheAcceleratorsOfBothToolkits) {
    using namespace AtspiKeyBinding;
    const int ctrl = menuControl | menuNoCommand;
    const std::vector<BindingCase> cases = {
        // Qt: one binding per part, modifiers joined by '+'.
        {"Ctrl+S", MenuKey{QStringLiteral("S"), ctrl}},
        {"Ctrl+Shift+S", MenuKey{QStringLiteral("S"), ctrl | menuShift}},
        {"Alt+F4", MenuKey{QString(QChar(0xF707)), menuOption | menuNoCommand}},
        {"Meta+Q", MenuKey{QStringLiteral("Q"), 0}},
        {"Ctrl++", MenuKey{QStringLiteral("+"), ctrl}},
        {"Ctrl+,", MenuKey{QStringLiteral(","), ctrl}},
        {"Ctrl+Return", MenuKey{QStringLiteral("\r"), ctrl}},
        {"Ctrl+PgDown", MenuKey{QString(QChar(0xF72D)), ctrl}},
        {"Del", MenuKey{QString(QChar(0xF728)), menuNoCommand}},
        {"F5", MenuKey{QString(QChar(0xF708)), menuNoCommand}},
        {"Ctrl+Num+5", MenuKey{QStringLiteral("5"), ctrl}},
        // ';' joins bindings and is a key of its own.
        {"Ctrl+;", MenuKey{QStringLiteral(";"), ctrl}},
        {"Ctrl+Shift+;", MenuKey{QStringLiteral(";"), ctrl | menuShift}},
        {"Ctrl+S;Ctrl+Shift+Q", MenuKey{QStringLiteral("S"), ctrl}},
        {";", MenuKey{QStringLiteral(";"), menuNoCommand}},
        {"Ctrl+K, Ctrl+C", std::nullopt},  // a sequence of chords
        {"Hyper+Ctrl", std::nullopt},      // no key
        {"Ctrl+Shift", std::nullopt},
        {"Foo+S", std::nullopt},
        // GTK: mnemonic;mnemonic path;accelerator, with X key names.
        {"s;<Alt>f:s;<Control>s", MenuKey{QStringLiteral("s"), ctrl}},
        {"<Primary><Shift>z", MenuKey{QStringLiteral("z"), ctrl | menuShift}},
        {"<Control>plus", MenuKey{QStringLiteral("+"), ctrl}},
        {"<Control>Page_Up", MenuKey{QString(QChar(0xF72C)), ctrl}},
        {"<Super>Left", MenuKey{QString(QChar(0xF702)), 0}},
        {"<Alt>Return", MenuKey{QStringLiteral("\r"), menuOption | menuNoCommand}},
        {"<Control>F12", MenuKey{QString(QChar(0xF70F)), ctrl}},
        {"<Control>Escape", MenuKey{QStringLiteral("\x1b"), ctrl}},
        {"o;<Alt>f:o;", std::nullopt},  // a mnemonic only
        {"_F;;<Control>f", MenuKey{QStringLiteral("f"), ctrl}},
        {";;<Control>t", MenuKey{QStringLiteral("t"), ctrl}},  // Firefox: no access key
        {";;", std::nullopt},
        // Firefox outside a submenu: access key;accelerator. The access key
        // alone is never the shortcut.
        {"T;", std::nullopt},
        {"A;", std::nullopt},
        {"<Alt>f;", std::nullopt},
        {"B;<Alt>Left", MenuKey{QString(QChar(0xF702)), menuOption | menuNoCommand}},
        {"R;<Control>r", MenuKey{QStringLiteral("r"), ctrl}},
        {";<Control>t", MenuKey{QStringLiteral("t"), ctrl}},
        {"P;F5", MenuKey{QString(QChar(0xF708)), menuNoCommand}},
        {"s;<Alt>f:s;", std::nullopt},
        {"<Control", std::nullopt},
        {"<Control>NoSuchKey", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const BindingCase& c : cases) {
        SCOPED_TRACE(c.binding);
        const auto key = parse(QString::fromUtf8(c.binding));
        ASSERT_EQ(key.has_value(), c.expected.has_value());
        if (key) {
            EXPECT_EQ(key->commandCharacter, c.expected->commandCharacter);
            EXPECT_EQ(key->menuModifiers, c.expected->menuModifiers);
        }
    }
}

TEST(AtspiKeyBinding, AMnemonicIsNoShortcut) {
    struct Case {
        const char* binding;
        const char* label;
        bool mnemonic;
    };
    const std::vector<Case> cases = {
        // GTK: a button's mnemonic, as the items of evince's popover carry.
        {"<Alt>s", "Save As…", true},
        {"<Alt>i", "Inspector", true},
        {"<Mod1>n", "New Window", true},
        // Qt: a menu item without a shortcut publishes its mnemonic.
        {"Alt+D", "Delete", true},
        {"Alt+X", "Delete", false},  // no letter of the label: a shortcut
        {"Alt+F4", "Close", false},
        {"<Alt>Return", "Properties", false},
        {"<Control>s", "Save", false},
        {"Ctrl+S", "Save", false},
        {"<Alt><Shift>s", "Save", false},
        {"s;<Alt>f:s;<Control>s", "Save", false},  // GTK's menu item: its accelerator counts
        {"", "Save", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        EXPECT_EQ(AtspiKeyBinding::isMnemonic(QString::fromUtf8(c.binding), QString::fromUtf8(c.label)), c.mnemonic);
    }
}

// GTK 4 binds a button's or a popover item's click to <Space> and its
// other actions to <VoidSymbol>: no shortcut. A popover item shows its key
// as a label beside it, as GTK writes it for people.
TEST(AtspiKeyBinding, Gtk4sClickBindingsAreNoShortcutsAndItsShownKeysAre) {
    using namespace AtspiKeyBinding;
    for (const char* binding : {"<Space>", "<VoidSymbol>", "<Space>;<VoidSymbol>"}) {
        SCOPED_TRACE(binding);
        EXPECT_FALSE(parse(QString::fromUtf8(binding)));
    }
    const auto shown = parseAccelerator(QStringLiteral("Shift+Ctrl+S"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->commandCharacter, QStringLiteral("S"));
    EXPECT_EQ(shown->menuModifiers, menuControl | menuShift | menuNoCommand);
}

}  // namespace
}  // namespace tipwell
