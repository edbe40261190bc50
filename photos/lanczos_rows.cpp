/*
 * Weighs rows of bytes into smaller rows in two fixed-point passes, written once in plain C++ and
 * once with SSE2. The vertical pass sums several input rows into one row of 16-bit values that
 * keep some fraction bits; a second pass sums stretches of that row into output bytes, either
 * three channels a pixel or one sample at a time. The functions share no state and work in the
 * caller's buffers, so the vertical pass has to run first. machineKernels() gathers the sets this
 * processor can run, and a caller picks one and calls through it.
 */
#include "photos/lanczos_rows.h"

#include <algorithm>
#include <cstring>

namespace lanczos {

namespace {

constexpr int down = weightBits - middleBits;
// Takes off the weights' scale and the fraction the vertical pass kept. With middle values in
// 1/64, a flat 200 becomes 12800 after the first pass and 200 again after the second, as each
// filter's weights sum to one.
constexpr int shift = weightBits + middleBits;

// A pair holds two signed 16-bit weights in one integer. The narrowing to int16_t brings back the
// sign: 0x0005FFFE gives -2 here and 5 from highWeight().
int32_t lowWeight(int32_t pair)
{
    return int16_t(uint16_t(uint32_t(pair) & 0xFFFFu));
}

int32_t highWeight(int32_t pair)
{
    return int16_t(uint16_t(uint32_t(pair) >> 16));
}

void plainVertical(const unsigned char* const* rows, const int32_t* pairs, std::size_t pairCount, std::size_t bytes,
                   int16_t* middle)
{
    for (std::size_t k = 0; k < bytes; ++k) {
        // Starting at half a unit of the result makes the shift round to nearest instead of down.
        // The result isn't clamped to a byte, since negative weights can take it below 0 or above
        // 255 and the second pass still needs the excess.
        int32_t sum = 1 << (down - 1);
        for (std::size_t i = 0; i < pairCount; ++i)
            sum += lowWeight(pairs[i]) * rows[2 * i][k] + highWeight(pairs[i]) * rows[2 * i + 1][k];
        middle[k] = static_cast<int16_t>(sum >> down);
    }
}

// The unnamed parameters, the pixel count and the scratch room, serve only sets that pair the row
// up beforehand. Pixels under padding weights are still read, so `middle` must extend past the
// row's end.
void plainHorizontal(const int16_t* middle, std::size_t, int16_t*, const Taps* columns, std::size_t count,
                     unsigned char* out)
{
    for (const Taps* column = columns; column != columns + count; ++column) {
        const int16_t* pixel = middle + std::size_t(column->first) * 3;
        int32_t sum[3] = {1 << (shift - 1), 1 << (shift - 1), 1 << (shift - 1)};
        for (const int32_t pair : column->pairs) {
            for (int c = 0; c < 3; ++c)
                sum[c] += lowWeight(pair) * pixel[c] + highWeight(pair) * pixel[3 + c];
            pixel += 6;
        }
        // Overshoot at sharp edges is cut only here: 259 becomes 255 and -3 becomes 0.
        for (int c = 0; c < 3; ++c)
            *out++ = static_cast<unsigned char>(std::clamp(sum[c] >> shift, 0, 255));
    }
}

// One output sample at a time.
void plainPlaneColumns(const int16_t* middle, const int* first, const int16_t* weights, std::size_t taps,
                       std::size_t count, unsigned char* out)
{
    for (std::size_t x = 0; x < count; ++x) {
        const int16_t* samples = middle + first[x];
        const int16_t* w = weights + x * taps;
        int32_t sum = 1 << (shift - 1);
        for (std::size_t i = 0; i < taps; ++i)
            sum += int32_t(w[i]) * samples[i];
        out[x] = static_cast<unsigned char>(std::clamp(sum >> shift, 0, 255));
    }
}

#if defined(__SSE2__)

// Two taps at a time through pmaddwd: the bytes of two rows, or the
// channels of two pixels, side by side against their two weights.
void sse2Vertical(const unsigned char* const* rows, const int32_t* pairs, std::size_t pairCount, std::size_t bytes,
                  int16_t* middle)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(1 << (down - 1));
    // Goes by whole registers, so with 20 bytes it reads 32 from each row and writes 32 values;
    // rows and `middle` need that room.
    for (std::size_t k = 0; k < bytes; k += 16) {
        __m128i sums[4] = {rounding, rounding, rounding, rounding};
        for (std::size_t i = 0; i < pairCount; ++i) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * i] + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * i + 1] + k));
            const __m128i w = _mm_set1_epi32(pairs[i]);
            // Interleaving gives a0 b0 a1 b1 and so on; widened with zeros, each a and b lie
            // against the low and high weight of the pair, and one madd yields their weighted sum.
            const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
            sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), w));
            sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), w));
            sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), w));
            sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(middle + k),
                         _mm_packs_epi32(_mm_srai_epi32(sums[0], down), _mm_srai_epi32(sums[1], down)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(middle + k + 8),
                         _mm_packs_epi32(_mm_srai_epi32(sums[2], down), _mm_srai_epi32(sums[3], down)));
    }
}

