#include "photos/plane_fit.h"

#include <algorithm>
#include <cstring>

namespace {

// Output columns made at once, at most.
constexpr std::size_t columnsAtOnce = 8;

// Output rows a streamed plane holds at first: one row of a JPEG's blocks
// and what the other planes of the picture may lag behind by.
constexpr int streamedRows = 64;

} // namespace

PlaneFit::PlaneFit(QSize from, QSize to, double xScale, double yScale, QPointF offset, bool streamed, Ahead ahead,
                   const lanczos::Kernels& kernels)
    : from_(from), to_(to), kernels_(kernels),
      rows_(LanczosFit::tapsFor(from.height(), to.height(), yScale, 2, offset.y())),
      out_(std::size_t(to.width()) * std::size_t(streamed ? std::min(streamedRows, to.height()) : to.height())),
      streamed_(streamed)
{
    for (const lanczos::Taps& row : rows_)
        span_ = std::max(span_, int(row.pairs.size() * 2));
    // Rows written ahead go where the rows of output rows still to come
    // are not: those read only rows after the last span_.
    heldRows_ = span_ + ahead.rows;
    // Every column gets as many weights, the ones past its own naught, in
    // groups of eight; the columns themselves in groups of eight, the last
    // one repeated.
    const std::vector<lanczos::Taps> columns =
        LanczosFit::tapsFor(from.width(), to.width(), xScale, 8, offset.x());
    for (const lanczos::Taps& column : columns)
        columnTaps_ = std::max(columnTaps_, int(column.pairs.size() * 2));
    const int paddedColumns = (to.width() + columnsAtOnce - 1) / columnsAtOnce * columnsAtOnce;
    columnFirst_.resize(std::size_t(paddedColumns));
    columnWeights_.assign(std::size_t(paddedColumns) * std::size_t(columnTaps_), 0);
    for (int x = 0; x < paddedColumns; ++x) {
        const lanczos::Taps& column = columns[std::size_t(std::min(x, to.width() - 1))];
        columnFirst_[std::size_t(x)] = column.first;
        int16_t* weights = columnWeights_.data() + std::ptrdiff_t(x) * columnTaps_;
        for (const int32_t pair : column.pairs) {
            *weights++ = int16_t(uint16_t(uint32_t(pair) & 0xFFFFu));
            *weights++ = int16_t(uint16_t(uint32_t(pair) >> 16));
        }
    }
    madeRow_.resize(std::size_t(paddedColumns));
    // The plane's samples in whole 32-byte blocks, as the vertical filter
    // takes them, in rows of whole blocks as wide as a reader may write.
    const auto blocks = [](int bytes) { return (std::size_t(bytes) + 31) / 32 * 32; };
    filtered_ = blocks(from.width());
    stride_ = blocks(std::max(from.width(), ahead.width));
    held_.resize(stride_ * std::size_t(heldRows_));
    rowsRead_.resize(std::size_t(span_));
    // The horizontal filter reads a whole group of weights from the last
    // column's first sample.
    middle_.resize(filtered_ + std::size_t(columnTaps_));
}

void PlaneFit::addRow(const unsigned char* row)
{
    if (received_ >= from_.height())
        return;
    std::memcpy(held_.data() + stride_ * std::size_t(received_ % heldRows_), row, std::size_t(from_.width()));
    ++received_;
    emitReady();
}

void PlaneFit::rowsWritten(int count)
{
    received_ = std::min(received_ + count, from_.height());
    emitReady();
}

void PlaneFit::emitReady()
{
    while (emitted_ < to_.height() && lanczos::rowReady(rows_[std::size_t(emitted_)], received_, from_.height()))
        emitRow(emitted_++);
}

void PlaneFit::emitRow(int y)
{
    const lanczos::Taps& taps = rows_[std::size_t(y)];
    lanczos::pointRowsRead(taps, from_.height(), held_.data(), stride_, heldRows_, rowsRead_.data());
    int16_t* middle = middle_.data();
    kernels_.vertical(rowsRead_.data(), taps.pairs.data(), taps.pairs.size(), filtered_, middle);
    kernels_.planeColumns(middle, columnFirst_.data(), columnWeights_.data(), std::size_t(columnTaps_),
                          madeRow_.size(), madeRow_.data());
    const std::size_t width = std::size_t(to_.width());
    if (streamed_ && std::size_t(y - firstKept_ + 1) * width > out_.size()) {
        // Full: the rows let go make room, or the rows kept grow.
        const std::size_t kept = std::size_t(y - released_) * width;
        std::memmove(out_.data(), out_.data() + std::size_t(released_ - firstKept_) * width, kept);
        firstKept_ = released_;
        if (kept + width > out_.size())
            out_.resize(out_.size() * 2);
    }
    std::memcpy(out_.data() + std::size_t(y - firstKept_) * width, madeRow_.data(), width);
}
