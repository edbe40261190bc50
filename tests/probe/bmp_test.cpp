#include "slides/probe/decoders.h"
#include "slides/probe/probe.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/dib_writer.h"
#include "tests/probe/picture_writer.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr QRgb red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, white = 0xffffffff, black = 0xff000000;

bool nearlyEqual(const QImage& actual, const QImage& expected, int tolerance)
{
    if (actual.size() != expected.size())
        return false;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int(a >> shift & 0xff) - int(e >> shift & 0xff)) > tolerance)
                    return false;
        }
    return true;
}

TEST(Bmp, EveryHeaderVersionDepthAndCompression)
{
    const DibLayout layouts[] = {
        {12, 1},  {12, 4},  {12, 8},  {12, 24},
        {40, 1},  {40, 4},  {40, 8},  {40, 16}, {40, 24}, {40, 32},
        {40, 16, biBitfields}, {40, 32, biBitfields}, {40, 32, biAlphaBitfields},
        {52, 32, biBitfields}, {56, 32, biBitfields}, {108, 32, biBitfields}, {124, 24}, {124, 32, biBitfields},
        {40, 8, biRle8}, {40, 4, biRle4}, {40, 24, biRgb, true}, {124, 8, biRgb, true},
    };
    // 5 wide, so that every depth pads its rows; no row alike, so that row order shows.
    const QImage opaque = pictureOf(5, 3, {red, green, blue, white, black,   //
                                           black, red, red, red, green,      //
                                           white, white, blue, black, blue}); //
    const QImage translucent = pictureOf(5, 3, {red, qRgba(0, 255, 0, 128), 0, white, black, //
                                                black, red, red, red, green,                  //
                                                white, white, blue, black, qRgba(0, 0, 255, 1)});
    for (const DibLayout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << layout.headerSize << "-byte header, " << layout.bitCount
                                        << " bits, compression " << layout.compression << (layout.topDown ? ", top-down" : ""));
        const bool alpha = hasAlphaMask(layout);
        const QImage& picture = alpha ? translucent : opaque;
        const QImage palette2 = layout.bitCount == 1 ? pictureOf(5, 3, {black, white, white, black, black, //
                                                                        white, white, black, black, white, //
                                                                        black, black, black, white, white})
                                                     : QImage();
        const QImage& expected = layout.bitCount == 1 ? palette2 : picture;
        const QByteArray file = writeBmp(expected, layout);
        const Picture decoded = decodeBytes(decodeBmp, file);
        EXPECT_EQ(decoded.width, 5);
        EXPECT_EQ(decoded.height, 3);
        EXPECT_EQ(decoded.preview, asPreview(expected));
        // Qt's own reader agrees on the versions it reads (it widens 5- and
        // 6-bit fields by shifting them, so 31 reads 248 where this reads 255).
        const QImage qt = QImage::fromData(file, "BMP");
        if (!qt.isNull() && !alpha) {
            EXPECT_TRUE(nearlyEqual(qt, expected, 7)) << testing::PrintToString(qt);
        }
    }
}

TEST(Bmp, InlineBottomUpAndTopDownRows)
{
    const auto twoByTwo = [](qint32 height) {
        return QByteArray(ByteBuilder()
                              .text("BM").u32le(70).u32le(0).u32le(54) // file size, reserved, pixels at 54
                              .u32le(40).i32le(2).i32le(height)         // BITMAPINFOHEADER, 2 x |height|
                              .u16le(1).u16le(24).u32le(biRgb)          // 1 plane, 24 bits, uncompressed
                              .u32le(16).i32le(0).i32le(0).u32le(0).u32le(0)
                              .u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u16le(0) // first stored row: red, green, pad
                              .u8(255).u8(0).u8(0).u8(0).u8(0).u8(0).u16le(0)); // second: blue, black, pad
    };
    const Picture bottomUp = decodeBytes(decodeBmp, twoByTwo(2));
    EXPECT_EQ(bottomUp.width, 2);
    EXPECT_EQ(bottomUp.height, 2);
    EXPECT_EQ(bottomUp.preview, pictureOf(2, 2, {blue, black, red, green}));
    const Picture topDown = decodeBytes(decodeBmp, twoByTwo(-2));
    EXPECT_EQ(topDown.height, 2);
    EXPECT_EQ(topDown.preview, pictureOf(2, 2, {red, green, blue, black}));
}

