/*
 * Checks that previewDrawSize() shrinks a picture to fit 240 x 180 and leaves a smaller one as it
 * is.
 */
#include "slides/probe/preview_size.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PreviewDrawSize, FitsTheViewKeepingProportionsNeverEnlarged)
{
    constexpr qint32 maxSize = std::numeric_limits<qint32>::max();
    // Fractions are cut: 810 x 1200 gives a width of 121.5, drawn as 121, and 100000 x 1 a height
    // of 0. With maxSize, a product held in 32 bits would overflow.
    const struct {
        qint32 width, height;
        QSize drawn;
    } cases[] = {
        {1200, 810, {240, 162}}, {810, 810, {180, 180}},  {810, 1200, {121, 180}},  {200, 100, {200, 100}},
        {240, 180, {240, 180}},  {241, 180, {240, 179}},  {240, 181, {238, 180}},   {1, 1, {1, 1}},
        {0, 0, {0, 0}},          {0, 500, {0, 0}},        {500, 0, {0, 0}},         {100000, 1, {240, 0}},
        {1, 100000, {0, 180}},   {maxSize, maxSize, {180, 180}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewDrawSize(c.width, c.height), c.drawn) << c.width << " x " << c.height;
}
