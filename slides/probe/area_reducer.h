#pragma once

#include <QImage>
#include <QSize>
#include <QtGui/qrgb.h>

#include <vector>

// Reduces an opaque picture, fed row by row from the top, to a smaller size
// by averaging each target pixel over the area of the picture it covers,
// fractions of a pixel at its edges: a box filter, sharp and even at any
// ratio, where giving each source pixel to a single target pixel (as the
// preview does) makes uneven columns at ratios under 2. It holds two rows
// of the source's width, so memory does not grow with the picture's height.
class AreaReducer {
public:
    // The four bytes of a pixel as they are in memory, as 32-bit sums or
    // as floats.
    using Lanes = quint32 __attribute__((vector_size(16)));
    using Floats = float __attribute__((vector_size(16)));

    // A target column: the source columns that start in it, all inside it
    // but the last, which may reach into the next one; the last one's part
    // in it and in the next, and one over the column's summed parts, each
    // in all four lanes. Read by the reducer's loops, which are not members.
    struct Column {
        Floats first, rest, scale;
        int whole = 0; // the first whole source column, or the one past the row, always zero
        int next = 0;  // the source column after it
        int last = 0;
    };

    // Two target columns side by side, as the AVX2 loop reads them: the
    // first's parts in the low half of each vector, the second's in the
    // high half, and the byte offsets of their sums. Most pairs are
    // `simple`: neither column has whole source columns past `whole`, as
    // at every ratio under 2.
    using Floats8 = float __attribute__((vector_size(32)));
    struct ColumnPair {
        Floats8 first, rest, scale;
        int whole[2] = {};
        int last[2] = {};
        bool simple = true;
    };

    // The loops it runs: the fastest the processor has, or those every
    // x86-64 processor has (SSE2); both give the same bytes.
    enum class Loops { Fastest, Baseline };

    // `target` no larger than `source` in either dimension, and at least a
    // 64th of it: libjpeg's scaling leaves less to reduce. An empty source
    // or target makes a null picture.
    AreaReducer(QSize source, QSize target, Loops loops = Loops::Fastest);

    // Row `y` of source.width() pixels; alpha is ignored. Rows come in
    // increasing order; a row never fed counts as black.
    void addRow(int y, const QRgb* row);

    // The reduced picture, RGB32, or null.
    QImage finish();

    // `image` (32 bits a pixel, opaque) reduced to `target` at once.
    static QImage reduced(const QImage& image, QSize target, Loops loops = Loops::Fastest);

private:
    // How one source column or row divides between the target column or
    // row it starts in and the next one: the first's share, in 1/256.
    struct Share {
        int target = 0;
        quint32 first = 256;
    };
    static std::vector<Share> sharesOf(int source, int target);
    static std::vector<float> inverseSums(const std::vector<Share>& shares, int target);
    void emitRow();

    QSize source_, target_;
    bool avx2_ = false; // runs the AVX2 loops: Loops::Fastest on a processor that has them
    std::vector<Share> rows_;
    std::vector<Column> columns_;
    std::vector<ColumnPair> pairs_; // columns_ two by two, for the AVX2 loop
    std::vector<float> rowScale_; // one over each target row's summed shares
    // The pixels of the source rows of the target row under way and of the
    // next one, each weighted by its row's share, and one more always zero:
    // rows are summed before columns, so that the work done for every
    // source row is plain sums along it.
    std::vector<Lanes> current_, next_;
    bool nextHeld_ = false; // next_ holds what a source row left for the next target row
    int emitted_ = 0;       // target rows done
    QImage image_;
};
