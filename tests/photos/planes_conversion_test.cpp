// Planes converted four pixels at a time must come near each pixel
// converted on its own, keep the luma of a conversion that changes nothing,
// and give the same bytes whether a row goes eight samples at a time or one.
#include "photos/planes_conversion.h"
#include "photos/profile_conversion.h"
#include "photos/reduced_jpeg.h"
#include "tests/photos/photo_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Two rows of luma and the row of each colour plane that covers them,
// each followed by samples of 255 that no conversion may read.
struct Rows {
    static constexpr std::size_t past = 16;
    int width;
    std::vector<unsigned char> upper, lower, blue, red;

    explicit Rows(int w)
        : width(w), upper(std::size_t(w) + past, 255), lower(upper), blue(std::size_t((w + 1) / 2) + past, 255),
          red(blue)
    {
    }
    bool operator==(const Rows&) const = default;
};

unsigned char level(double value)
{
    return static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
}

// Two rows of a photo's pixels as a JPEG stores them, colour at half size:
// a smooth reddish gradient with grain, a hard edge to a saturated green,
// then tinted near-black and near-white in turn.
Rows photoLike(int width)
{
    Rows rows(width);
    unsigned state = 4242;
    const auto grain = [&] {
        state = state * 1103515245u + 12345u;
        return double(state >> 28) - 8;
    };
    const std::size_t colours = std::size_t(width + 1) / 2;
    std::vector<double> blue(colours), red(colours);
    std::vector<int> counts(colours);
    for (std::vector<unsigned char>* luma : {&rows.upper, &rows.lower})
        for (int x = 0; x < width; ++x) {
            const double t = double(x) / width;
            double r = 30 + 190 * t, g = 200 - 160 * t, b = 60;
            if (x >= width / 2)
                r = 30, g = 200, b = 40;
            if (x >= 3 * width / 4)
                r = g = x % 2 == 0 ? 6 : 250, b = x % 2 == 0 ? 30 : 220;
            r = std::clamp(r + grain(), 0.0, 255.0), g = std::clamp(g + grain(), 0.0, 255.0);
            (*luma)[std::size_t(x)] = level(0.299 * r + 0.587 * g + 0.114 * b);
            blue[std::size_t(x / 2)] += -0.16874 * r - 0.33126 * g + 0.5 * b + 128;
            red[std::size_t(x / 2)] += 0.5 * r - 0.41869 * g - 0.08131 * b + 128;
            ++counts[std::size_t(x / 2)];
        }
    for (std::size_t x = 0; x < blue.size(); ++x) {
        rows.blue[x] = level(blue[x] / counts[x]);
        rows.red[x] = level(red[x] / counts[x]);
    }
    return rows;
}

void convert(const ProfileConversion& toSrgb, Rows& rows, bool lower)
{
    PlanesConversion(toSrgb, rows.width)
        .convertRows(rows.upper.data(), lower ? rows.lower.data() : nullptr, rows.blue.data(), rows.red.data());
}

} // namespace

TEST(PlanesConversion, EightSamplesAtATimeGiveTheBytesOfOneAtATime)
{
    const std::unique_ptr<ProfileConversion> p3 = ProfileConversion::between(builtInProfile("p3"), srgbProfile());
    ASSERT_NE(p3, nullptr);
    // 47 luma columns: two groups of eight samples, then eight alone, the
    // last covering one column; with two rows and with one.
    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "two rows" : "one row");
        Rows whole = photoLike(47);
        Rows alone = whole;
        convert(*p3, whole, lower);
        // Each sample in a conversion of its own one or two columns wide.
        for (int x = 0; x < 24; ++x)
            PlanesConversion(*p3, std::min(2, 47 - 2 * x))
                .convertRows(alone.upper.data() + 2 * x, lower ? alone.lower.data() + 2 * x : nullptr,
                             alone.blue.data() + x, alone.red.data() + x);
        EXPECT_TRUE(whole == alone);
    }
}

TEST(PlanesConversion, FourPixelsConvertedAsOneComeNearEachConvertedAlone)
{
    const std::unique_ptr<ProfileConversion> p3 = ProfileConversion::between(builtInProfile("p3"), srgbProfile());
    ASSERT_NE(p3, nullptr);
    const int width = 64;
    const Rows original = photoLike(width);
    Rows converted = original;
    convert(*p3, converted, true);
    int worstLuma = 0, worstColour = 0;
    for (int x = 0; x < width / 2; ++x) {
        // The block's four pixels decoded, each converted alone.
        double blueMean = 0, redMean = 0;
        for (const std::vector<unsigned char>* row : {&original.upper, &original.lower})
            for (const int column : {2 * x, 2 * x + 1}) {
                const double y = (*row)[std::size_t(column)], cb = original.blue[std::size_t(x)] - 128.0,
                             cr = original.red[std::size_t(x)] - 128.0;
                unsigned char rgb[3] = {level(y + 1.402 * cr), level(y - 0.344136 * cb - 0.714136 * cr),
                                        level(y + 1.772 * cb)};
                p3->convert(rgb, 1);
                const double luma = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
                const std::vector<unsigned char>& out = row == &original.upper ? converted.upper : converted.lower;
                worstLuma = std::max(worstLuma, std::abs(int(out[std::size_t(column)]) - int(level(luma))));
                blueMean += (-0.16874 * rgb[0] - 0.33126 * rgb[1] + 0.5 * rgb[2] + 128) / 4;
                redMean += (0.5 * rgb[0] - 0.41869 * rgb[1] - 0.08131 * rgb[2] + 128) / 4;
            }
        worstColour = std::max({worstColour, std::abs(int(converted.blue[std::size_t(x)]) - int(level(blueMean))),
                                std::abs(int(converted.red[std::size_t(x)]) - int(level(redMean)))});
    }
    EXPECT_LE(worstLuma, 3);
    EXPECT_LE(worstColour, 2);
    EXPECT_FALSE(converted == original) << "P3 left as it was";
}

TEST(PlanesConversion, AConversionThatChangesNothingKeepsEveryLuma)
{
    const std::unique_ptr<ProfileConversion> same = ProfileConversion::between(srgbProfile(), srgbProfile());
    ASSERT_NE(same, nullptr);
    for (const int width : {37, 64}) {
        // Colours RGB holds without clamping, so that they come back.
        Rows original = photoLike(width);
        for (std::vector<unsigned char>* luma : {&original.upper, &original.lower})
            std::for_each(luma->begin(), luma->begin() + width,
                          [](unsigned char& sample) { sample = std::clamp<unsigned char>(sample, 40, 200); });
        for (std::size_t x = 0; x < std::size_t(width + 1) / 2; ++x) {
            original.blue[x] = static_cast<unsigned char>(118 + x % 20);
            original.red[x] = static_cast<unsigned char>(138 - x % 20);
        }
        Rows converted = original;
        convert(*same, converted, true);
        EXPECT_TRUE(converted.upper == original.upper && converted.lower == original.lower) << width;
        // The colour differences through RGB and back: a level at most.
        for (std::size_t x = 0; x < std::size_t(width + 1) / 2; ++x) {
            EXPECT_LE(std::abs(int(converted.blue[x]) - int(original.blue[x])), 1) << x;
            EXPECT_LE(std::abs(int(converted.red[x]) - int(original.red[x])), 1) << x;
        }
    }
}
