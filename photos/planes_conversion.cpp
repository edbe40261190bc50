#include "photos/planes_conversion.h"

#include "photos/profile_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The JFIF YCbCr, both ways. From colour differences to RGB, in 1 / 2^14.
constexpr int inFraction = 14;
constexpr int redFromRed = 22970;    // 1.402
constexpr int greenFromBlue = -5638; // -0.344136
constexpr int greenFromRed = -11700; // -0.714136
constexpr int blueFromBlue = 29032;  // 1.772
// From RGB to luma, in 1 / 2^15 (weights adding up to one exactly, so that
// a grey's luma is its level), and to colour differences, in 1 / 2^16.
constexpr int lumaFraction = 15;
constexpr int lumaOfRed = 9798, lumaOfGreen = 19235, lumaOfBlue = 3735; // 0.299, 0.587, 0.114
constexpr int colourFraction = 16;
constexpr int blueOfRed = -11059, blueOfGreen = -21709, blueOfBlue = 32768; // -0.16874, -0.33126, 0.5
constexpr int redOfRed = 32768, redOfGreen = -27439, redOfBlue = -5329;     // 0.5, -0.41869, -0.08131
// How far a pixel's luma moves, in 1 / 2^6 of a level.
constexpr int moveFraction = 6;

unsigned char level(int value)
{
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

// Each weight times every level, so that a sum of three is three loads.
struct Weights {
    std::array<int, 256> lumaRed, lumaGreen, lumaBlue, blueRed, blueGreen, blueBlue, redRed, redGreen, redBlue;
};

constexpr Weights weightsOfLevels()
{
    Weights w{};
    for (int v = 0; v < 256; ++v) {
        const auto i = std::size_t(v);
        w.lumaRed[i] = lumaOfRed * v, w.lumaGreen[i] = lumaOfGreen * v, w.lumaBlue[i] = lumaOfBlue * v;
        w.blueRed[i] = blueOfRed * v, w.blueGreen[i] = blueOfGreen * v, w.blueBlue[i] = blueOfBlue * v;
        w.redRed[i] = redOfRed * v, w.redGreen[i] = redOfGreen * v, w.redBlue[i] = redOfBlue * v;
    }
    return w;
}

constexpr Weights weights = weightsOfLevels();

int lumaOf(const unsigned char* rgb)
{
    return weights.lumaRed[rgb[0]] + weights.lumaGreen[rgb[1]] + weights.lumaBlue[rgb[2]];
}

// The sample `x`'s mean colour in RGB, one sample at a time: `sum` the sum
// of the luma it covers, of `pixels` pixels (1, 2 or 4).
void meanColour(int sum, int pixels, int blue, int red, unsigned char* rgb)
{
    const int shift = pixels == 4 ? 2 : pixels == 2 ? 1 : 0;
    const int y = sum << (inFraction - shift), cb = blue - 128, cr = red - 128;
    constexpr int rounding = 1 << (inFraction - 1);
    rgb[0] = level((y + redFromRed * cr + rounding) >> inFraction);
    rgb[1] = level((y + greenFromBlue * cb + greenFromRed * cr + rounding) >> inFraction);
    rgb[2] = level((y + blueFromBlue * cb + rounding) >> inFraction);
}

#if defined(__SSE2__)

// The mean colours of eight samples at a time and their lumas, with the
// same sums as one at a time, for as many whole groups of eight as the
// rows have two luma columns for; returns how many samples are done.
int meanColourEights(const unsigned char* upper, const unsigned char* lower, const unsigned char* blue,
                     const unsigned char* red, int width, unsigned char* rgb, int* lumas)
{
    const __m128i low = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128),
                  rounding = _mm_set1_epi32(1 << (inFraction - 1)), top = _mm_set1_epi16(255);
    const __m128i toRed = _mm_set_epi16(redFromRed, 0, redFromRed, 0, redFromRed, 0, redFromRed, 0);
    const __m128i toGreen = _mm_set_epi16(greenFromRed, greenFromBlue, greenFromRed, greenFromBlue, greenFromRed,
                                          greenFromBlue, greenFromRed, greenFromBlue);
    const __m128i toBlue = _mm_set_epi16(0, blueFromBlue, 0, blueFromBlue, 0, blueFromBlue, 0, blueFromBlue);
    const __m128i redGreenLuma = _mm_set_epi16(lumaOfGreen, lumaOfRed, lumaOfGreen, lumaOfRed, lumaOfGreen, lumaOfRed,
                                               lumaOfGreen, lumaOfRed);
    const __m128i blueLuma = _mm_set_epi16(0, lumaOfBlue, 0, lumaOfBlue, 0, lumaOfBlue, 0, lumaOfBlue);
    // The sums of each two neighbouring samples of sixteen.
    const auto pairs = [&](const unsigned char* row) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        return _mm_add_epi16(_mm_and_si128(bytes, low), _mm_srli_epi16(bytes, 8));
    };
    int x = 0;
    for (; 2 * (x + 8) <= width; x += 8) {
        // Four pixels' luma: a single row counts twice.
        const __m128i upperPairs = pairs(upper + 2 * x);
        const __m128i sums = _mm_add_epi16(upperPairs, lower != nullptr ? pairs(lower + 2 * x) : upperPairs);
        // The mean in 1 / 2^14 is the sum of four in 1 / 2^12.
        const __m128i yLow = _mm_slli_epi32(_mm_unpacklo_epi16(sums, zero), inFraction - 2);
        const __m128i yHigh = _mm_slli_epi32(_mm_unpackhi_epi16(sums, zero), inFraction - 2);
        const auto centred = [&](const unsigned char* samples) {
            return _mm_sub_epi16(
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + x)), zero), centre);
        };
        const __m128i cb = centred(blue), cr = centred(red);
        const __m128i pairsLow = _mm_unpacklo_epi16(cb, cr), pairsHigh = _mm_unpackhi_epi16(cb, cr);
        const auto channel = [&](__m128i y, __m128i differences, __m128i w) {
            return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(y, _mm_madd_epi16(differences, w)), rounding),
                                  inFraction);
        };
        // Eight levels of one colour, clamped, in 16 bits.
        const auto levels = [&](__m128i w) {
            const __m128i words = _mm_packs_epi32(channel(yLow, pairsLow, w), channel(yHigh, pairsHigh, w));
            return _mm_min_epi16(_mm_max_epi16(words, zero), top);
        };
        const __m128i r = levels(toRed), g = levels(toGreen), b = levels(toBlue);
        const __m128i redGreenLow = _mm_unpacklo_epi16(r, g), redGreenHigh = _mm_unpackhi_epi16(r, g);
        const __m128i blueLow = _mm_unpacklo_epi16(b, zero), blueHigh = _mm_unpackhi_epi16(b, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lumas + x),
                         _mm_add_epi32(_mm_madd_epi16(redGreenLow, redGreenLuma), _mm_madd_epi16(blueLow, blueLuma)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lumas + x + 4),
                         _mm_add_epi32(_mm_madd_epi16(redGreenHigh, redGreenLuma), _mm_madd_epi16(blueHigh, blueLuma)));
        // Each pixel in four bytes, the last one nothing, written three bytes
        // apart: the next pixel's bytes go over the fourth.
        const __m128i redGreen = _mm_packus_epi16(redGreenLow, redGreenHigh);
        const __m128i blueNone = _mm_packus_epi16(blueLow, blueHigh);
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

