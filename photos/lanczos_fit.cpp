#include "photos/lanczos_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int lobes = 3;
constexpr int weightBits = 14;
constexpr int one = 1 << weightBits;
constexpr int half = one / 2;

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
unsigned char clamped(int sum)
{
    return static_cast<unsigned char>(std::clamp((sum + half) >> weightBits, 0, 255));
}
#endif

// Bytes of a row of `pixels` RGBX pixels, rounded up to whole 16-byte
// blocks plus one pixel, so that the filters may read a block, or the
// padded tap of a pair, past the last pixel.
std::size_t paddedRow(int pixels)
{
    return (std::size_t(pixels) * 4 + 15) / 16 * 16 + 16;
}

} // namespace

// Pixel x of the output is centred at (x + 0.5) * scale - 0.5 of the input,
// and reads what lies within `lobes` output pixels of it either way. Taps
// that fall beyond an edge weigh on the edge pixel, as if it went on.
std::vector<LanczosFit::Taps> LanczosFit::tapsFor(int from, int to)
{
    const double scale = double(from) / to;
    const double support = lobes * std::max(1.0, scale);
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    for (int x = 0; x < to; ++x) {
        const double centre = (x + 0.5) * scale - 0.5;
        const int low = int(std::floor(centre - support)) + 1, high = int(std::floor(centre + support));
        const int first = std::clamp(low, 0, from - 1), last = std::clamp(high, 0, from - 1);
        std::vector<double> weights(std::size_t(last - first + 1));
        double sum = 0;
        for (int i = low; i <= high; ++i) {
            const double w = lanczos((i - centre) / std::max(1.0, scale));
            weights[std::size_t(std::clamp(i, 0, from - 1) - first)] += w;
            sum += w;
        }
        Taps& tap = taps[std::size_t(x)];
        tap.first = first;
        tap.weights.assign((weights.size() + 1) / 2 * 2, 0);
        int total = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            tap.weights[i] = static_cast<short>(std::lround(weights[i] / sum * one));
            total += tap.weights[i];
            if (std::abs(tap.weights[i]) > std::abs(tap.weights[largest]))
                largest = i;
        }
        tap.weights[largest] = static_cast<short>(tap.weights[largest] + one - total); // the sum exactly one
    }
    return taps;
}

LanczosFit::LanczosFit(QSize from, QSize to)
    : from_(from), to_(to), columns_(tapsFor(from.width(), to.width())), rows_(tapsFor(from.height(), to.height())),
      out_(std::size_t(to.width()) * std::size_t(to.height()) * 3)
{
    for (const Taps& row : rows_)
        span_ = std::max(span_, int(row.weights.size()));
    held_.assign(paddedRow(from.width()) * std::size_t(span_), 0);
    middle_.assign(paddedRow(from.width()), 0);
}

void LanczosFit::addRow(const unsigned char* rgbx)
{
    if (received_ >= from_.height())
        return;
    std::memcpy(held_.data() + paddedRow(from_.width()) * std::size_t(received_ % span_), rgbx,
                std::size_t(from_.width()) * 4);
    ++received_;
    // An output row is made once the last input row it weighs has come.
    while (emitted_ < to_.height()) {
        const Taps& row = rows_[std::size_t(emitted_)];
        const int needed = std::min(from_.height(), row.first + int(row.weights.size()));
        if (needed > received_)
            break;
        emitRow(emitted_++);
    }
}

void LanczosFit::emitRow(int y)
{
    const Taps& taps = rows_[std::size_t(y)];
    const std::size_t stride = paddedRow(from_.width());
    const std::size_t bytes = std::size_t(from_.width()) * 4;
    // The padded tap of a pair reads a row held for another, at no weight.
    const auto held = [&](std::size_t i) {
        return held_.data() + stride * std::size_t((taps.first + int(i)) % span_);
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), rounding = _mm_set1_epi32(half);
    for (std::size_t k = 0; k < bytes; k += 16) {
        __m128i sums[4] = {rounding, rounding, rounding, rounding};
        for (std::size_t i = 0; i < taps.weights.size(); i += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held(i) + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held(i + 1) + k));
            const __m128i w = _mm_set1_epi32(int(quint16(taps.weights[i])) | (int(taps.weights[i + 1]) << 16));
            const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
            sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), w));
            sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), w));
            sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), w));
            sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), w));
        }
        for (__m128i& sum : sums)
            sum = _mm_srai_epi32(sum, weightBits);
        const __m128i packed =
            _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(middle_.data() + k), packed);
    }
#else
    for (std::size_t k = 0; k < bytes; ++k) {
        int sum = 0;
        for (std::size_t i = 0; i < taps.weights.size(); ++i)
            sum += taps.weights[i] * held(i)[k];
        middle_[k] = clamped(sum);
    }
#endif
    filterRow(middle_.data(), out_.data() + std::size_t(y) * std::size_t(to_.width()) * 3);
}

void LanczosFit::filterRow(const unsigned char* rgbx, unsigned char* rgb) const
{
    for (const Taps& taps : columns_) {
        const unsigned char* pixel = rgbx + std::size_t(taps.first) * 4;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        __m128i sum = _mm_set1_epi32(half);
        for (std::size_t i = 0; i < taps.weights.size(); i += 2, pixel += 8) {
            // Two pixels, their channels side by side: r0 r1 g0 g1 b0 b1 x0 x1.
            const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel));
            const __m128i paired = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
            const __m128i w = _mm_set1_epi32(int(quint16(taps.weights[i])) | (int(taps.weights[i + 1]) << 16));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(paired, w));
        }
        sum = _mm_srai_epi32(sum, weightBits);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, sum), zero));
        std::memcpy(rgb, &bytes, 3);
#else
        for (int c = 0; c < 3; ++c) {
            int sum = 0;
            for (std::size_t i = 0; i < taps.weights.size(); ++i)
                sum += taps.weights[i] * pixel[i * 4 + std::size_t(c)];
            rgb[c] = clamped(sum);
        }
#endif
        rgb += 3;
    }
}
