// LanczosFit's loops on 256-bit registers, compiled for AVX2 function by
// function, so that the rest of the program runs on any x86-64 and these
// only once the processor says it has AVX2.
#include "photos/lanczos_rows.h"

#if defined(KELVORA_LANCZOS_AVX2)

#include <cstring>
#include <immintrin.h>

namespace lanczos {

namespace {

constexpr int down = weightBits - middleBits;
constexpr int shift = weightBits + middleBits;

// As sse2Vertical(), 32 bytes at a time: the unpacking and packing keep
// to each 128-bit half, which the last step puts back in order.
__attribute__((target("avx2"))) void avx2Vertical(const unsigned char* const* rows, const int32_t* pairs,
                                                  std::size_t pairCount, std::size_t bytes, int16_t* middle)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rounding = _mm256_set1_epi32(1 << (down - 1));
    for (std::size_t k = 0; k < bytes; k += 32) {
        __m256i sums[4] = {rounding, rounding, rounding, rounding};
        for (std::size_t i = 0; i < pairCount; ++i) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * i] + k));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2 * i + 1] + k));
            const __m256i w = _mm256_set1_epi32(pairs[i]);
            const __m256i low = _mm256_unpacklo_epi8(a, b), high = _mm256_unpackhi_epi8(a, b);
            sums[0] = _mm256_add_epi32(sums[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), w));
            sums[1] = _mm256_add_epi32(sums[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), w));
            sums[2] = _mm256_add_epi32(sums[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), w));
            sums[3] = _mm256_add_epi32(sums[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), w));
        }
        // Bytes 0-7 and 16-23, then 8-15 and 24-31.
        const __m256i first =
            _mm256_packs_epi32(_mm256_srai_epi32(sums[0], down), _mm256_srai_epi32(sums[1], down));
        const __m256i second =
            _mm256_packs_epi32(_mm256_srai_epi32(sums[2], down), _mm256_srai_epi32(sums[3], down));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(middle + k), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(middle + k + 16),
                            _mm256_permute2x128_si256(first, second, 0x31));
    }
}

// One column's sums of four taps at a time, from `pairs`: the channels
// of the column's first two pixels side by side, then those of the next
// two, and so on; against the first pair of weights in the low 128-bit
// half and the second in the high one.
__attribute__((target("avx2"))) inline __m256i columnSums(const int16_t* pairs, const Taps& column)
{
    const int32_t* pair = column.pairs.data();
    const int32_t* const end = pair + column.pairs.size();
    __m256i sums = _mm256_setzero_si256();
    for (; pair != end; pair += 2, pairs += 16) {
        const __m256i four = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs));
        const __m256i w = _mm256_blend_epi32(_mm256_set1_epi32(pair[0]), _mm256_set1_epi32(pair[1]), 0xF0);
        sums = _mm256_add_epi32(sums, _mm256_madd_epi16(four, w));
    }
    return sums;
}

// The row paired once for every column, rather than in each column's
// loop: pixels 0 and 1, 2 and 3... side by side in `even`, 1 and 2, 3 and
// 4... in `odd`, eight values a pair. A column starting at pixel f reads
// from 4 f in the first, or 4 (f - 1) in the second.
// Eight values from `low` in the low half, eight from `high` in the high one.
__attribute__((target("avx2"))) inline __m256i halves(const int16_t* low, const int16_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) void pairUp(const int16_t* middle, std::size_t pixels, int16_t* even, int16_t* odd)
{
    // r0 g0 b0 r1 g1 b1 r2 g2 into r0 r1 g0 g1 b0 b1 r0 r0, in each half.
    const __m256i order = _mm256_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, 0, 1, 0, 1, //
                                           0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, 0, 1, 0, 1);
    for (std::size_t p = 0; p < pixels; p += 4) {
        const int16_t* at = middle + p * 3;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(even + p * 4), _mm256_shuffle_epi8(halves(at, at + 6), order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(odd + p * 4),
                            _mm256_shuffle_epi8(halves(at + 3, at + 9), order));
    }
}

