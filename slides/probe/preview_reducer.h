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
    // A source smaller than the target in a dimension is stretched to it, so
    // the preview is always the same picture at the target size.
    PreviewReducer(QSize source, QSize target);
    ~PreviewReducer(); // leaves its bins to the thread's next reducer
    PreviewReducer(const PreviewReducer&) = delete;
    PreviewReducer& operator=(const PreviewReducer&) = delete;

    // One whole source row of source.width() pixels, as 0xAARRGGBB.
    void addRow(int y, const QRgb* row);
    // One source pixel (interlaced or scattered pixels).
    void addPixel(int x, int y, QRgb pixel);

    // The preview: ARGB32, target size (null when the target is empty);
    // pixels never fed stay transparent.
    QImage finish() const;

private:
    // Colours are summed premultiplied by alpha, so that a transparent
    // pixel adds nothing to its bin's colour.
    struct Bin {
        quint64 red = 0, green = 0, blue = 0, alpha = 0, count = 0;
    };

    int rowBin(int y) const;

    QSize source_;
    QSize target_;
    QSize grid_;                 // the bins: the target, or the source where it is smaller
    std::vector<int> columnBin_; // source column -> bin column
    std::vector<int> binEnd_;    // bin column -> the source column after its last
    std::vector<Bin> bins_;

    // A preview's bins take 1.7 MB, fresh pages the system must fault in
    // and clear for every picture when each reducer allocates its own: the
    // last reducer of each thread keeps them for the next one.
    static thread_local std::vector<Bin> spareBins_;
};