// Four taps at a time, in two sums.
void sse2Horizontal(const int16_t* middle, std::size_t, int16_t*, const Taps* columns, std::size_t count,
                    unsigned char* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i halfway = _mm_set1_epi32(1 << (shift - 1));
    for (const Taps* column = columns; column != columns + count; ++column) {
        const int16_t* pixel = middle + std::size_t(column->first) * 3;
        const int32_t* pair = column->pairs.data();
        const int32_t* const end = pair + column->pairs.size();
        // The rounding goes into one sum only, as the two are added together afterwards.
        __m128i even = halfway, odd = zero;
        // Steps by two pairs and stops only on equality, so a column's number of pairs must be
        // even.
        for (; pair != end; pair += 2, pixel += 12) {
            even = _mm_add_epi32(even, _mm_madd_epi16(pairedPixels(pixel), _mm_set1_epi32(pair[0])));
            odd = _mm_add_epi32(odd, _mm_madd_epi16(pairedPixels(pixel + 6), _mm_set1_epi32(pair[1])));
        }
        const __m128i sum = _mm_add_epi32(even, odd);
        // The two saturating packs do the clamping to 0-255 that the plain loop does with
        // std::clamp.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(sum, shift), zero), zero);
        const int rgbx = _mm_cvtsi128_si32(bytes);
        // Three bytes only: a fourth would run past the end of the output at the last pixel.
        std::memcpy(out, &rgbx, 3);
        out += 3;
    }
}

// Four output samples at a time, each the sum of its weights against as
// many samples, eight at a time, the four sums then added across.
// `fixedTaps`, when not 0, is `taps` known when compiled, for the usual
// reductions.
template <std::size_t fixedTaps>
void sse2PlaneColumnsOf(const int16_t* middle, const int* first, const int16_t* weights, std::size_t taps,
                        std::size_t count, unsigned char* out)
{
    const __m128i halfway = _mm_set1_epi32(1 << (shift - 1));
    const __m128i zero = _mm_setzero_si128();
    const std::size_t n = fixedTaps != 0 ? fixedTaps : taps;
    // Works in fours, so `first`, `weights` and `out` must reach the next multiple of four: a
    // count of 10 reads 12 filters and writes 12 bytes. The taps must be a multiple of eight.
    for (std::size_t x = 0; x < count; x += 4) {
        __m128i sums[4];
        for (std::size_t c = 0; c < 4; ++c) {
            const int16_t* samples = middle + first[x + c];
            const int16_t* w = weights + (x + c) * n;
            __m128i sum = _mm_setzero_si128();
            for (std::size_t i = 0; i < n; i += 8)
                sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)),
                                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i))));
            sums[c] = sum;
        }
        // Adds across by transposing: `ab` holds halves of sums 0 and 1, `cd` those of 2 and 3,
        // and joining their low and high parts leaves one total per sample, in order.
        const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(sums[0], sums[1]), _mm_unpackhi_epi32(sums[0], sums[1]));
        const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(sums[2], sums[3]), _mm_unpackhi_epi32(sums[2], sums[3]));
        const __m128i total =
            _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd)), halfway);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(total, shift), zero), zero);
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + x, &four, 4);
    }
}

void sse2PlaneColumns(const int16_t* middle, const int* first, const int16_t* weights, std::size_t taps,
                      std::size_t count, unsigned char* out)
{
    switch (taps) {
    case 8:
        return sse2PlaneColumnsOf<8>(middle, first, weights, taps, count, out);
    case 16:
        return sse2PlaneColumnsOf<16>(middle, first, weights, taps, count, out);
    case 24:
        return sse2PlaneColumnsOf<24>(middle, first, weights, taps, count, out);
    default:
        return sse2PlaneColumnsOf<0>(middle, first, weights, taps, count, out);
    }
}

#endif

} // namespace

Kernels plainKernels()
{
    return {"plain", plainVertical, plainHorizontal, plainPlaneColumns};
}

#if defined(__SSE2__)
Kernels sse2Kernels()
{
    return {"SSE2", sse2Vertical, sse2Horizontal, sse2PlaneColumns};
}
#endif

// Fastest registers first, since LanczosFit takes the front one by default; the plain set is added
// last in every build, so the list is never empty.
std::vector<Kernels> machineKernels()
{
    std::vector<Kernels> kernels;
#if defined(KELVORA_LANCZOS_AVX2)
    // Asked at run time, because AVX2 instructions would stop the program on a processor without
    // them.
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back(avx2Kernels());
#endif
#if defined(__SSE2__)
    kernels.push_back(sse2Kernels());
#endif
    kernels.push_back(plainKernels());
    return kernels;
}

} // namespace lanczos
