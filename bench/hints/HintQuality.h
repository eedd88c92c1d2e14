#pragma once
// The clicks on one application at a time and their judging: what is
// clicked, how each click's log line is read, and the dialogs opened on
// purpose.

#include "AccessibleTree.h"
#include "Applications.h"
#include "DesktopSession.h"
#include "KeyBinding.h"
#include "LoopbackPage.h"
#include "Machine.h"
#include "Outcomes.h"
#include "RunningProgram.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace tipwell::bench {

using namespace std::chrono_literals;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::DesktopSession;
using testing::RunningProgram;

// What is to be clicked and what the application says its keys are.
struct Target {
    QString kind;  // "menu", "toolbar", "default", "cancel"
    AccessibleNode node;
    QString expected;
    std::vector<AccessibleNode> menus;  // to open first, menu bar's first
};

inline QString describe(const Target& t) {
    return QStringLiteral("%1 %2 “%3”").arg(t.kind, t.node.role, t.node.name.trimmed());
}

class HintQuality {
public:
    HintQuality(DesktopSession& session, RunningProgram& program, AccessibleTree& tree, Pointer& pointer,
                int itemsPerApp, std::optional<QString> pageUrl)
        : session_(session),
          program_(program),
          tree_(tree),
          pointer_(pointer),
          itemsPerApp_(itemsPerApp),
          pageUrl_(std::move(pageUrl)) {}

    std::vector<Outcome> outcomes;
    QStringList notes;

    // Starts the application, measures it (or lists its targets) and ends it.
    void run(const MeasuredApp& app, bool listOnly);

private:
    // The office's own program on a profile made beforehand, with the
    // application's arguments and environment.
    std::optional<qint64> launchOffice(const MeasuredApp& app, QString* why);

    // Writer places its toolbars' items as if its window had no title bar
    // for a while after it starts, then where they show: while a toolbar
    // lies over the menu bar (which is always placed right), the client
    // window's origin less the origin it reports for its window.
    QPoint officeToolbarShift();

    void activate();

    bool frontIsMain();

    // Whatever the click opened goes: a menu, a search bar, a dialog.
    void settle();

    // Every menu of the menu bar opened once and closed.
    void openMenus();

    std::vector<Target> collect();

    // An element clicked on purpose; what the click opened is closed again.
    void chosen(const ChosenClick& c, bool listOnly);

    // A GTK 4 application's buttons that write their key in their
    // description or name, clicked where they are: their places are its
    // window's.
    void measureGtk4(bool listOnly);

    // Clicks the element where it is now and judges the log line the click
    // brought.
    void measure(const Target& t, const AccessibleNode& now) { measureAt(t, now.extents.center()); }

    void measureAt(const Target& t, QPoint at);

    void measureMenuItem(const Target& t, bool remade);

    // A menu item of that role and name in an open menu.
    std::optional<AccessibleNode> shownInMenu(const AccessibleNode& node, std::chrono::milliseconds deadline);

    std::optional<AccessibleNode> waitShown(const AccessibleNode& node, std::chrono::milliseconds deadline);

    // The first line the log gained after `before` lines, and when it came.
    std::optional<std::pair<QString, Clock::time_point>> nextLine(qsizetype before, std::chrono::milliseconds deadline);

    static void judge(const QString& line, Outcome& o);

    void dialog(const DialogOpener& opener, bool listOnly);

    DesktopSession& session_;
    RunningProgram& program_;
    AccessibleTree& tree_;
    Pointer& pointer_;
    int itemsPerApp_;
    std::optional<QString> pageUrl_;
    qint64 pid_ = 0;
    quint64 mainWindow_ = 0;
    QString app_;
};

}  // namespace tipwell::bench
