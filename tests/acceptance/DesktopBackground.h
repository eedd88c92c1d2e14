#pragma once
// The desktop's background for pictures taken on the test desktop: one
// colour, as a wallpaper setter leaves it.

#include <QColor>
#include <QRgb>

typedef struct _XDisplay Display;

namespace tipwell::testing {

// The root window's picture, named where compositing managers look for it;
// it lives as long as the connection that set it.
void setBackground(Display* dpy, const QColor& color);

// The largest difference of one channel.
int distance(QRgb a, const QColor& b);

}  // namespace tipwell::testing
