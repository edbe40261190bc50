#pragma once

// The inner loops of LanczosFit, one set for each instruction set, which
// all give the same bytes: the fixed-point sums are the same, only how
// many are made at once differs.
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lanczos {

// Weights in 1 / 2^weightBits; the vertical filter's sums keep middleBits
// bits of fraction for the horizontal one.
inline constexpr int weightBits = 14;
inline constexpr int middleBits = 6;

// One output position's filter: the first input pixel (or row) it reads,
// and its weights two by two, the first of each pair in the low half.
// Columns have a multiple of four weights, rows a multiple of two; the
// weights past the filter's own are nothing.
struct Taps {
    int first = 0;
    std::vector<int32_t> pairs;
};

// Whether the output row of `taps` can be made once `received` of the
// `height` input rows came: the last one it reads is in.
inline bool rowReady(const Taps& taps, int received, int height)
{
    const int last = taps.first + int(taps.pairs.size() * 2);
    return (last < height ? last : height) <= received;
}

// Points `read` at the input rows the output row of `taps` weighs, among
// `held`: `heldRows` rows of `rowBytes`, input row r at r % heldRows. The
// weights of nothing past the last of the `height` rows read that last one again.
inline void pointRowsRead(const Taps& taps, int height, const unsigned char* held, std::size_t rowBytes, int heldRows,
                          const unsigned char** read)
{
    for (std::size_t i = 0; i < taps.pairs.size() * 2; ++i) {
        const int row = taps.first + int(i) < height ? taps.first + int(i) : height - 1;
        read[i] = held + rowBytes * std::size_t(row % heldRows);
    }
}

struct Kernels {
    const char* name;
    // `bytes` (a multiple of 32) of the rows rows[0], rows[1], ... weighed
    // by `pairs` (`pairCount` of them, two rows each), in 1 / 2^middleBits.
    void (*vertical)(const unsigned char* const* rows, const int32_t* pairs, std::size_t pairCount, std::size_t bytes,
                     int16_t* middle);
    // Each of `count` columns of `middle` (`pixels` pixels of three values,
    // a multiple of four of them and sixteen values more readable, reaching
    // past every column's weights) into three bytes of `out`; `scratch`
    // room for 8 * `pixels` values the loop may use.
    void (*horizontal)(const int16_t* middle, std::size_t pixels, int16_t* scratch, const Taps* columns,
                       std::size_t count, unsigned char* out);
    // A plane's row (PlaneFit): each of `count` output samples, a multiple
    // of eight, the sum of its `taps` weights, a multiple of eight, at
    // `weights` + x * taps, against as many values of `middle` from
    // first[x], into a byte of `out`.
    void (*planeColumns)(const int16_t* middle, const int* first, const int16_t* weights, std::size_t taps,
                         std::size_t count, unsigned char* out);
};

#if defined(__SSE2__)
// Two pixels' channels side by side from two overlapping loads: r0 g0 b0
// r1 and r1 g1 b1 r2 into r0 r1 g0 g1 b0 b1 r1 r2, whose last two, weighed
// into the fourth sum, are never used.
inline __m128i pairedPixels(const int16_t* pixel)
{
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel + 3)));
}
#endif

// Plain C++, for every machine.
Kernels plainKernels();
// Those this machine runs, the fastest first, plainKernels() last.
std::vector<Kernels> machineKernels();

#if defined(__SSE2__)
Kernels sse2Kernels();
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define KELVORA_LANCZOS_AVX2 1
// Only where __builtin_cpu_supports("avx2").
Kernels avx2Kernels();
#endif

} // namespace lanczos
