#pragma once

#include <QSize>

// The overview's thumbnail of an image of width x height pixels: the image
// reduced to fit in 480 x 320, its proportions kept, each side rounded and
// at least 1, never enlarged. Twice the size of its place in the overview's
// grid on a phone, so that it stays sharp there. The run makes thumbnails
// of this size and the overview page gives it to the browser.
QSize thumbnailSize(int width, int height);
