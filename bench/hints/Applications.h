#pragma once
// The applications hint_quality measures, and what it makes of their
// widgets' names, roles and key bindings.

#include <QString>
#include <QStringList>

#include <vector>

namespace tipwell::bench {

// A way to open a dialog of the application: keys typed into its main
// window, or a click on a button of it.
struct DialogOpener {
    QString what;
    QString keys;    // xdotool key names
    QString button;  // the name of a push button
    // Its default button only closes the dialog (no file written, nothing
    // left changed), so it may be clicked.
    bool clickDefault = false;
};

// An element clicked on purpose, with the keys the program should show for
// it: what no menu publishes (a browser's tab or address bar, a page's
// button a site pack names), or a sequence a user goes through.
struct ChosenClick {
    QString what;
    QString role;      // AT-SPI's role name
    QString name;      // the element's name holds it
    QString expected;  // as the log writes keys: "⌃L", "⌥1-8"
    // Its menu is opened first: the page's context menu, by a right click on
    // the page's heading.
    bool inContextMenu = false;
    // Clicked, what it opened closed, and clicked again: the second counts.
    bool twice = false;
};

struct MeasuredApp {
    QString name;
    QString program;
    QStringList arguments;
    QStringList environment;  // NAME=value, through env(1)
    std::vector<DialogOpener> dialogs;
    // Runs on a session bus of its own: a file manager would otherwise
    // become the session's, and one already running would take the window.
    bool alone = false;
    // Fills its menus only when they first open: each is opened once before
    // the published shortcuts are read, as a user would have.
    bool opensMenusFirst = false;
    std::vector<ChosenClick> chosen = {};
    // Opens the loopback page (its address last) and has its site pack.
    bool loopbackPage = false;
    // GTK 4: no menu bar or toolbar, and its elements placed from its
    // window's origin and never flagged showing. Its buttons that write
    // their key in their description or name ("Root [Ctrl+R]", "New tab
    // (Ctrl+T)") are measured.
    bool gtk4 = false;
    // Only its dialogs are measured: its menus are long, and other
    // applications measure the same toolkit's menus.
    bool dialogsOnly = false;
    // LibreOffice: `program` names the office's own soffice.bin beside the
    // `soffice` script (whose launcher would start it as another process),
    // started on a profile made beforehand (a new profile's first start
    // ends at once). Its toolbars' items are placed as if its window had no
    // title bar: they are clicked lower by the client window's origin less
    // the window's reported one.
    bool office = false;
    // Makes its menus' items anew each time a menu opens: an item is found
    // again by its role and name in the open menu.
    bool remakesMenus = false;
};

// The loopback page the browsers open, and the site pack that covers it.
extern const char kLoopbackPage[];
extern const char kLoopbackSitePack[];

// The applications, in the order they are measured. An application whose
// program is not installed is skipped.
std::vector<MeasuredApp> applications();

// Items that end the session, block it or leave something behind that the
// next click would meet (Writer's File ▸ New ▸ Text Document opens a second
// window over the first).
bool harmful(const QString& name);

// Qt publishes an item's mnemonic ("Alt+D" for "&Delete") when it has no
// shortcut; a mnemonic works only while its menu is open.
bool isMnemonic(const QString& binding, const QString& name);

bool isDialogRole(const QString& role);
bool isMenuItemRole(const QString& role);

// The menu-item name a toolbar button is compared with: without an ellipsis.
QString plainName(QString name);

}  // namespace tipwell::bench