// Moves the luma of sixteen pixels at a time, two by two, by `moves` (in
// 1 / 2^6 of a level); returns how many luma columns are done.
int moveLumaSixteens(unsigned char* luma, const int16_t* moves, int width)
{
    const __m128i zero = _mm_setzero_si128(), rounding = _mm_set1_epi16(1 << (moveFraction - 1));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(moves + x / 2));
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x));
        const auto moved = [&](__m128i samples, __m128i by) {
            const __m128i fine = _mm_slli_epi16(samples, moveFraction);
            return _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(fine, by), rounding), moveFraction);
        };
        const __m128i left = moved(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi16(eight, eight));
        const __m128i right = moved(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi16(eight, eight));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + x), _mm_packus_epi16(left, right));
    }
    return x;
}

#endif

void moveLuma(unsigned char* luma, const int16_t* moves, int width)
{
    int x = 0;
#if defined(__SSE2__)
    x = moveLumaSixteens(luma, moves, width);
#endif
    constexpr int rounding = 1 << (moveFraction - 1);
    for (; x < width; ++x)
        luma[x] = level(((luma[x] << moveFraction) + moves[x / 2] + rounding) >> moveFraction);
}

} // namespace

namespace {

// Past the last colour sample: the luma's sixteen at a time read a group of eight moves.
constexpr std::size_t movesPast = 8;

} // namespace

