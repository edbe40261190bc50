#include "photos/upright_pixels.h"

#include <cstddef>
#include <cstring>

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
    else
        turn<1>(pixels.data(), size, turned.data(), upright, m);
    pixels = std::move(turned);
    return upright;
}
