#include "photos/lanczos_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int lobes = 3;
constexpr int weightBits = 14;
// Bits of fraction the vertical filter's sums keep for the horizontal one.
constexpr int middleBits = 6;

double lanczos(double t)
{
    t = std::fabs(t);
    if (t < 1e-9)
        return 1.0;
    if (t >= lobes)
        return 0.0;
    const double pt = std::numbers::pi * t;
    return lobes * std::sin(pt) * std::sin(pt / lobes) / (pt * pt);
}

#if !defined(__SSE2__)
unsigned char clamped(int32_t value)
{
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}
#endif

} // namespace

std::vector<LanczosFit::Taps> LanczosFit::tapsFor(int from, int to, double scale, double offset)
{
    const double support = lobes * scale;
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    for (int x = 0; x < to; ++x) {
        const double centre = (x + 0.5) * scale - 0.5 + offset;
        const int low = int(std::floor(centre - support)) + 1, high = int(std::ceil(centre + support)) - 1;
        const int first = std::clamp(low, 0, from - 1), last = std::clamp(high, 0, from - 1);
        std::vector<double> weights(std::size_t(last - first + 1));
        double sum = 0;
        for (int i = low; i <= high; ++i) {
            const double w = lanczos((i - centre) / scale);
            weights[std::size_t(std::clamp(i, 0, from - 1) - first)] += w;
            sum += w;
        }
        Taps& tap = taps[std::size_t(x)];
        tap.first = first;
        tap.weights.resize(weights.size());
        int total = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            tap.weights[i] = static_cast<int16_t>(std::lround(weights[i] / sum * (1 << weightBits)));
            total += tap.weights[i];
            if (std::abs(tap.weights[i]) > std::abs(tap.weights[largest]))
                largest = i;
        }
        // The weights sum to exactly one, so that a flat picture stays flat.
        tap.weights[largest] = static_cast<int16_t>(tap.weights[largest] + (1 << weightBits) - total);
        // Taken two at a time: an odd one out is paired with a weight of nothing.
        if (tap.weights.size() % 2 != 0)
            tap.weights.push_back(0);
        for (std::size_t i = 0; i < tap.weights.size(); i += 2)
            tap.pairs.push_back(int32_t(uint16_t(tap.weights[i])) | (int32_t(tap.weights[i + 1]) * 65536));
    }
    return taps;
}

LanczosFit::LanczosFit(QSize from, QSize to, double xScale, double yScale)
    : from_(from), to_(to), columns_(tapsFor(from.width(), to.width(), xScale)),
      rows_(tapsFor(from.height(), to.height(), yScale)),
      out_(std::size_t(to.width()) * std::size_t(to.height()) * 3)
{
    for (const Taps& row : rows_)
        span_ = std::max(span_, int(row.weights.size()));
    // Rows of whole 16-byte blocks, and one pixel more, which the weight of
    // nothing paired with the last one may read.
    stride_ = (std::size_t(from.width()) * 4 + 15) / 16 * 16 + 16;
    held_.resize(stride_ * std::size_t(span_));
    rowsRead_.resize(std::size_t(span_));
    middle_.resize(stride_);
}

void LanczosFit::addRow(const unsigned char* rgbx)
{
    if (received_ >= from_.height())
        return;
    std::memcpy(held_.data() + stride_ * std::size_t(received_ % span_), rgbx, std::size_t(from_.width()) * 4);
    ++received_;
    // An output row is made once the last input row it reads has come.
    while (emitted_ < to_.height()) {
        const Taps& row = rows_[std::size_t(emitted_)];
        if (std::min(from_.height(), row.first + int(row.weights.size())) > received_)
            break;
        emitRow(emitted_++);
    }
}

// The input row `first + i` of those held; the weight of nothing paired
// with the last one reads that last one again.
const unsigned char* LanczosFit::heldRow(const Taps& taps, std::size_t i) const
{
    const int row = std::min(taps.first + int(i), from_.height() - 1);
    return held_.data() + stride_ * std::size_t(row % span_);
}

#if defined(__SSE2__)

// Two taps at a time through pmaddwd: the bytes of two rows, or the
// channels of two pixels, side by side against their two weights.
void LanczosFit::emitRow(int y)
{
    const Taps& taps = rows_[std::size_t(y)];
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(1 << (weightBits - middleBits - 1));
    const std::size_t count = taps.weights.size();
    const unsigned char** rows = rowsRead_.data();
    for (std::size_t i = 0; i < count; ++i)
        rows[i] = heldRow(taps, i);
    int16_t* middle = middle_.data();
    for (std::size_t k = 0; k < stride_ - 16; k += 16) {
        __m128i sums[4] = {rounding, rounding, rounding, rounding};
        for (std::size_t i = 0; i < count; i += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i + 1] + k));
            const __m128i w = _mm_set1_epi32(taps.pairs[i / 2]);
            const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
            sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), w));
            sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), w));
            sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), w));
            sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), w));
        }
        constexpr int down = weightBits - middleBits;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(middle + k),
                         _mm_packs_epi32(_mm_srai_epi32(sums[0], down), _mm_srai_epi32(sums[1], down)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(middle + k + 8),
                         _mm_packs_epi32(_mm_srai_epi32(sums[2], down), _mm_srai_epi32(sums[3], down)));
    }

    constexpr int shift = weightBits + middleBits;
    const __m128i halfway = _mm_set1_epi32(1 << (shift - 1));
    unsigned char* out = out_.data() + std::size_t(y) * std::size_t(to_.width()) * 3;
    for (const Taps& column : columns_) {
        const int16_t* pixel = middle + std::size_t(column.first) * 4;
        __m128i sum = halfway;
        for (std::size_t i = 0; i < column.weights.size(); i += 2, pixel += 8) {
            // r0 g0 b0 x0 r1 g1 b1 x1 into r0 r1 g0 g1 b0 b1 x0 x1.
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
            const __m128i paired = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            const __m128i w = _mm_set1_epi32(column.pairs[i / 2]);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(paired, w));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(sum, shift), zero), zero);
        const int rgbx = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &rgbx, 3);
        out += 3;
    }
}

#else

void LanczosFit::emitRow(int y)
{
    const Taps& taps = rows_[std::size_t(y)];
    const std::size_t rowBytes = stride_ - 16;
    std::vector<int32_t> sums(rowBytes, 1 << (weightBits - middleBits - 1));
    for (std::size_t i = 0; i < taps.weights.size(); ++i) {
        const unsigned char* row = heldRow(taps, i);
        const int32_t weight = taps.weights[i];
        for (std::size_t k = 0; k < rowBytes; ++k)
            sums[k] += weight * row[k];
    }
    int16_t* middle = middle_.data();
    for (std::size_t k = 0; k < rowBytes; ++k)
        middle[k] = static_cast<int16_t>(sums[k] >> (weightBits - middleBits));

    constexpr int shift = weightBits + middleBits;
    unsigned char* out = out_.data() + std::size_t(y) * std::size_t(to_.width()) * 3;
    for (const Taps& column : columns_) {
        const int16_t* pixel = middle + std::size_t(column.first) * 4;
        int32_t sum[3] = {1 << (shift - 1), 1 << (shift - 1), 1 << (shift - 1)};
        for (const int16_t weight : column.weights) {
            for (int c = 0; c < 3; ++c)
                sum[c] += int32_t(weight) * pixel[c];
            pixel += 4;
        }
        for (int c = 0; c < 3; ++c)
            *out++ = clamped(sum[c] >> shift);
    }
}

#endif
