#pragma once

// The inner loops of LanczosFit, one set for each instruction set, which
// all give the same bytes: the fixed-point sums are the same, only how
// many are made at once differs.
#include <cstddef>
#include <cstdint>
#include <vector>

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

struct Kernels {
    const char* name;
    // `bytes` (a multiple of 32) of the rows rows[0], rows[1], ... weighed
    // by `pairs` (`pairCount` of them, two rows each), in 1 / 2^middleBits.
    void (*vertical)(const unsigned char* const* rows, const int32_t* pairs, std::size_t pairCount, std::size_t bytes,
                     int16_t* middle);
    // Each of `count` columns of `middle` (`pixels` pixels of four values,
    // the fourth ignored, a multiple of four of them and four more readable,
    // reaching past every column's weights) into three bytes of `out`;
    // `scratch` room for 8 * `pixels` values the loop may use.
    void (*horizontal)(const int16_t* middle, std::size_t pixels, int16_t* scratch, const Taps* columns,
                       std::size_t count, unsigned char* out);
};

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
