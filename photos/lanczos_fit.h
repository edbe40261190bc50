#pragma once

#include <QSize>

#include <cstdint>
#include <vector>

// A picture made smaller by a Lanczos filter of three lobes (the filter of
// libvips' thumbnails and of ImageMagick's -resize), in fixed point: rows
// of four bytes a pixel (RGBX, the fourth byte ignored) go in from the top,
// and the fitted picture comes out as rows of three (RGB). Rows go first
// through the vertical filter, so that only as many input rows as it spans
// are held, then through the horizontal one.
//
// The input may be a reduced decode of a larger picture, whose last row or
// column covers less than the others (a JPEG decoded at 1/2 has
// ceil(n / 2) pixels for a side of n): output pixel x is centred at
// (x + 0.5) * scale - 0.5 input pixels, `scale` the true number of input
// pixels per output pixel each way, and reads the input within three times
// that either way. Beyond the input's edges its edge pixels go on.
class LanczosFit {
public:
    // `to` no larger than `from` either way, neither empty; scales of 1 or more.
    LanczosFit(QSize from, QSize to, double xScale, double yScale);

    // The next input row, `from.width()` pixels of four bytes.
    void addRow(const unsigned char* rgbx);

    // `to.width()` x `to.height()` pixels of three bytes, row after row;
    // whole once every input row went in.
    std::vector<unsigned char>& pixels() { return out_; }

    // One output position's filter: the first input pixel it reads and a
    // weight for it and each one after, in 1 / 2^14, an even number of them.
    struct Taps {
        int first = 0;
        std::vector<int16_t> weights;
        std::vector<int32_t> pairs; // the weights two by two, the second in the high half
    };
    // The filters of `to` output positions over `from` input ones, placed as
    // the class places them, or `offset` input positions further.
    static std::vector<Taps> tapsFor(int from, int to, double scale, double offset = 0.0);

private:
    const unsigned char* heldRow(const Taps& taps, std::size_t i) const;
    void emitRow(int y);

    QSize from_, to_;
    std::vector<Taps> columns_, rows_;
    int span_ = 0;                     // input rows one output row reads, at most
    std::size_t stride_ = 0;           // bytes of a held row, padded
    std::vector<unsigned char> held_;  // the last span_ input rows, in turn
    std::vector<const unsigned char*> rowsRead_; // those one output row reads
    std::vector<int16_t> middle_;      // one row through the vertical filter, in 1 / 64
    std::vector<unsigned char> out_;
    int received_ = 0, emitted_ = 0;
};