TEST(Bmp, RunLengthLiteralsAndJumps)
{
    const auto rleFile = [](quint32 compression, int bits, const QByteArray& pixels) {
        return QByteArray(ByteBuilder()
                              .text("BM").u32le(0).u32le(0).u32le(14 + 40 + 8) // pixels after a 2-colour table
                              .u32le(40).i32le(4).i32le(3).u16le(1).u16le(unsigned(bits)).u32le(compression)
                              .u32le(0).i32le(0).i32le(0).u32le(2).u32le(0)      // 2 colours used
                              .u32le(0x000000ff).u32le(0x00ffffff)               // 0 blue, 1 white
                              .bytes(pixels));
    };
    // Bottom row: a literal of 3 and a run of 1; then a jump over the middle
    // row to x 1 of the top one, a run of 2, and the end of the bitmap.
    const QByteArray rle8 = ByteBuilder()
                                .u8(0).u8(3).u8(1).u8(0).u8(1).u8(0) // literal 1 0 1, padded to 16 bits
                                .u8(1).u8(1)                          // run of 1 white
                                .u8(0).u8(0)                          // end of line
                                .u8(0).u8(2).u8(1).u8(1)              // jump 1 right, 1 up
                                .u8(2).u8(0)                          // run of 2 blue
                                .u8(0).u8(1);                         // end of bitmap
    const QByteArray rle4 = ByteBuilder()
                                .u8(0).u8(3).u8(0x10).u8(0x10)        // literal 1 0 1 in nibbles
                                .u8(1).u8(0x11)                       // run of 1 white
                                .u8(0).u8(0)
                                .u8(0).u8(2).u8(1).u8(1)
                                .u8(2).u8(0x01)                       // run of 2 alternating blue, white
                                .u8(0).u8(1);
    const Picture eight = decodeBytes(decodeBmp, rleFile(biRle8, 8, rle8));
    EXPECT_EQ(eight.preview, pictureOf(4, 3, {0, blue, blue, 0, 0, 0, 0, 0, white, blue, white, white}));
    const Picture four = decodeBytes(decodeBmp, rleFile(biRle4, 4, rle4));
    EXPECT_EQ(four.preview, pictureOf(4, 3, {0, blue, white, 0, 0, 0, 0, 0, white, blue, white, white}));
}

TEST(Bmp, TruncatedFileLoadsWithItsHeaderSize)
{
    const QImage picture = pictureOf(3, 4, {red, red, red, green, green, green, blue, blue, blue, white, white, white});
    const QByteArray whole = writeBmp(picture, {40, 24});
    // The file ends in the middle of its second stored row (picture row 2).
    const QByteArray cut = whole.left(whole.size() - 12 - 12 - 6);
    const Picture decoded = decodeBytes(decodeBmp, cut);
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.height, 4);
    EXPECT_EQ(decoded.preview, pictureOf(3, 4, {0, 0, 0, 0, 0, 0, blue, blue, 0, white, white, white}));
    // Cut inside the colour table or before the pixels: the size, nothing drawn.
    const QByteArray headerOnly = writeBmp(picture, {40, 8}).left(14 + 40 + 5);
    EXPECT_EQ(decodeBytes(decodeBmp, headerOnly).width, 3);
    EXPECT_EQ(decodeBytes(decodeBmp, headerOnly).preview, pictureOf(3, 4, {}));
}

TEST(Bmp, LargePictureReducedByItsTrueRows)
{
    // 480 x 360 halves to 240 x 180; the top half red, the bottom half blue,
    // stored bottom-up: a decoder that feeds stored rows as picture rows flips it.
    QImage picture(480, 360, QImage::Format_ARGB32);
    picture.fill(blue);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 480; ++x)
            picture.setPixel(x, y, red);
    const Picture decoded = decodeBytes(decodeBmp, writeBmp(picture, {40, 24}));
    ASSERT_EQ(decoded.preview.size(), QSize(240, 180));
    EXPECT_EQ(decoded.preview.pixel(10, 10), red);
    EXPECT_EQ(decoded.preview.pixel(10, 170), blue);
}

TEST(Bmp, WrongImageFormat)
{
    QTemporaryDir folder;
    const QString pngNamedBmp = folder.filePath(QStringLiteral("picture.bmp"));
    writeBytes(pngNamedBmp, writePng(pictureOf(2, 2, {red, red, red, red})));
    const QString notBm = folder.filePath(QStringLiteral("other.bmp"));
    writeBytes(notBm, QByteArray("MB") + writeBmp(pictureOf(1, 1, {red}), {40, 24}).mid(2));
    const QString oneByte = folder.filePath(QStringLiteral("b.bmp"));
    writeBytes(oneByte, "B");
    for (const QString& path : {pngNamedBmp, notBm, oneByte})
        EXPECT_EQ(errorOf([&] { probePicture(path); }), QStringLiteral("Wrong image format")) << path.toStdString();
}

} // namespace
