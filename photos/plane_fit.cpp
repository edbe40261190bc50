#include "photos/plane_fit.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Output columns made at once.
constexpr std::size_t columnsAtOnce = 4;

#if defined(__SSE2__)

// The horizontal filter: four columns at a time, each the sum of its
// `taps` weights against as many samples of `middle`, eight at a time, the
// four sums then added across. `fixedTaps`, when not 0, is `taps` known
// when compiled, for the usual reductions.
template <std::size_t fixedTaps>
void filterColumns(const int16_t* middle, const int* first, const int16_t* weights, std::size_t taps,
                   std::vector<unsigned char>& out)
{
    constexpr int shift = lanczos::weightBits + lanczos::middleBits;
    const __m128i halfway = _mm_set1_epi32(1 << (shift - 1));
    const __m128i zero = _mm_setzero_si128();
    const std::size_t count = fixedTaps != 0 ? fixedTaps : taps;
    for (std::size_t x = 0; x < out.size(); x += columnsAtOnce) {
        __m128i sums[columnsAtOnce];
        for (std::size_t c = 0; c < columnsAtOnce; ++c) {
            const int16_t* samples = middle + first[x + c];
            const int16_t* w = weights + (x + c) * count;
            __m128i sum = _mm_setzero_si128();
            for (std::size_t i = 0; i < count; i += 8)
                sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)),
                                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i))));
            sums[c] = sum;
        }
        const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(sums[0], sums[1]), _mm_unpackhi_epi32(sums[0], sums[1]));
        const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(sums[2], sums[3]), _mm_unpackhi_epi32(sums[2], sums[3]));
        const __m128i total =
            _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd)), halfway);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(total, shift), zero), zero);
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out.data() + x, &four, columnsAtOnce);
    }
}

#endif

} // namespace

namespace {

// Output rows a streamed plane holds at first: one row of a JPEG's blocks
// and what the other planes of the picture may lag behind by.
constexpr int streamedRows = 64;

} // namespace

PlaneFit::PlaneFit(QSize from, QSize to, double xScale, double yScale, QPointF offset, bool streamed,
                   const lanczos::Kernels& kernels)
    : from_(from), to_(to), kernels_(kernels),
      rows_(LanczosFit::tapsFor(from.height(), to.height(), yScale, 2, offset.y())),
      out_(std::size_t(to.width()) * std::size_t(streamed ? std::min(streamedRows, to.height()) : to.height())),
      streamed_(streamed)
{
    for (const lanczos::Taps& row : rows_)
        span_ = std::max(span_, int(row.pairs.size() * 2));
    // Every column gets as many weights, the ones past its own naught, in
    // groups of eight; the columns themselves in groups of four, the last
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
    // Rows of whole 32-byte blocks, as the vertical filter takes them.
    stride_ = (std::size_t(from.width()) + 31) / 32 * 32;
    held_.resize(stride_ * std::size_t(span_));
    rowsRead_.resize(std::size_t(span_));
    // The horizontal filter reads a whole group of weights from the last
    // column's first sample.
    middle_.resize(stride_ + std::size_t(columnTaps_));
}

void PlaneFit::addRow(const unsigned char* row)
{
    if (received_ >= from_.height())
        return;
    std::memcpy(held_.data() + stride_ * std::size_t(received_ % span_), row, std::size_t(from_.width()));
    ++received_;
    while (emitted_ < to_.height() && lanczos::rowReady(rows_[std::size_t(emitted_)], received_, from_.height()))
        emitRow(emitted_++);
}

void PlaneFit::emitRow(int y)
{
    const lanczos::Taps& taps = rows_[std::size_t(y)];
    lanczos::pointRowsRead(taps, from_.height(), held_.data(), stride_, span_, rowsRead_.data());
    int16_t* middle = middle_.data();
    kernels_.vertical(rowsRead_.data(), taps.pairs.data(), taps.pairs.size(), stride_, middle);
#if defined(__SSE2__)
    const std::size_t columnTaps = std::size_t(columnTaps_);
    const int* first = columnFirst_.data();
    const int16_t* weights = columnWeights_.data();
    switch (columnTaps / 8) {
    case 1:
        filterColumns<8>(middle, first, weights, columnTaps, madeRow_);
        break;
    case 2:
        filterColumns<16>(middle, first, weights, columnTaps, madeRow_);
        break;
    case 3:
        filterColumns<24>(middle, first, weights, columnTaps, madeRow_);
        break;
    default:
        filterColumns<0>(middle, first, weights, columnTaps, madeRow_);
    }
#else
    constexpr int shift = lanczos::weightBits + lanczos::middleBits;
    for (int x = 0; x < to_.width(); ++x) {
        const int16_t* samples = middle + columnFirst_[std::size_t(x)];
        const int16_t* weights = columnWeights_.data() + std::size_t(x) * std::size_t(columnTaps_);
        int32_t sum = 1 << (shift - 1);
        for (int i = 0; i < columnTaps_; ++i)
            sum += int32_t(weights[i]) * samples[i];
        madeRow_[std::size_t(x)] = static_cast<unsigned char>(std::clamp(sum >> shift, 0, 255));
    }
#endif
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
