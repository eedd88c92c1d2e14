#pragma once
// Where the hint bubble's window goes. The rule works in screen coordinates
// whose y axis points up (the design's); `originFor` converts from and to
// Qt's top-left global coordinates at the edge.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tipwell::BubblePlacement {

// How far the card stays inside the visible frame's edges.
inline constexpr double edgeGap = 8;

// The window is `size` large and its card sits `margin` inside each edge; the
// card's corner nearest the pointer is 16 away from it on each axis. The card
// goes below and right of the cursor, flips left near the right edge and
// above near the bottom edge, and is clamped `edgeGap` inside the visible
// frame (the upper clamp last, so it wins for a card larger than the frame).
// All values y-up.
QPointF origin(QSizeF size, QPointF cursor, QRectF visible, double margin);

// One screen in Qt's global coordinates (top-left origin, y down).
struct Screen {
    QRectF frame;
    QRectF visible;  // without panels and docks
};

// The window's top-left corner in Qt's global coordinates for a pointer at
// `point` (Qt's global coordinates). The first screen is the primary one and
// sets the flip height; the screen is the one whose frame holds the point,
// else the primary one; without screens the visible frame is a rectangle of
// the window's size at the origin.
QPointF originFor(QSizeF size, QPointF point, const QList<Screen>& screens, double margin);

// `origin` moved so that the card covers none of `keepClear` (Qt's global
// coordinates, like every other value here): unchanged when it covers none;
// else the first place that covers none and fits `visible`, trying the
// pointer's other three corners, then below, above, right of and left of
// the areas together; unchanged when none does.
QPointF clearOf(QPointF origin, QSizeF size, QPointF point, const QRectF& visible, double margin,
                const QList<QRectF>& keepClear);

}  // namespace tipwell::BubblePlacement
