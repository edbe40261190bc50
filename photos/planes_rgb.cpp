#include "photos/planes_rgb.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The colour differences' weights, in 1 / 2^14 (the JFIF ones).
constexpr int fraction = 14;
constexpr int redFromRed = 22970;        // 1.402
constexpr int greenFromBlue = -5638;     // -0.344136
constexpr int greenFromRed = -11700;     // -0.714136
constexpr int blueFromBlue = 29032;      // 1.772

unsigned char level(int value)
{
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

// Pixels [from, width) of one row, one at a time.
void convertPixels(const unsigned char* luma, const unsigned char* blue, const unsigned char* red, int from,
                   int width, unsigned char* rgb)
{
    constexpr int halfway = 1 << (fraction - 1);
    for (int x = from; x < width; ++x) {
        const int y = luma[x] << fraction, cb = blue[x / 2] - 128, cr = red[x / 2] - 128;
        rgb[3 * x] = level((y + redFromRed * cr + halfway) >> fraction);
        rgb[3 * x + 1] = level((y + greenFromBlue * cb + greenFromRed * cr + halfway) >> fraction);
        rgb[3 * x + 2] = level((y + blueFromBlue * cb + halfway) >> fraction);
    }
}

#if defined(__SSE2__)

// Eight pixels at a time, with the same sums as one at a time; returns
// where the pixels left to convert one at a time begin.
int convertEights(const unsigned char* luma, const unsigned char* blue, const unsigned char* red, int width,
                  unsigned char* rgb)
{
    const __m128i centre = _mm_set1_epi16(128), zero = _mm_setzero_si128(),
                  halfway = _mm_set1_epi32(1 << (fraction - 1));
    const __m128i toRed = _mm_set_epi16(redFromRed, 0, redFromRed, 0, redFromRed, 0, redFromRed, 0);
    const __m128i toGreen = _mm_set_epi16(greenFromRed, greenFromBlue, greenFromRed, greenFromBlue, greenFromRed,
                                          greenFromBlue, greenFromRed, greenFromBlue);
    const __m128i toBlue = _mm_set_epi16(0, blueFromBlue, 0, blueFromBlue, 0, blueFromBlue, 0, blueFromBlue);
    // Four pixels of one colour: luma in 32 bits plus the pairs of colour
    // differences times their weights.
    const auto channel = [&](__m128i y, __m128i pairs, __m128i weights) {
        return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(y, _mm_madd_epi16(pairs, weights)), halfway), fraction);
    };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i y16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x)), zero);
        const __m128i yLow = _mm_slli_epi32(_mm_unpacklo_epi16(y16, zero), fraction);
        const __m128i yHigh = _mm_slli_epi32(_mm_unpackhi_epi16(y16, zero), fraction);
        // Each of four colour samples twice, for the two pixels it covers.
        const auto twice = [&](const unsigned char* samples) {
            int four = 0;
            std::memcpy(&four, samples + x / 2, sizeof four);
            const __m128i bytes = _mm_cvtsi32_si128(four);
            return _mm_sub_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(bytes, bytes), zero), centre);
        };
        const __m128i cb = twice(blue), cr = twice(red);
        const __m128i pairsLow = _mm_unpacklo_epi16(cb, cr), pairsHigh = _mm_unpackhi_epi16(cb, cr);
        // The eight levels of one colour, a byte each, in the low half.
        const auto levels = [&](__m128i weights) {
            return _mm_packus_epi16(
                _mm_packs_epi32(channel(yLow, pairsLow, weights), channel(yHigh, pairsHigh, weights)), zero);
        };
        const __m128i redGreen = _mm_unpacklo_epi8(levels(toRed), levels(toGreen));
        const __m128i blueNone = _mm_unpacklo_epi8(levels(toBlue), zero);
        // Each pixel in four bytes, the last one nothing, written three bytes
        // apart: the next pixel's bytes go over the fourth.
        alignas(16) uint32_t pixels[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(redGreen, blueNone));
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 4), _mm_unpackhi_epi16(redGreen, blueNone));
        unsigned char* out = rgb + 3 * x;
        for (int i = 0; i < 7; ++i)
            std::memcpy(out + 3 * i, pixels + i, 4);
        std::memcpy(out + 21, pixels + 7, 3);
    }
    return x;
}

#endif

} // namespace

void rgbRowOfPlanes(const unsigned char* luma, const unsigned char* blue, const unsigned char* red, int width,
                    unsigned char* rgb)
{
    int done = 0;
#if defined(__SSE2__)
    done = convertEights(luma, blue, red, width, rgb);
#endif
    convertPixels(luma, blue, red, done, width, rgb);
}
