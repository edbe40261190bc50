#include "photos/upright_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The stored pixel each upright one comes from: column `x` of the upright
// picture's row `y` is stored at (sx, sy) = (a x + b y + c, d x + e y + f).
struct Mapping {
    int a, b, c, d, e, f;
};

Mapping mappingFor(int orientation, int width, int height)
{
    const int w = width - 1, h = height - 1;
    switch (orientation) {
    case 2: return {-1, 0, w, 0, 1, 0};  // mirrored left to right
    case 3: return {-1, 0, w, 0, -1, h}; // upside down
    case 4: return {1, 0, 0, 0, -1, h};  // mirrored top to bottom
    case 5: return {0, 1, 0, 1, 0, 0};   // mirrored along the diagonal
    case 6: return {0, 1, 0, -1, 0, h};  // on its left side: turned a quarter clockwise
    case 7: return {0, -1, w, -1, 0, h}; // mirrored along the other diagonal
    case 8: return {0, -1, w, 1, 0, 0};  // on its right side: turned a quarter anticlockwise
    default: return {1, 0, 0, 0, 1, 0};
    }
}

template <int channels>
void turn(const unsigned char* from, QSize stored, unsigned char* to, QSize upright, const Mapping& m)
{
    const std::ptrdiff_t stride = std::ptrdiff_t(stored.width()) * channels;
    for (int y = 0; y < upright.height(); ++y) {
        // Along an upright row the stored position moves by (a, d) pixels.
        const unsigned char* source = from + std::ptrdiff_t(m.e * y + m.f) * stride + std::ptrdiff_t(m.b * y + m.c) * channels;
        const std::ptrdiff_t step = std::ptrdiff_t(m.d) * stride + std::ptrdiff_t(m.a) * channels;
        for (int x = 0; x < upright.width(); ++x, source += step, to += channels)
            std::memcpy(to, source, channels);
    }
}

#if defined(__SSE2__)

// A plane turned a quarter either way or mirrored along a diagonal (each
// upright row a stored column), eight by eight samples at a time: eight
// stored rows of eight samples read, transposed in registers, written as
// eight upright rows. What is left of the right and bottom edges goes one
// sample at a time.
void turnAcross(const unsigned char* from, QSize stored, unsigned char* to, QSize upright, const Mapping& m)
{
    const std::ptrdiff_t width = upright.width(), fromWidth = stored.width();
    const int fullWidth = upright.width() / 8 * 8, fullHeight = upright.height() / 8 * 8;
    const auto at = [&](int x, int y) {
        return from + std::ptrdiff_t(m.d * x + m.e * y + m.f) * fromWidth + (m.a * x + m.b * y + m.c);
    };
    for (int y = 0; y < fullHeight; y += 8) {
        // The eight stored columns of upright rows y to y + 7, from the leftmost.
        const int first = std::min(m.b * y + m.c, m.b * (y + 7) + m.c);
        for (int x = 0; x < fullWidth; x += 8) {
            __m128i rows[8];
            for (int j = 0; j < 8; ++j)
                rows[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                    from + std::ptrdiff_t(m.d * (x + j) + m.f) * fromWidth + first));
            const __m128i a = _mm_unpacklo_epi8(rows[0], rows[1]), b = _mm_unpacklo_epi8(rows[2], rows[3]),
                          c = _mm_unpacklo_epi8(rows[4], rows[5]), d = _mm_unpacklo_epi8(rows[6], rows[7]);
            const __m128i ab0 = _mm_unpacklo_epi16(a, b), ab1 = _mm_unpackhi_epi16(a, b);
            const __m128i cd0 = _mm_unpacklo_epi16(c, d), cd1 = _mm_unpackhi_epi16(c, d);
            // Column i of the stored block, the samples of upright row
            // y + i or y + 7 - i, in pairs.
            const __m128i columns[4] = {_mm_unpacklo_epi32(ab0, cd0), _mm_unpackhi_epi32(ab0, cd0),
                                        _mm_unpacklo_epi32(ab1, cd1), _mm_unpackhi_epi32(ab1, cd1)};
            for (int i = 0; i < 8; ++i) {
                const __m128i pair = columns[i / 2];
                const __m128i column = i % 2 == 0 ? pair : _mm_unpackhi_epi64(pair, pair);
                const int row = m.b > 0 ? y + i : y + 7 - i;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to + std::ptrdiff_t(row) * width + x), column);
            }
        }
    }
    for (int y = 0; y < upright.height(); ++y)
        for (int x = y < fullHeight ? fullWidth : 0; x < upright.width(); ++x)
            to[std::ptrdiff_t(y) * width + x] = *at(x, y);
}

#endif

} // namespace

QSize turnUpright(std::vector<unsigned char>& pixels, QSize size, int channels, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return size;
    const QSize upright = orientation >= 5 ? size.transposed() : size;
    std::vector<unsigned char> turned(pixels.size());
    const Mapping m = mappingFor(orientation, size.width(), size.height());
    if (channels == 3)
        turn<3>(pixels.data(), size, turned.data(), upright, m);
#if defined(__SSE2__)
    else if (orientation >= 5)
        turnAcross(pixels.data(), size, turned.data(), upright, m);
#endif
    else
        turn<1>(pixels.data(), size, turned.data(), upright, m);
    pixels = std::move(turned);
    return upright;
}
