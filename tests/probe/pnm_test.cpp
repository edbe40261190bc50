/*
 * Checks decodePnm on files built in memory. The same three 3 x 2 pictures, written in plain and
 * raw forms and with several largest values, must decode to identical previews, and Qt's own
 * reader serves as a second opinion on most of them. Damaged files must then fail with an exact
 * message, and a raster wider than the preview must come out reduced.
 */
#include "slides/probe/decoders.h"
#include "tests/probe/byte_builder.h"

#include <gtest/gtest.h>

namespace {

constexpr QRgb black = 0xff000000, white = 0xffffffff, red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff;
// Each case scales its samples to 0..255. 119 comes from 7 of 15 (7 x 255 / 15) and from 467 of
// 1000 (119.085, rounded), and 128 from 0x8080 of 0xffff, as 0x8080 is 128 x 257.
constexpr QRgb grey128 = 0xff808080, grey119 = 0xff777777;

// In a bitmap the digit 1 is black and 0 white. In P4 each row starts on a new byte, so 0b10100000
// holds 1 0 1 and five padding bits.
const QImage bits = pictureOf(3, 2, {black, white, black, white, black, white});
const QImage greys = pictureOf(3, 2, {black, grey128, white, white, grey128, black});
const QImage colours = pictureOf(3, 2, {red, green, blue, white, black, grey119});

TEST(Pnm, EveryFormatPlainAndRawWithComments)
{
    const struct {
        const char* name;
        QByteArray file;
        const QImage& expected;
        bool qtReadsIt = true; // Qt's reader wants blanks between a plain bitmap's digits
    } cases[] = {
        {"P1, digits run together", "P1\n# a comment\n3 2\n1 0 1\n010\n", bits, false},
        {"P2, comments between fields", "P2\n3 # the width\n2\n# the largest value\n255\n0 128 255\n255 128 0\n", greys},
        {"P3, largest value 15", "P3 3 2 15\n15 0 0  0 15 0  0 0 15\n15 15 15  0 0 0  7 7 7\n", colours},
        {"P4", ByteBuilder().text("P4\n3 2\n").u8(0b10100000).u8(0b01000000), bits},
        {"P5, 8 bits", ByteBuilder().text("P5 3 2 255\n").u8(0).u8(128).u8(255).u8(255).u8(128).u8(0), greys},
        {"P5, 16 bits big-endian",
         ByteBuilder().text("P5 3 2 65535\n").u16be(0).u16be(0x8080).u16be(0xffff).u16be(0xffff).u16be(0x8080).u16be(0),
         greys},
        {"P6, a comment ending the header",
         ByteBuilder().text("P6 3 2 255# ends at the line break\n")
             .u8(255).u8(0).u8(0).u8(0).u8(255).u8(0).u8(0).u8(0).u8(255)
             .u8(255).u8(255).u8(255).u8(0).u8(0).u8(0).u8(119).u8(119).u8(119),
         colours},
        {"P6, 16 bits with largest value 1000",
         ByteBuilder().text("P6\n3 2\n1000\n")
             .u16be(1000).u16be(0).u16be(0).u16be(0).u16be(1000).u16be(0).u16be(0).u16be(0).u16be(1000)
             .u16be(1000).u16be(1000).u16be(1000).u16be(0).u16be(0).u16be(0).u16be(467).u16be(467).u16be(467),
         colours},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = decodeBytes(decodePnm, c.file);
        EXPECT_EQ(picture.width, 3);
        EXPECT_EQ(picture.height, 2);
        EXPECT_EQ(picture.preview, c.expected);
        // Qt's own reader agrees, within its rounding.
        if (!c.qtReadsIt)
            continue;
        const QImage qt = QImage::fromData(c.file).convertToFormat(QImage::Format_ARGB32);
        // A failed ASSERT ends the whole test, so the cases after it are not run; the EXPECT
        // checks let the loop go on.
        ASSERT_EQ(qt.size(), QSize(3, 2)) << "Qt's reader read no picture";
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_LE(std::abs(qGray(qt.pixel(x, y)) - qGray(c.expected.pixel(x, y))), 1) << x << ", " << y;
    }
}

// The largest value must lie in 1 to 65535, so 0 and 65536 fail on either side. In "255X" no blank
// ends the header. "12345" is one sample short of 3 x 2, and 11 exceeds its largest value of 10.
// The P4 file holds no pixels at all, yet must fail for its size, so the size has to be checked
// before the data.
TEST(Pnm, DamageFailsWithItsKind)
{
    const struct {
        QByteArray file;
        QString message;
    } cases[] = {
        {"P7 3 2 255\n", QStringLiteral("Invalid PNM header")},
        {"P5 3\n", QStringLiteral("Invalid PNM header")},
        {"P5 3 2 0\n", QStringLiteral("Invalid PNM header")},
        {"P5 3 2 65536\n", QStringLiteral("Invalid PNM header")},
        {"P5 3 2 255X123456", QStringLiteral("Invalid PNM header")},
        {"P5 3 2 255\n12345", QStringLiteral("Invalid PNM pixel data")},
        {"P2 1 1 10 11", QStringLiteral("Invalid PNM pixel data")},
        {"P1 2 1 1 x", QStringLiteral("Invalid PNM pixel data")},
        {"P4 2000000 1\n", QStringLiteral("Picture too large to read: 2000000 x 1 pixels")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(decodePnm, c.file), c.message) << c.file.toStdString();
}

TEST(Pnm, LargeRasterFedByRows)
{
    // 480 x 2 halves to 240 x 1: left black, right white.
    QByteArray file = "P5 480 2 255\n";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 480; ++x)
            file.append(char(x < 240 ? 0 : 255));
    // Each preview pixel averages a block of 2 x 2, and column 240 starts a new block, so black
    // and white do not mix.
    const Picture picture = decodeBytes(decodePnm, file);
    ASSERT_EQ(picture.preview.size(), QSize(240, 1));
    EXPECT_EQ(picture.preview.pixel(0, 0), black);
    EXPECT_EQ(picture.preview.pixel(239, 0), white);
}

} // namespace
