// Which of an application's windows a click is in, from the places the
// application tells and the X windows of the process under the point.

#include "platform/linux/WindowChoice.h"

#include <gtest/gtest.h>

namespace tipwell {
namespace {

const QRect mainWindow(337, 187, 902, 625);
const QRect dialog(394, 218, 790, 602);

TEST(WindowChoice, ThePointsWindowOrNoneWhenTheApplicationDoesNotListIt) {
    struct Case {
        const char* name;
        QList<QRect> placed;
        QPoint point;
        std::optional<QRect> top;
        QList<QRect> beneath;
        std::optional<qsizetype> want;
    };
    const std::vector<Case> cases = {
        {"a dialog over its window, both listed", {mainWindow, dialog}, {1049, 795}, dialog, {mainWindow}, 1},
        // GTK may still tell the place a dialog had before the window
        // manager placed it: its size tells it.
        {"a dialog told at its old place", {mainWindow, QRect(0, 0, 790, 602)}, {1049, 795}, dialog, {mainWindow}, 1},
        {"the window itself, a dialog elsewhere", {mainWindow, dialog}, {350, 200}, mainWindow, {}, 0},
        // The dialog closed (or is not listed yet) while its X window is
        // still on top: the window beneath is not where the click went.
        {"a dialog the application does not list", {mainWindow}, {1049, 795}, dialog, {mainWindow}, std::nullopt},
        {"nothing of the process beneath", {mainWindow}, {1049, 795}, dialog, {}, 0},
        // Decorated frames: no window has an X window's size, the smallest
        // that holds the point counts.
        {"frames larger than the windows", {mainWindow, dialog}, {1049, 795}, dialog.adjusted(-4, -24, 4, 4),
         {mainWindow.adjusted(-4, -24, 4, 4)}, 1},
        {"no X window known", {mainWindow, dialog}, {1049, 795}, std::nullopt, {}, 1},
        {"the point in no window", {mainWindow}, {10, 10}, QRect(0, 0, 100, 100), {}, std::nullopt},
        // Swing's frame, placed where its children are, inside its X window.
        {"a window inside its X window", {QRect(100, 130, 600, 400)}, {300, 300}, QRect(96, 100, 608, 434),
         {mainWindow}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseWindow(c.placed, c.point, c.top, c.beneath), c.want);
    }
}

}  // namespace
}  // namespace tipwell
