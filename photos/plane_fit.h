#pragma once

#include "photos/lanczos_fit.h"

#include <QPointF>
#include <QSize>

#include <algorithm>
#include <cstdint>
#include <vector>

// Input rows a reader of a PlaneFit writes in place at once, at most, and
// how many samples wide they may be written.
struct RowsWrittenAhead {
    int rows = 0;
    int width = 0;
};

// One plane of 8-bit samples (a JPEG's luma, or one of its colour planes)
// made smaller by the Lanczos filter of LanczosFit, placed as it places it:
// rows go in from the top, through the vertical filter first, so that only
// as many input rows as it spans are held, and those a reader writes in
// place before they count (Ahead); the fitted rows can be read as
// soon as each is made, and are kept, whole once every input row went in,
// or, `streamed`, until they are let go.
class PlaneFit {
public:
    using Ahead = RowsWrittenAhead;

    // `to` no larger than `from` either way, neither empty; scales of 1 or
    // more, the true number of input samples per output sample each way;
    // output samples centred `offset` input samples further each way than
    // LanczosFit centres them; room for the rows `ahead` says a reader
    // writes in place (rowToWrite()).
    PlaneFit(QSize from, QSize to, double xScale, double yScale, QPointF offset = {}, bool streamed = false,
             Ahead ahead = {}, const lanczos::Kernels& kernels = lanczos::machineKernels().front());

    // The next input row, `from.width()` samples.
    void addRow(const unsigned char* row);

    // Where the input row `i` after those in goes (`i` below Ahead::rows);
    // rowsWritten() then counts the first `count` of them in.
    unsigned char* rowToWrite(int i)
    {
        return held_.data() + stride_ * std::size_t((received_ + i) % heldRows_);
    }
    void rowsWritten(int count);

    // Output rows made so far, and one of them not let go.
    int rowsMade() const { return emitted_; }
    const unsigned char* row(int y) const
    {
        return out_.data() + std::size_t(y - firstKept_) * std::size_t(to_.width());
    }
    // Streamed: lets the output rows before `y` go.
    void release(int y) { released_ = std::max(released_, y); }

    QSize size() const { return to_; }

    // Not streamed: `to.width()` x `to.height()` samples, row after row.
    std::vector<unsigned char>& samples() { return out_; }

private:
    void emitRow(int y);
    void emitReady();

    QSize from_, to_;
    lanczos::Kernels kernels_;
    int span_ = 0;                    // input rows one output row reads, at most
    int heldRows_ = 0;                // input rows held: span_ and those written ahead
    std::size_t filtered_ = 0;        // bytes of a held row the vertical filter goes through
    std::size_t stride_ = 0;          // bytes from one held row to the next
    std::vector<unsigned char> held_; // the last heldRows_ input rows, in turn
    std::vector<lanczos::Taps> rows_;
    std::vector<const unsigned char*> rowsRead_; // those one output row reads
    int columnTaps_ = 0;              // weights of every output column, a multiple of 8
    std::vector<int> columnFirst_;    // the first input sample each output column reads
    std::vector<int16_t> columnWeights_;
    std::vector<int16_t> middle_;     // one row through the vertical filter, in 1 / 64
    std::vector<unsigned char> madeRow_; // one output row, padded to whole groups of four
    std::vector<unsigned char> out_;  // the output rows from firstKept_ on
    int received_ = 0, emitted_ = 0;
    bool streamed_ = false;
    int firstKept_ = 0, released_ = 0;
};