PlanesConversion::PlanesConversion(const ProfileConversion& toSrgb, int width)
    : toSrgb_(toSrgb), width_(width), means_(std::size_t((width + 1) / 2) * 3),
      meanLumas_(std::size_t((width + 1) / 2)), moves_(std::size_t((width + 1) / 2) + movesPast)
{
}

long long PlanesConversion::heldBytes(int width)
{
    const std::size_t colours = std::size_t(width + 1) / 2;
    return static_cast<long long>(colours * (3 + sizeof(int)) + (colours + movesPast) * sizeof(int16_t));
}

void PlanesConversion::convertRows(unsigned char* upperLuma, unsigned char* lowerLuma, unsigned char* blue,
                                   unsigned char* red)
{
    const int colours = (width_ + 1) / 2;
    int x = 0;
#if defined(__SSE2__)
    x = meanColourEights(upperLuma, lowerLuma, blue, red, width_, means_.data(), meanLumas_.data());
#endif
    for (; x < colours; ++x) {
        const bool two = 2 * x + 1 < width_;
        int sum = upperLuma[2 * x] + (two ? upperLuma[2 * x + 1] : 0);
        sum += lowerLuma != nullptr ? lowerLuma[2 * x] + (two ? lowerLuma[2 * x + 1] : 0) : sum;
        unsigned char* rgb = means_.data() + 3 * x;
        meanColour(sum, two ? 4 : 2, blue[x], red[x], rgb);
        meanLumas_[std::size_t(x)] = lumaOf(rgb);
    }
    toSrgb_.convert(means_.data(), std::size_t(colours));
    // The weights of each colour difference add up to naught, its positive
    // ones to a half: from levels, it comes out a level between 0 and 255.
    constexpr int colourCentre = (128 << colourFraction) + (1 << (colourFraction - 1)) - 1;
    constexpr int moveRounding = 1 << (lumaFraction - moveFraction - 1);
    const unsigned char* rgb = means_.data();
    const int* meanLumas = meanLumas_.data();
    int16_t* moves = moves_.data();
    for (x = 0; x < colours; ++x, rgb += 3) {
        const int moved = lumaOf(rgb) - meanLumas[x];
        moves[x] = int16_t((moved + moveRounding) >> (lumaFraction - moveFraction));
        blue[x] = static_cast<unsigned char>(
            (weights.blueRed[rgb[0]] + weights.blueGreen[rgb[1]] + weights.blueBlue[rgb[2]] + colourCentre) >>
            colourFraction);
        red[x] = static_cast<unsigned char>(
            (weights.redRed[rgb[0]] + weights.redGreen[rgb[1]] + weights.redBlue[rgb[2]] + colourCentre) >>
            colourFraction);
    }
    moveLuma(upperLuma, moves_.data(), width_);
    if (lowerLuma != nullptr)
        moveLuma(lowerLuma, moves_.data(), width_);
}
