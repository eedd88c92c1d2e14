#include "platform/linux/AtspiRoles.h"

#include "model/AXNames.h"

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

    void set(AtspiRole r, const QString& role, std::optional<QString> subrole = std::nullopt) {
        entries[r] = {role, std::move(subrole)};
    }

    Table() {
        for (auto& e : entries) e = {AXRole::unknown(), std::nullopt};

        set(ATSPI_ROLE_PUSH_BUTTON, AXRole::button());
        set(ATSPI_ROLE_PUSH_BUTTON_MENU, AXRole::menuButton());
        set(ATSPI_ROLE_TOGGLE_BUTTON, AXRole::checkBox(), AXRole::toggle());
        set(ATSPI_ROLE_CHECK_BOX, AXRole::checkBox());
        set(ATSPI_ROLE_RADIO_BUTTON, AXRole::radioButton());
        set(ATSPI_ROLE_LINK, AXRole::link());

        set(ATSPI_ROLE_MENU_BAR, AXRole::menuBar());
        set(ATSPI_ROLE_MENU, AXRole::menu());
        set(ATSPI_ROLE_POPUP_MENU, AXRole::menu());
        set(ATSPI_ROLE_MENU_ITEM, AXRole::menuItem());
        set(ATSPI_ROLE_CHECK_MENU_ITEM, AXRole::menuItem());
        set(ATSPI_ROLE_RADIO_MENU_ITEM, AXRole::menuItem());
        set(ATSPI_ROLE_TEAROFF_MENU_ITEM, AXRole::menuItem());

        set(ATSPI_ROLE_ENTRY, AXRole::textField());
        set(ATSPI_ROLE_TEXT, AXRole::textField());
        set(ATSPI_ROLE_EDITBAR, AXRole::textField());
        set(ATSPI_ROLE_PASSWORD_TEXT, AXRole::textField(), AXRole::secureTextField());
        set(ATSPI_ROLE_DOCUMENT_TEXT, AXRole::textArea());
        set(ATSPI_ROLE_TERMINAL, AXRole::textArea());
        set(ATSPI_ROLE_COMBO_BOX, AXRole::popUpButton());
        set(ATSPI_ROLE_SPIN_BUTTON, AXRole::incrementor());
        set(ATSPI_ROLE_SLIDER, AXRole::slider());
        set(ATSPI_ROLE_SCROLL_BAR, AXRole::scrollBar());
        set(ATSPI_ROLE_PROGRESS_BAR, AXRole::progressIndicator());
        set(ATSPI_ROLE_LEVEL_BAR, AXRole::levelIndicator());
        set(ATSPI_ROLE_DATE_EDITOR, AXRole::dateField());

        set(ATSPI_ROLE_FRAME, AXRole::window(), AXRole::standardWindow());
        set(ATSPI_ROLE_DIALOG, AXRole::window(), AXRole::dialog());
        set(ATSPI_ROLE_ALERT, AXRole::window(), AXRole::dialog());
        set(ATSPI_ROLE_FILE_CHOOSER, AXRole::window(), AXRole::dialog());
        set(ATSPI_ROLE_COLOR_CHOOSER, AXRole::window(), AXRole::dialog());
        set(ATSPI_ROLE_FONT_CHOOSER, AXRole::window(), AXRole::dialog());
        set(ATSPI_ROLE_WINDOW, AXRole::window());
        set(ATSPI_ROLE_INPUT_METHOD_WINDOW, AXRole::window());
        set(ATSPI_ROLE_APPLICATION, AXRole::application());

        set(ATSPI_ROLE_TOOL_BAR, AXRole::toolbar());
        set(ATSPI_ROLE_TOOL_TIP, AXRole::helpTag());
        set(ATSPI_ROLE_PAGE_TAB, AXRole::radioButton(), AXRole::tabButton());
        set(ATSPI_ROLE_PAGE_TAB_LIST, AXRole::tabGroup());
        set(ATSPI_ROLE_SCROLL_PANE, AXRole::scrollArea());
        set(ATSPI_ROLE_SPLIT_PANE, AXRole::splitGroup());
        set(ATSPI_ROLE_RULER, AXRole::ruler());

        set(ATSPI_ROLE_DOCUMENT_WEB, AXRole::webArea());
        set(ATSPI_ROLE_HEADING, AXRole::heading());
        set(ATSPI_ROLE_LABEL, AXRole::staticText());
        set(ATSPI_ROLE_STATIC, AXRole::staticText());
        set(ATSPI_ROLE_ACCELERATOR_LABEL, AXRole::staticText());
        set(ATSPI_ROLE_CAPTION, AXRole::staticText());
        set(ATSPI_ROLE_DESCRIPTION_TERM, AXRole::staticText());
        set(ATSPI_ROLE_DESCRIPTION_VALUE, AXRole::staticText());
        set(ATSPI_ROLE_IMAGE, AXRole::image());
        set(ATSPI_ROLE_ICON, AXRole::image());
        set(ATSPI_ROLE_DESKTOP_ICON, AXRole::image());
        set(ATSPI_ROLE_ANIMATION, AXRole::image());

        set(ATSPI_ROLE_LIST, AXRole::list());
        set(ATSPI_ROLE_LIST_BOX, AXRole::list());
        set(ATSPI_ROLE_DESCRIPTION_LIST, AXRole::list());
        set(ATSPI_ROLE_LIST_ITEM, AXRole::row());
        set(ATSPI_ROLE_TREE_ITEM, AXRole::row(), AXRole::outlineRow());
        set(ATSPI_ROLE_TABLE_ROW, AXRole::row(), "AXTableRow");
        set(ATSPI_ROLE_TABLE_CELL, AXRole::cell());
        set(ATSPI_ROLE_TABLE, AXRole::table());
        set(ATSPI_ROLE_TREE_TABLE, AXRole::outline());
        set(ATSPI_ROLE_TREE, AXRole::outline());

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
            set(r, AXRole::group());
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

Mapped map(int atspiRole, const Context& context) {
    if (atspiRole < 0 || atspiRole >= roleCount) return {AXRole::unknown(), std::nullopt};
    const Entry& e = table().entries[atspiRole];
    switch (atspiRole) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_TEXT:
        // One role serves both one-line fields and text areas.
        if (context.multiLine) return {AXRole::textArea(), std::nullopt};
        break;
    case ATSPI_ROLE_COMBO_BOX:
        if (context.editable) return {AXRole::comboBox(), std::nullopt};
        break;
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_ITEM:
        // The titles of a menu bar ("File", "Edit") are not commands.
        if (context.parentIsMenuBar) return {AXRole::menuBarItem(), std::nullopt};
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
