#include "photos/planes_conversion.h"

#include "photos/profile_conversion.h"

#include <algorithm>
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
// From RGB to luma and to colour differences, in 1 / 2^15: each set of
// weights adds up to one (a grey's luma is its level) or to naught (a
// grey has no colour), and the positive weights of a colour difference
// to a half, so that one made from levels is a level between 0 and 255.
constexpr int outFraction = 15;
constexpr int lumaOfRed = 9798, lumaOfGreen = 19235, lumaOfBlue = 3735; // 0.299, 0.587, 0.114
constexpr int blueOfRed = -5529, blueOfGreen = -10855, blueOfBlue = 16384; // -0.16874, -0.33126, 0.5
constexpr int redOfRed = 16384, redOfGreen = -13720, redOfBlue = -2664;    // 0.5, -0.41869, -0.08131
constexpr int colourCentre = (128 << outFraction) + (1 << (outFraction - 1)) - 1;
// How far a pixel's luma moves, in 1 / 2^6 of a level.
constexpr int moveFraction = 6;
constexpr int moveRounding = 1 << (outFraction - moveFraction - 1);
// Moves past the last colour sample: sixteen luma samples at a time read a group of eight.
constexpr std::size_t movesPast = 8;

unsigned char level(int value)
{
    return static_cast<unsigned char>(std::clamp(value, 0, 255));
}

int lumaOf(const unsigned char* rgb)
{
    return lumaOfRed * rgb[0] + lumaOfGreen * rgb[1] + lumaOfBlue * rgb[2];
}

// From a converted colour and the luma of its mean before: the colour
// differences, and how far the luma moved.
void convertedSample(const unsigned char* rgb, int meanLuma, unsigned char& blue, unsigned char& red, int16_t& move)
{
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    move = int16_t((lumaOf(rgb) - meanLuma + moveRounding) >> (outFraction - moveFraction));
    blue = static_cast<unsigned char>((blueOfRed * r + blueOfGreen * g + blueOfBlue * b + colourCentre) >> outFraction);
    red = static_cast<unsigned char>((redOfRed * r + redOfGreen * g + redOfBlue * b + colourCentre) >> outFraction);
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

// convertedSample() for eight samples at a time, with the same sums;
// returns how many are done.
int convertedEights(const unsigned char* rgb, const int* meanLumas, int count, unsigned char* blue,
                    unsigned char* red, int16_t* moves)
{
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi32(colourCentre),
                  rounding = _mm_set1_epi32(moveRounding);
    // For two pixels of R, G, B and nothing in 16 bits each.
    const auto weightsOf = [](int r, int g, int b) {
        return _mm_set_epi16(0, short(b), short(g), short(r), 0, short(b), short(g), short(r));
    };
    const __m128i lumaWeights = weightsOf(lumaOfRed, lumaOfGreen, lumaOfBlue);
    const __m128i blueWeights = weightsOf(blueOfRed, blueOfGreen, blueOfBlue);
    const __m128i redWeights = weightsOf(redOfRed, redOfGreen, redOfBlue);
    // The weighed sums of four pixels, each in 16 bits as R, G, B, nothing:
    // two pixels' halves in each of `low` and `high`, added up.
    const auto sums = [](__m128i low, __m128i high, __m128i weights) {
        const __m128i a = _mm_madd_epi16(low, weights), b = _mm_madd_epi16(high, weights);
        const __m128i pairsA = _mm_add_epi32(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i pairsB = _mm_add_epi32(b, _mm_shuffle_epi32(b, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(pairsA), _mm_castsi128_ps(pairsB), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    int x = 0;
    // Each pixel read as four bytes: the last group stops a pixel short of the end.
    for (; x + 8 < count; x += 8) {
        alignas(16) uint32_t pixels[8];
        for (int i = 0; i < 8; ++i)
            std::memcpy(pixels + i, rgb + 3 * (x + i), 4);
        __m128i luma[2], blues[2], reds[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i four = _mm_load_si128(reinterpret_cast<const __m128i*>(pixels + 4 * half));
            const __m128i low = _mm_unpacklo_epi8(four, zero), high = _mm_unpackhi_epi8(four, zero);
            luma[half] = sums(low, high, lumaWeights);
            blues[half] = _mm_srai_epi32(_mm_add_epi32(sums(low, high, blueWeights), centre), outFraction);
            reds[half] = _mm_srai_epi32(_mm_add_epi32(sums(low, high, redWeights), centre), outFraction);
        }
        const auto moved = [&](int half) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(meanLumas + x + 4 * half));
            const __m128i change = _mm_add_epi32(_mm_sub_epi32(luma[half], before), rounding);
            return _mm_srai_epi32(change, outFraction - moveFraction);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(moves + x), _mm_packs_epi32(moved(0), moved(1)));
        const auto bytes = [&](const __m128i* eight) {
            return _mm_packus_epi16(_mm_packs_epi32(eight[0], eight[1]), zero);
        };
        _mm_storel_epi64(reinterpret_cast<__m128i*>(blue + x), bytes(blues));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(red + x), bytes(reds));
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
    x = 0;
#if defined(__SSE2__)
    x = convertedEights(means_.data(), meanLumas_.data(), colours, blue, red, moves_.data());
#endif
    for (; x < colours; ++x)
        convertedSample(means_.data() + 3 * x, meanLumas_[std::size_t(x)], blue[x], red[x], moves_[std::size_t(x)]);
    moveLuma(upperLuma, moves_.data(), width_);
    if (lowerLuma != nullptr)
        moveLuma(lowerLuma, moves_.data(), width_);
}
