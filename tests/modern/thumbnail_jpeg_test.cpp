#include "slides/modern/thumbnail_jpeg.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

// A thumbnail reads back as the picture it was made of, at its size, in
// any of the formats the run hands it, as the baseline JPEG every browser
// shows.
TEST(ThumbnailJpeg, ReadsBackAsThePicture)
{
    QImage picture(474, 320, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, x < picture.width() / 2 ? qRgb(200, 40, 30) : qRgb(20, 90, 210));
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(format);
        const QByteArray bytes = jpegBytes(picture.convertToFormat(format));
        EXPECT_TRUE(bytes.startsWith("\xff\xd8")) << "a JPEG file";
        EXPECT_TRUE(bytes.contains("\xff\xc0")) << "baseline, not progressive";
        const QImage read = QImage::fromData(bytes, "JPG");
        ASSERT_EQ(read.size(), picture.size());
        for (const int x : {20, 200, 280, 450})
            for (const int y : {0, 160, 319}) {
                const QRgb expected = picture.pixel(x, y), actual = read.pixel(x, y);
                EXPECT_LE(std::abs(qRed(actual) - qRed(expected)) + std::abs(qGreen(actual) - qGreen(expected))
                              + std::abs(qBlue(actual) - qBlue(expected)),
                          24)
                    << x << ", " << y;
            }
    }
}
