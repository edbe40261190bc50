// The import turns its fitted pictures upright itself: every EXIF
// orientation must turn them as libvips' autorot does.
#include "photos/photo_library.h"
#include "photos/upright_pixels.h"
#include "photos/vips_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The picture as libvips' autorot turns it.
std::vector<unsigned char> turnedByLibvips(const std::vector<unsigned char>& pixels, QSize size, int channels,
                                           int orientation, QSize* upright)
{
    const VipsImagePtr stored(vips_image_new_from_memory_copy(pixels.data(), pixels.size(), size.width(),
                                                              size.height(), channels, VIPS_FORMAT_UCHAR));
    vips_image_set_int(stored.get(), VIPS_META_ORIENTATION, orientation);
    VipsImage* out = nullptr;
    EXPECT_EQ(vips_autorot(stored.get(), &out, nullptr), 0);
    const VipsImagePtr turned(out);
    *upright = QSize(vips_image_get_width(turned.get()), vips_image_get_height(turned.get()));
    size_t bytes = 0;
    void* memory = vips_image_write_to_memory(turned.get(), &bytes);
    const std::vector<unsigned char> result(static_cast<unsigned char*>(memory),
                                            static_cast<unsigned char*>(memory) + bytes);
    g_free(memory);
    return result;
}

} // namespace

TEST(UprightPixels, EveryOrientationTurnsAsLibvipsDoes)
{
    initPhotoLibrary();
    // Neither square nor even, so that a swapped axis or an edge off by one
    // shows; large enough for a plane to go eight by eight and end one by one.
    for (const QSize size : {QSize(5, 3), QSize(37, 21), QSize(16, 24)})
    for (const int channels : {1, 3})
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << ", " << channels
                                            << " channels, orientation " << orientation);
            std::vector<unsigned char> pixels(std::size_t(size.width() * size.height() * channels));
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<unsigned char>(i * 7 + 1);
            QSize expectedSize;
            const std::vector<unsigned char> expected =
                turnedByLibvips(pixels, size, channels, orientation, &expectedSize);
            EXPECT_EQ(turnUpright(pixels, size, channels, orientation), expectedSize);
            EXPECT_EQ(pixels, expected);
        }
}
