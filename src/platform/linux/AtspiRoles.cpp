#include "platform/linux/AtspiRoles.h"

#include <atspi/atspi-constants.h>

#include <array>

namespace tipwell::AtspiRoles {

namespace {

struct Entry {
    QString role;
    std::optional<QString> subrole;
};

constexpr int roleCount = ATSPI_ROLE_LAST_DEFINED;

struct Table {
    std::array<Entry, roleCount> entries;

    void set(AtspiRole r, const char* role, const char* subrole = nullptr) {
        entries[r] = {QString::fromLatin1(role),
                      subrole ? std::optional<QString>(QString::fromLatin1(subrole)) : std::nullopt};
    }

    Table() {
        for (auto& e : entries) e = {QStringLiteral("AXUnknown"), std::nullopt};

        set(ATSPI_ROLE_PUSH_BUTTON, "AXButton");
        set(ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton");
        set(ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox", "AXToggle");
        set(ATSPI_ROLE_CHECK_BOX, "AXCheckBox");
        set(ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton");
        set(ATSPI_ROLE_LINK, "AXLink");

        set(ATSPI_ROLE_MENU_BAR, "AXMenuBar");
        set(ATSPI_ROLE_MENU, "AXMenu");
        set(ATSPI_ROLE_POPUP_MENU, "AXMenu");
        set(ATSPI_ROLE_MENU_ITEM, "AXMenuItem");
        set(ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem");
        set(ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem");
        set(ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem");

        set(ATSPI_ROLE_ENTRY, "AXTextField");
        set(ATSPI_ROLE_TEXT, "AXTextField");
        set(ATSPI_ROLE_EDITBAR, "AXTextField");
        set(ATSPI_ROLE_PASSWORD_TEXT, "AXTextField", "AXSecureTextField");
        set(ATSPI_ROLE_DOCUMENT_TEXT, "AXTextArea");
        set(ATSPI_ROLE_TERMINAL, "AXTextArea");
        set(ATSPI_ROLE_COMBO_BOX, "AXPopUpButton");
        set(ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor");
        set(ATSPI_ROLE_SLIDER, "AXSlider");
        set(ATSPI_ROLE_SCROLL_BAR, "AXScrollBar");
        set(ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator");
        set(ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator");
        set(ATSPI_ROLE_DATE_EDITOR, "AXDateField");

        set(ATSPI_ROLE_FRAME, "AXWindow", "AXStandardWindow");
        set(ATSPI_ROLE_DIALOG, "AXWindow", "AXDialog");
        set(ATSPI_ROLE_ALERT, "AXWindow", "AXDialog");
        set(ATSPI_ROLE_FILE_CHOOSER, "AXWindow", "AXDialog");
        set(ATSPI_ROLE_COLOR_CHOOSER, "AXWindow", "AXDialog");
        set(ATSPI_ROLE_FONT_CHOOSER, "AXWindow", "AXDialog");
        set(ATSPI_ROLE_WINDOW, "AXWindow");
        set(ATSPI_ROLE_INPUT_METHOD_WINDOW, "AXWindow");
        set(ATSPI_ROLE_APPLICATION, "AXApplication");

        set(ATSPI_ROLE_TOOL_BAR, "AXToolbar");
        set(ATSPI_ROLE_TOOL_TIP, "AXHelpTag");
        set(ATSPI_ROLE_PAGE_TAB, "AXRadioButton", "AXTabButton");
        set(ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup");
        set(ATSPI_ROLE_SCROLL_PANE, "AXScrollArea");
        set(ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup");
        set(ATSPI_ROLE_RULER, "AXRuler");

        set(ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea");
        set(ATSPI_ROLE_HEADING, "AXHeading");
        set(ATSPI_ROLE_LABEL, "AXStaticText");
        set(ATSPI_ROLE_STATIC, "AXStaticText");
        set(ATSPI_ROLE_ACCELERATOR_LABEL, "AXStaticText");
        set(ATSPI_ROLE_CAPTION, "AXStaticText");
        set(ATSPI_ROLE_DESCRIPTION_TERM, "AXStaticText");
        set(ATSPI_ROLE_DESCRIPTION_VALUE, "AXStaticText");
        set(ATSPI_ROLE_IMAGE, "AXImage");
        set(ATSPI_ROLE_ICON, "AXImage");
        set(ATSPI_ROLE_DESKTOP_ICON, "AXImage");
        set(ATSPI_ROLE_ANIMATION, "AXImage");

        set(ATSPI_ROLE_LIST, "AXList");
        set(ATSPI_ROLE_LIST_BOX, "AXList");
        set(ATSPI_ROLE_DESCRIPTION_LIST, "AXList");
        set(ATSPI_ROLE_LIST_ITEM, "AXRow");
        set(ATSPI_ROLE_TREE_ITEM, "AXRow", "AXOutlineRow");
        set(ATSPI_ROLE_TABLE_ROW, "AXRow", "AXTableRow");
        set(ATSPI_ROLE_TABLE_CELL, "AXCell");
        set(ATSPI_ROLE_TABLE, "AXTable");
        set(ATSPI_ROLE_TREE_TABLE, "AXOutline");
        set(ATSPI_ROLE_TREE, "AXOutline");

        for (AtspiRole r : {ATSPI_ROLE_PANEL, ATSPI_ROLE_FILLER, ATSPI_ROLE_SECTION, ATSPI_ROLE_GROUPING,
                            ATSPI_ROLE_HTML_CONTAINER, ATSPI_ROLE_FORM, ATSPI_ROLE_ARTICLE, ATSPI_ROLE_LANDMARK,
                            ATSPI_ROLE_BLOCK_QUOTE, ATSPI_ROLE_HEADER, ATSPI_ROLE_FOOTER, ATSPI_ROLE_PARAGRAPH,
                            ATSPI_ROLE_ROOT_PANE, ATSPI_ROLE_LAYERED_PANE, ATSPI_ROLE_GLASS_PANE,
                            ATSPI_ROLE_INTERNAL_FRAME, ATSPI_ROLE_OPTION_PANE, ATSPI_ROLE_DIRECTORY_PANE,
                            ATSPI_ROLE_VIEWPORT, ATSPI_ROLE_EMBEDDED, ATSPI_ROLE_STATUS_BAR, ATSPI_ROLE_INFO_BAR,
                            ATSPI_ROLE_NOTIFICATION, ATSPI_ROLE_CANVAS, ATSPI_ROLE_DRAWING_AREA, ATSPI_ROLE_CALENDAR,
                            ATSPI_ROLE_DOCUMENT_FRAME, ATSPI_ROLE_DOCUMENT_SPREADSHEET,
                            ATSPI_ROLE_DOCUMENT_PRESENTATION, ATSPI_ROLE_DOCUMENT_EMAIL, ATSPI_ROLE_PAGE,
                            ATSPI_ROLE_LOG, ATSPI_ROLE_MARQUEE, ATSPI_ROLE_TIMER, ATSPI_ROLE_FOOTNOTE,
                            ATSPI_ROLE_DEFINITION, ATSPI_ROLE_COMMENT, ATSPI_ROLE_MATH, ATSPI_ROLE_AUDIO,
                            ATSPI_ROLE_VIDEO, ATSPI_ROLE_TITLE_BAR, ATSPI_ROLE_COLUMN_HEADER,
                            ATSPI_ROLE_ROW_HEADER, ATSPI_ROLE_TABLE_COLUMN_HEADER, ATSPI_ROLE_TABLE_ROW_HEADER,
                            ATSPI_ROLE_DESKTOP_FRAME}) {
            set(r, "AXGroup");
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

Mapped map(int atspiRole, const Context& context) {
    if (atspiRole < 0 || atspiRole >= roleCount) return {QStringLiteral("AXUnknown"), std::nullopt};
    const Entry& e = table().entries[atspiRole];
    switch (atspiRole) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
        // One role serves both one-line fields and text areas.
        if (context.multiLine) return {QStringLiteral("AXTextArea"), std::nullopt};
        break;
    case ATSPI_ROLE_COMBO_BOX:
        if (context.editable) return {QStringLiteral("AXComboBox"), std::nullopt};
        break;
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_ITEM:
        // The titles of a menu bar ("File", "Edit") are not commands.
        if (context.parentIsMenuBar) return {QStringLiteral("AXMenuBarItem"), std::nullopt};
        break;
    default:
        break;
    }
    return {e.role, e.subrole};
}

bool dependsOnStates(int atspiRole) {
    return atspiRole == ATSPI_ROLE_ENTRY || atspiRole == ATSPI_ROLE_TEXT || atspiRole == ATSPI_ROLE_COMBO_BOX;
}

bool dependsOnParent(int atspiRole) {
    return atspiRole == ATSPI_ROLE_MENU || atspiRole == ATSPI_ROLE_MENU_ITEM;
}

}  // namespace tipwell::AtspiRoles
