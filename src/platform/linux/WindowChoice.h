#pragma once
// Which of an application's accessible windows a point lies in, from their
// places and from the X windows of the process there.

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace tipwell {

// Among `placed` (the places of the application's showing windows, as it
// tells them), the index of the window under `point`: the one of the size
// of the process's X window on top there (`top`), else the smallest that
// holds the point. `beneath` are the process's other X windows that hold the
// point, below `top`: when the window chosen has the size of one of those
// and none has the top one's, the point is in a window the application does
// not list (a dialog it is still adding or has just hidden), and nothing is
// chosen.
std::optional<qsizetype> chooseWindow(const QList<QRect>& placed, QPoint point, const std::optional<QRect>& top,
                                      const QList<QRect>& beneath = {});

}  // namespace tipwell
