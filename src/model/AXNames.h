#pragma once
// The accessibility role and attribute names the program speaks, macOS's
// "AX" names: rule packs spell them, the readers ask for them and the Linux
// backend maps AT-SPI's roles onto them.
// Functions rather than constants: nothing to initialise at start-up, and a
// QStringLiteral copies no text.

#include <QString>

// Roles and subroles ("AXButton", "AXCloseButton").
namespace tipwell::AXRole {

inline QString application() { return QStringLiteral("AXApplication"); }
inline QString applicationDockItem() { return QStringLiteral("AXApplicationDockItem"); }
inline QString button() { return QStringLiteral("AXButton"); }
inline QString cell() { return QStringLiteral("AXCell"); }
inline QString checkBox() { return QStringLiteral("AXCheckBox"); }
inline QString comboBox() { return QStringLiteral("AXComboBox"); }
inline QString dateField() { return QStringLiteral("AXDateField"); }
inline QString dialog() { return QStringLiteral("AXDialog"); }
inline QString dockItem() { return QStringLiteral("AXDockItem"); }
inline QString emptyGroup() { return QStringLiteral("AXEmptyGroup"); }
inline QString group() { return QStringLiteral("AXGroup"); }
inline QString heading() { return QStringLiteral("AXHeading"); }
inline QString helpTag() { return QStringLiteral("AXHelpTag"); }
inline QString image() { return QStringLiteral("AXImage"); }
inline QString incrementor() { return QStringLiteral("AXIncrementor"); }
inline QString levelIndicator() { return QStringLiteral("AXLevelIndicator"); }
inline QString link() { return QStringLiteral("AXLink"); }
inline QString list() { return QStringLiteral("AXList"); }
inline QString menu() { return QStringLiteral("AXMenu"); }
inline QString menuBar() { return QStringLiteral("AXMenuBar"); }
inline QString menuBarItem() { return QStringLiteral("AXMenuBarItem"); }
inline QString menuButton() { return QStringLiteral("AXMenuButton"); }
inline QString menuItem() { return QStringLiteral("AXMenuItem"); }
inline QString outline() { return QStringLiteral("AXOutline"); }
inline QString outlineRow() { return QStringLiteral("AXOutlineRow"); }
inline QString popUpButton() { return QStringLiteral("AXPopUpButton"); }
inline QString progressIndicator() { return QStringLiteral("AXProgressIndicator"); }
inline QString radioButton() { return QStringLiteral("AXRadioButton"); }
inline QString row() { return QStringLiteral("AXRow"); }
inline QString ruler() { return QStringLiteral("AXRuler"); }
inline QString scrollArea() { return QStringLiteral("AXScrollArea"); }
inline QString scrollBar() { return QStringLiteral("AXScrollBar"); }
inline QString searchField() { return QStringLiteral("AXSearchField"); }
inline QString secureTextField() { return QStringLiteral("AXSecureTextField"); }
inline QString slider() { return QStringLiteral("AXSlider"); }
inline QString splitGroup() { return QStringLiteral("AXSplitGroup"); }
inline QString standardWindow() { return QStringLiteral("AXStandardWindow"); }
inline QString staticText() { return QStringLiteral("AXStaticText"); }
inline QString systemWide() { return QStringLiteral("AXSystemWide"); }
inline QString tabButton() { return QStringLiteral("AXTabButton"); }
inline QString tabGroup() { return QStringLiteral("AXTabGroup"); }
inline QString table() { return QStringLiteral("AXTable"); }
inline QString textArea() { return QStringLiteral("AXTextArea"); }
inline QString textField() { return QStringLiteral("AXTextField"); }
inline QString toggle() { return QStringLiteral("AXToggle"); }
inline QString toolbar() { return QStringLiteral("AXToolbar"); }
inline QString unknown() { return QStringLiteral("AXUnknown"); }
inline QString webArea() { return QStringLiteral("AXWebArea"); }
inline QString window() { return QStringLiteral("AXWindow"); }

}  // namespace tipwell::AXRole

// Attributes an element is asked for ("AXRole", "AXTitle").
namespace tipwell::AXAttribute {

inline QString cancelButton() { return QStringLiteral("AXCancelButton"); }
inline QString children() { return QStringLiteral("AXChildren"); }
inline QString defaultButton() { return QStringLiteral("AXDefaultButton"); }
inline QString description() { return QStringLiteral("AXDescription"); }
inline QString domClassList() { return QStringLiteral("AXDOMClassList"); }
inline QString domIdentifier() { return QStringLiteral("AXDOMIdentifier"); }
inline QString editableAncestor() { return QStringLiteral("AXEditableAncestor"); }
inline QString enabled() { return QStringLiteral("AXEnabled"); }
inline QString focused() { return QStringLiteral("AXFocused"); }
inline QString focusedApplication() { return QStringLiteral("AXFocusedApplication"); }
inline QString focusedUIElement() { return QStringLiteral("AXFocusedUIElement"); }
inline QString focusedWindow() { return QStringLiteral("AXFocusedWindow"); }
inline QString help() { return QStringLiteral("AXHelp"); }
inline QString identifier() { return QStringLiteral("AXIdentifier"); }
inline QString manualAccessibility() { return QStringLiteral("AXManualAccessibility"); }
inline QString menuBar() { return QStringLiteral("AXMenuBar"); }
inline QString menuItemCmdChar() { return QStringLiteral("AXMenuItemCmdChar"); }
inline QString menuItemCmdGlyph() { return QStringLiteral("AXMenuItemCmdGlyph"); }
inline QString menuItemCmdModifiers() { return QStringLiteral("AXMenuItemCmdModifiers"); }
inline QString menuItemCmdVirtualKey() { return QStringLiteral("AXMenuItemCmdVirtualKey"); }
inline QString parent() { return QStringLiteral("AXParent"); }
inline QString position() { return QStringLiteral("AXPosition"); }
inline QString role() { return QStringLiteral("AXRole"); }
inline QString size() { return QStringLiteral("AXSize"); }
inline QString subrole() { return QStringLiteral("AXSubrole"); }
inline QString title() { return QStringLiteral("AXTitle"); }
inline QString url() { return QStringLiteral("AXURL"); }
inline QString value() { return QStringLiteral("AXValue"); }
inline QString window() { return QStringLiteral("AXWindow"); }

}  // namespace tipwell::AXAttribute
