/*
 * Checks that a thumbnail fits a box of 480 by 320.
 */
#include "slides/modern/thumbnail_size.h"

#include <gtest/gtest.h>

TEST(ThumbnailSize, FitsTheBoxKeepingProportionsNeverEnlarged)
{
    const struct {
        QSize image;
        // Held by the tighter side: 1200 x 810 takes 320 / 810, giving 474; 4000 x 3 takes 480 /
        // 4000, so its height of 0.36 is kept at 1.
        QSize thumbnail;
    } cases[] = {
        {{1200, 810}, {474, 320}}, // an imported photo
        {{810, 1200}, {216, 320}},
        {{810, 810}, {320, 320}}, // a narration's
        {{2400, 1000}, {480, 200}},
        {{480, 320}, {480, 320}},
        {{64, 48}, {64, 48}},
        {{4000, 3}, {480, 1}}, // rounded, but never to nothing
        {{3, 4000}, {1, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << " x " << c.image.height());
        EXPECT_EQ(thumbnailSize(c.image.width(), c.image.height()), c.thumbnail);
    }
}
