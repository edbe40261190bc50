// Photos with a profile of primaries and curves are converted by tables
// of the program's own: as close to sRGB as libvips' own conversion, in
// floating point, makes them.
#include "photos/profile_conversion.h"
#include "photos/reduced_jpeg.h"
#include "tests/photos/photo_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every colour of a grid over the RGB cube, its steps uneven so that both
// ends and the near-black values are in it.
std::vector<unsigned char> colourGrid()
{
    std::vector<int> steps;
    for (int v = 0; v < 16; ++v)
        steps.push_back(v);
    for (int v = 19; v < 256; v += 9)
        steps.push_back(v);
    steps.push_back(255);
    std::vector<unsigned char> rgb;
    for (const int r : steps)
        for (const int g : steps)
            for (const int b : steps)
                rgb.insert(rgb.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                       static_cast<unsigned char>(b)});
    return rgb;
}

// `rgb` converted from the built-in profile `from` to sRGB by libvips, in floating point.
std::vector<unsigned char> libvipsConverted(const std::vector<unsigned char>& rgb, const char* from)
{
    const int pixels = int(rgb.size() / 3);
    const VipsImagePtr image(vips_image_new_from_memory_copy(rgb.data(), rgb.size(), pixels, 1, 3, VIPS_FORMAT_UCHAR));
    const VipsImagePtr converted = made([&](VipsImage** out) {
        return vips_icc_transform(image.get(), out, "srgb", "input_profile", from, "intent", VIPS_INTENT_RELATIVE,
                                  "depth", 8, nullptr);
    });
    size_t size = 0;
    auto* bytes = static_cast<unsigned char*>(vips_image_write_to_memory(converted.get(), &size));
    std::vector<unsigned char> out(bytes, bytes + size);
    g_free(bytes);
    return out;
}

TEST(ProfileConversion, DisplayP3ComesWithinALevelOfLibvipsConversionWhetherPixelsComeManyOrOne)
{
    const std::unique_ptr<ProfileConversion> conversion =
        ProfileConversion::between(builtInProfile("p3"), srgbProfile());
    ASSERT_NE(conversion, nullptr);
    EXPECT_TRUE(conversion->isMatrixShaper());
    const std::vector<unsigned char> grid = colourGrid();
    const std::vector<unsigned char> expected = libvipsConverted(grid, "p3");
    ASSERT_EQ(expected.size(), grid.size());
    std::vector<unsigned char> many = grid;
    conversion->convert(many.data(), many.size() / 3);
    int worst = 0, off = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        worst = std::max(worst, std::abs(int(many[i]) - int(expected[i])));
        off += many[i] != expected[i];
    }
    EXPECT_LE(worst, 1);
    EXPECT_LT(off, int(grid.size() / 20)) << "values off by a level";
    // One at a time goes another way through the same sums.
    std::vector<unsigned char> one = grid;
    for (std::size_t i = 0; i < one.size(); i += 3)
        conversion->convert(one.data() + i, 1);
    EXPECT_TRUE(one == many);
}

TEST(ProfileConversion, SrgbToItselfChangesNothing)
{
    const std::unique_ptr<ProfileConversion> conversion = ProfileConversion::between(srgbProfile(), srgbProfile());
    ASSERT_NE(conversion, nullptr);
    std::vector<unsigned char> all;
    for (int v = 0; v < 256 * 256 * 256; v += 7)
        all.insert(all.end(), {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                               static_cast<unsigned char>(v)});
    std::vector<unsigned char> converted = all;
    conversion->convert(converted.data(), converted.size() / 3);
    EXPECT_TRUE(converted == all);
}

TEST(ProfileConversion, AProfileThatCannotBeReadGivesNoConversion)
{
    EXPECT_EQ(ProfileConversion::between(QByteArray("not a profile"), srgbProfile()), nullptr);
}

} // namespace
