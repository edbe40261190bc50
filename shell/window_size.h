#pragma once

#include <QRect>
#include <QSize>

// The window's first size and place: the design's 1232 x 841 at 12, 98
// when the screen's free area holds it, otherwise made smaller and moved so
// that the window, with room for the desktop's frame and title bar, lies
// inside that area.
QRect initialWindowGeometry(const QRect& available);
