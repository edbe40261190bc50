#pragma once

#include "photos/lanczos_rows.h"

#include <QSize>

#include <cstdint>
#include <vector>

// A picture made smaller by a Lanczos filter of three lobes (the filter of
// libvips' thumbnails and of ImageMagick's -resize), in fixed point: rows
// of three bytes a pixel (RGB) go in from the top, written by the decoder
// straight where the filter holds them, and the fitted picture comes out
// as rows of three bytes too. Rows go first through
// the vertical filter, so that only as many input rows as it spans are
// held, then through the horizontal one.
//
// The input may be a reduced decode of a larger picture, whose last row or
// column covers less than the others (a JPEG decoded at 1/2 has
// ceil(n / 2) pixels for a side of n): output pixel x is centred at
// (x + 0.5) * scale - 0.5 input pixels, `scale` the true number of input
// pixels per output pixel each way, and reads the input within three times
// that either way. Beyond the input's edges its edge pixels go on.
class LanczosFit {
public:
    // `to` no larger than `from` either way, neither empty; scales of 1 or
    // more; up to `rowsAhead` input rows written before they are added;
    // `kernels` one of lanczos::machineKernels(), all of which give the
    // same pixels.
    LanczosFit(QSize from, QSize to, double xScale, double yScale, int rowsAhead,
               const lanczos::Kernels& kernels = lanczos::machineKernels().front());

    // Where input row `i` after those added so far is to be written
    // (`from.width()` pixels of three bytes), `i` below rowsAhead.
    unsigned char* inputRow(int i);
    // The next `count` input rows, written where inputRow() said.
    void addRows(int count);

    // `to.width()` x `to.height()` pixels of three bytes, row after row;
    // whole once every input row went in.
    std::vector<unsigned char>& pixels() { return out_; }

    // Each output position's filter; `multiple` the number of weights it
    // is padded to a multiple of; centred as the class centres them, or
    // `offset` input positions further.
    static std::vector<lanczos::Taps> tapsFor(int from, int to, double scale, std::size_t multiple,
                                              double offset = 0.0);

private:
    void emitRow(int y);

    QSize from_, to_;
    lanczos::Kernels kernels_;
    std::vector<lanczos::Taps> columns_, rows_;
    int heldRows_ = 0;                 // input rows held: as many as an output row reads, and those ahead
    std::size_t rowBytes_ = 0;         // bytes of a held row, which the vertical filter goes through
    std::vector<unsigned char> held_;  // the last heldRows_ input rows, in turn
    std::vector<const unsigned char*> rowsRead_; // those one output row reads
    std::size_t middlePixels_ = 0;     // pixels of middle_ the horizontal filter reads, at most
    std::vector<int16_t> middle_;      // one row through the vertical filter, in 1 / 64
    std::vector<int16_t> scratch_;     // room for the horizontal filter's loop
    std::vector<unsigned char> out_;
    int received_ = 0, emitted_ = 0;
};
