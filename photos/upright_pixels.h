#pragma once

#include <QSize>

#include <vector>

// `pixels` (`size`, `channels` bytes a pixel, 1 or 3, row after row) turned
// upright by the EXIF `orientation` (1 to 8, as libvips' autorot turns
// them), in a buffer of their own; returns their size once upright. Done on
// the import's fitted pictures, small enough that one plain pass beats a
// pipeline through libvips.
QSize turnUpright(std::vector<unsigned char>& pixels, QSize size, int channels, int orientation);
