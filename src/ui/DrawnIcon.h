#pragma once
// An icon drawn in code at the size asked for, when it is asked for, and
// kept nowhere: an icon held in every size from the start (the window icon's
// 256-pixel one alone is a quarter of a megabyte) sits in memory for a
// window that may never open.

#include <QIcon>
#include <QImage>
#include <QList>

#include <functional>

namespace tipwell {

namespace DrawnIcon {

// Draws a square of `pixels` by `pixels`.
using Draw = std::function<QImage(int pixels)>;

// An icon in `sizes` (square, in pixels), drawn by `draw`. It answers as an
// icon holding one pixmap per size would: the best size for a request is
// drawn and scaled down to fit it.
QIcon make(QList<int> sizes, Draw draw);

}  // namespace DrawnIcon

}  // namespace tipwell
