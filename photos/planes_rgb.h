#pragma once

#include <QSize>

#include <cstddef>

// A JPEG's stored planes, `size` luma samples and colour samples at half
// size both ways (each covering the two by two pixels it is centred on,
// the last ones of an odd side one), `colourWidth` samples a row, into
// pixels of three bytes RGB, as libjpeg decodes them when told not to
// filter the colour: each colour sample over the pixels it covers, then
// the colours of the JFIF YCbCr, rounded to the nearest level. (Filtering
// colour fitted to half the size smooths it further: the pictures come
// out 0.3 dB further from their originals.)
void rgbOfPlanes(const unsigned char* luma, QSize size, const unsigned char* blue, const unsigned char* red,
                 int colourWidth, unsigned char* rgb);
