#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>
#include <vector>

// A picture's pixels as three bytes a pixel (RGB), row after row.
struct RgbPixels {
    QSize size;
    std::vector<unsigned char> bytes;
};

// The JPEG at `path` (in the file system's bytes) decoded by libjpeg at
// the power-of-two DCT reduction that still leaves the filter at least 1.5
// to reduce by, then brought to `fit` (in the picture's stored axes) by
// LanczosFit: within a fraction of a grey level of libvips' thumbnail of it,
// at little more than the cost of that reduced decode. Nothing when it is
// not a colour (YCbCr or RGB) or grey JPEG; throws UnreadablePhoto
// ("image endommagée") when it is damaged or cut short.
std::optional<RgbPixels> fittedJpeg(const QByteArray& path, QSize fit);
