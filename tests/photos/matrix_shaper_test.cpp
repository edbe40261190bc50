/*
 * Runs one grid of RGB colours through a MatrixShaper and through an lcms2 transform built from
 * the same profile, then counts the bytes that differ.
 */
#include "photos/matrix_shaper.h"
#include "photos/reduced_jpeg.h"
#include "tests/photos/photo_fixtures.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <vector>

// Converted in tables, a profile of curves and a matrix gives what
// LittleCMS gives, level for level, over the whole cube of colours; one of
// another kind is left to LittleCMS.
TEST(MatrixShaper, ConvertsAsLittleCmsDoes)
{
    std::vector<unsigned char> cube;
    // Steps of 5, 3 and 7 give 52 x 86 x 37 = 165,464 colours; red and green reach 255, blue stops
    // at 252.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7)
                cube.insert(cube.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                         static_cast<unsigned char>(b)});
    for (const char* name : {"p3", "srgb"}) {
        SCOPED_TRACE(name);
        const QByteArray profile = builtInProfile(name);
        const std::shared_ptr<const MatrixShaper> shaper = matrixShaperToSrgb(profile);
        const std::shared_ptr<void> transform = transformToSrgb(profile);
        ASSERT_TRUE(shaper);
        ASSERT_TRUE(transform);
        std::vector<unsigned char> ours = cube, theirs = cube;
        shaper->convert(ours.data(), ours.size() / 3);
        cmsDoTransform(transform.get(), theirs.data(), theirs.data(), cmsUInt32Number(theirs.size() / 3));
        std::size_t differing = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
            differing += ours[i] != theirs[i];
        EXPECT_EQ(differing, 0u);
        // P3 must move some colours, or two conversions that both did nothing would pass.
        if (std::string(name) == "p3") {
            EXPECT_NE(ours, cube);
        }
    }
    EXPECT_FALSE(matrixShaperToSrgb(builtInProfile("cmyk")));
    EXPECT_FALSE(matrixShaperToSrgb(greyIccProfile()));
    // A hundred bytes end inside the 128-byte ICC header, so a cut profile must give a null
    // pointer as well.
    EXPECT_FALSE(matrixShaperToSrgb(builtInProfile("p3").left(100)));
}
