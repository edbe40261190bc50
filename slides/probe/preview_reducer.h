#pragma once

#include <QImage>
#include <QSize>
#include <QtGui/qrgb.h>

#include <vector>

// Reduces a picture, fed row by row or pixel by pixel in any order, to the
// preview size by averaging every source pixel into the target pixel that
// covers it (alpha-weighted). It holds only the target's accumulators, so
// memory depends on the preview size, never on the picture's.
class PreviewReducer {
public:
    // `source`: the size of the pixel grid that will be fed (a decoder that
    // scales while decoding gives its scaled size); `target`: the preview size.
    PreviewReducer(QSize source, QSize target);

    // One whole source row of source.width() pixels, as 0xAARRGGBB.
    void addRow(int y, const QRgb* row);
    // One source pixel (interlaced or scattered pixels).
    void addPixel(int x, int y, QRgb pixel);

    // The preview: ARGB32, target size; pixels never fed stay transparent.
    QImage finish() const;

private:
    QSize source_;
    QSize target_;
    std::vector<int> columnBin_;          // source column -> target column
    std::vector<quint64> sums_;           // per target pixel: premultiplied r, g, b, then a, count
};
