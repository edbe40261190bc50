#pragma once

// One row of a JPEG's stored planes, `width` luma samples and the row of
// colour samples at half size both ways that covers it (each sample
// covering the two by two pixels it is centred on, the last one of an odd
// side one), into pixels of three bytes RGB, as libjpeg decodes them when
// told not to filter the colour: each colour sample over the pixels it
// covers, then the colours of the JFIF YCbCr, rounded to the nearest
// level. (Filtering colour fitted to half the size smooths it further: the
// pictures come out 0.3 dB further from their originals.)
void rgbRowOfPlanes(const unsigned char* luma, const unsigned char* blue, const unsigned char* red, int width,
                    unsigned char* rgb);