// Two columns at a time, whose sums are finished together: the halves of
// each added, rounded, shifted and packed in one register.
__attribute__((target("avx2"))) void avx2Horizontal(const int16_t* middle, std::size_t pixels, int16_t* scratch,
                                                    const Taps* columns, std::size_t count, unsigned char* out)
{
    int16_t* const even = scratch;
    int16_t* const odd = scratch + pixels * 4;
    pairUp(middle, pixels, even, odd);
    const auto pairedAt = [&](const Taps& column) {
        const std::size_t first = std::size_t(column.first);
        return first % 2 == 0 ? even + first * 4 : odd + (first - 1) * 4;
    };
    const __m256i zero = _mm256_setzero_si256();
    const __m256i halfway = _mm256_set1_epi32(1 << (shift - 1));
    const Taps* column = columns;
    for (; columns + count - column >= 2; column += 2, out += 6) {
        const __m256i a = columnSums(pairedAt(column[0]), column[0]);
        const __m256i b = columnSums(pairedAt(column[1]), column[1]);
        const __m256i sum = _mm256_add_epi32(
            halfway, _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31)));
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(_mm256_srai_epi32(sum, shift), zero), zero);
        const int first = _mm256_extract_epi32(bytes, 0), second = _mm256_extract_epi32(bytes, 4);
        std::memcpy(out, &first, 3);
        std::memcpy(out + 3, &second, 3);
    }
    if (column != columns + count) {
        const __m256i a = columnSums(pairedAt(*column), *column);
        const __m256i sum = _mm256_add_epi32(halfway, _mm256_add_epi32(a, _mm256_permute2x128_si256(a, a, 0x11)));
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(_mm256_srai_epi32(sum, shift), zero), zero);
        const int rgbx = _mm256_extract_epi32(bytes, 0);
        std::memcpy(out, &rgbx, 3);
    }
}

// Eight output samples at a time, each from sixteen values of `middle`
// and its weights at a time; the eight sums added across in pairs, then
// the two halves of the register put in order.
template <std::size_t fixedTaps>
__attribute__((target("avx2"))) void avx2PlaneColumnsOf(const int16_t* middle, const int* first,
                                                        const int16_t* weights, std::size_t taps, std::size_t count,
                                                        unsigned char* out)
{
    const std::size_t n = fixedTaps != 0 ? fixedTaps : taps;
    const __m256i halfway = _mm256_set1_epi32(1 << (shift - 1));
    for (std::size_t x = 0; x < count; x += 8) {
        __m256i sums[8];
        for (std::size_t c = 0; c < 8; ++c) {
            const int16_t* samples = middle + first[x + c];
            const int16_t* w = weights + (x + c) * n;
            __m256i sum = _mm256_setzero_si256();
            std::size_t i = 0;
            for (; i + 16 <= n; i += 16)
                sum = _mm256_add_epi32(
                    sum, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i))));
            if (i < n) // eight left
                sum = _mm256_add_epi32(
                    sum, _mm256_set_m128i(_mm_setzero_si128(),
                                          _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)),
                                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)))));
            sums[c] = sum;
        }
        // Sums 0 to 3 in the low half and again, other parts, in the high
        // one; the same for 4 to 7.
        const __m256i low = _mm256_hadd_epi32(_mm256_hadd_epi32(sums[0], sums[1]), _mm256_hadd_epi32(sums[2], sums[3]));
        const __m256i high = _mm256_hadd_epi32(_mm256_hadd_epi32(sums[4], sums[5]), _mm256_hadd_epi32(sums[6], sums[7]));
        const __m256i total = _mm256_add_epi32(
            halfway, _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31)));
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(total, shift), _mm256_setzero_si256());
        // Words 0-3 in the low half, 4-7 in the high one.
        const __m128i eight = _mm_packus_epi16(
            _mm_unpacklo_epi64(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), eight);
    }
}

__attribute__((target("avx2"))) void avx2PlaneColumns(const int16_t* middle, const int* first, const int16_t* weights,
                                                      std::size_t taps, std::size_t count, unsigned char* out)
{
    switch (taps) {
    case 16:
        return avx2PlaneColumnsOf<16>(middle, first, weights, taps, count, out);
    case 24:
        return avx2PlaneColumnsOf<24>(middle, first, weights, taps, count, out);
    default:
        return avx2PlaneColumnsOf<0>(middle, first, weights, taps, count, out);
    }
}

} // namespace

Kernels avx2Kernels()
{
    return {"AVX2", avx2Vertical, avx2Horizontal, avx2PlaneColumns};
}

} // namespace lanczos

#endif
