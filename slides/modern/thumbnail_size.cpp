/*
 * Scales both sides by one factor, the smallest of the box's two ratios and 1.
 */
#include "slides/modern/thumbnail_size.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int boxWidth = 480;
constexpr int boxHeight = 320;

int scaled(int side, double scale)
{
    // A 10000 x 10 strip scales to 480 x 0.48, which would round to 0.
    return std::max(1, int(std::lround(side * scale)));
}

} // namespace

QSize thumbnailSize(int width, int height)
{
    const double scale = std::min({1.0, double(boxWidth) / width, double(boxHeight) / height});
    return {scaled(width, scale), scaled(height, scale)};
}
