// The pair of a JPEG with a profile turns its fitted planes into RGB
// itself: it must give the pixels libjpeg's own decode gives, colour
// unfiltered.
#include "photos/photo_library.h"
#include "photos/planes_rgb.h"
#include "tests/photos/photo_fixtures.h"

#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// A 4:2:0 JPEG of a picture with smooth ramps, hard edges and saturated
// colours, so that both the colour samples and the conversion are at work.
std::vector<unsigned char> jpegOf(QSize size)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ramps.jpg");
    savePicture(rgbPicture(size.width(), size.height(), [&](int x, int y) {
                    return Colour{x * 255 / size.width(), (x / 3 + y / 2) % 2 == 0 ? 250 : 5, y * 37 % 256};
                }).get(),
                path, "[Q=95,subsample-mode=on]");
    const QByteArray bytes = readBytes(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

struct BothDecodes {
    std::vector<unsigned char> planes[3]; // luma, blue, red, each row after row at its own width
    int widths[3] = {};
    std::vector<unsigned char> rgb;
};

BothDecodes decodedTwice(const std::vector<unsigned char>& jpeg)
{
    BothDecodes decoded;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // The planes as stored.
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.raw_data_out = TRUE;
    jpeg_start_decompress(&info);
    const int lines = info.max_v_samp_factor * DCTSIZE;
    std::vector<unsigned char> storage[3];
    std::vector<JSAMPROW> pointers[3];
    JSAMPARRAY rows[3];
    for (int c = 0; c < 3; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const int padded = int(component.width_in_blocks) * DCTSIZE + 2 * DCTSIZE;
        const int height = component.v_samp_factor * DCTSIZE;
        storage[c].resize(std::size_t(padded * height));
        for (int i = 0; i < height; ++i)
            pointers[c].push_back(storage[c].data() + i * padded);
        rows[c] = pointers[c].data();
        decoded.widths[c] = int(component.downsampled_width);
    }
    for (int first = 0; info.output_scanline < info.output_height; first += lines) {
        jpeg_read_raw_data(&info, rows, JDIMENSION(lines));
        for (int c = 0; c < 3; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const int height = component.v_samp_factor * DCTSIZE, top = first / lines * height;
            for (int i = 0; i < height && top + i < int(component.downsampled_height); ++i)
                decoded.planes[c].insert(decoded.planes[c].end(), rows[c][i], rows[c][i] + decoded.widths[c]);
        }
    }
    jpeg_finish_decompress(&info);
    // The same JPEG as libjpeg decodes it to RGB, its colour unfiltered.
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    decoded.rgb.resize(std::size_t(info.output_width * info.output_height * 3));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoded.rgb.data() + std::size_t(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

} // namespace

TEST(PlanesRgb, GivesThePixelsOfLibjpegsOwnDecode)
{
    initPhotoLibrary();
    // Odd sides end on colour samples covering one pixel; wide enough for
    // the rows to go eight pixels at a time and end one at a time.
    for (const QSize size : {QSize(37, 23), QSize(64, 16), QSize(3, 1), QSize(1, 2)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const BothDecodes decoded = decodedTwice(jpegOf(size));
        ASSERT_EQ(decoded.widths[0], size.width());
        ASSERT_EQ(decoded.widths[1], (size.width() + 1) / 2);
        std::vector<unsigned char> rgb(decoded.rgb.size());
        for (int y = 0; y < size.height(); ++y)
            rgbRowOfPlanes(decoded.planes[0].data() + y * size.width(), decoded.planes[1].data() + y / 2 * decoded.widths[1],
                           decoded.planes[2].data() + y / 2 * decoded.widths[1], size.width(),
                           rgb.data() + y * size.width() * 3);
        // libjpeg's vector conversion may round a level the other way.
        int largest = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i)
            largest = std::max(largest, std::abs(int(rgb[i]) - int(decoded.rgb[i])));
        EXPECT_LE(largest, 1);
    }
}
