#pragma once
// The stage of the walkthrough's demo, in a calm area of its own on the demo
// layer: a backdrop and a "‹ Back" button that stay still, and over them the
// parts that move (the pointer, its dotted trail, a timer that counts the
// trip, the click's ripple and a card that compares the trip with the
// shortcut). Its geometry, its painting, and the part of the layer that
// differs between the pictures of two frames, so that a view repaints only
// that. No clock, no widget. Main thread (fonts).

#include "walkthrough/DemoTimeline.h"

#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QStringList>

class QPainter;

namespace tipwell::DemoStage {

using DemoTimeline::Frame;

// The calm area the stage plays in on a layer of `size`: a backdrop of its
// own, centred below the notch panel, so that the pointer and the button are
// never drawn over the desktop's windows. Nothing is drawn outside it.
QRectF area(const QSizeF& layer);
// The "‹ Back" button's rectangle on a layer of `size`.
QRectF targetRect(const QSizeF& layer);
// The comparison card at its own size, its top-left corner at `origin`.
QSizeF compareCardSize();
void paintCompareCard(QPainter& painter, QPointF origin, double bars);
// The card's caption as it breaks into lines at the card's width.
QStringList captionLines();

// What the stage draws of a frame: once the click's mark is gone, later
// frames of the held scene are one picture.
Frame drawn(Frame frame);
// Whether the button is held down in this frame.
bool pressed(const Frame& frame);

// The whole stage of a frame, in the layer's coordinates.
void paint(QPainter& painter, const QSizeF& layer, const Frame& frame);
// Its two layers: the backdrop with the button, which changes only when the
// button is pressed; and the parts that move, over it. Parts that lie wholly
// outside `within` (layer coordinates) are not drawn.
void paintStill(QPainter& painter, const QSizeF& layer, bool pressed);
void paintMoving(QPainter& painter, const QSizeF& layer, const Frame& frame, const QRegion& within);

// The whole pixels of the layer whose picture differs between frames `from`
// and `to` (drawn frames); empty when the two look the same.
QRegion changed(const Frame& from, const Frame& to, const QSizeF& layer);

}  // namespace tipwell::DemoStage
