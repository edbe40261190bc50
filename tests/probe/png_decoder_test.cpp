/*
 * PNG files are built in memory, decoded and compared with pixels worked out separately, or
 * damaged at known offsets and matched with the expected message. For the exact comparison, one
 * formula gives each raw sample from its position; the writer and the expectation both use it, so
 * no reference picture is stored. Faults in the signature or header chunk must all give one
 * general message, while later damage gives a specific one. Huge declared sizes are tried in a
 * child process with capped memory.
 */
#include "slides/probe/decoders.h"
#include "slides/probe/preview_size.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/memory_limit.h"
#include "tests/probe/picture_writer.h"
#include "tests/probe/png_header.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <QtEndian>


namespace {

// A test picture of any PNG kind: `sample` gives each raw sample, `expected`
// the pixel libpng's expansion must make of it.
struct Kind {
    const char* name;
    int colourType;
    int bitDepth;
    bool transparency = false; // a tRNS chunk
};

// Small enough for the preview to keep the picture's own size, so that pixels can be compared one
// to one.
constexpr int kindWidth = 13, kindHeight = 11; // odd sizes leave Adam7 passes partial

int channelsOf(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    // Grey and palette pictures; a palette sample is an index into the colours.
    default:
        return 1;
    }
}

// Depends on nothing but its arguments, so writing and checking agree, and an interlaced write
// gets the same row in each pass.
int sample(const Kind& kind, int x, int y, int channel)
{
    const int value = x * 5 + y * 3 + channel * 7;
    // The factor spreads 16-bit samples over both bytes: value 5 becomes 13655, or 0x3557.
    // Shallower samples wrap at their depth, so that a palette index always has an entry: 21 at 4
    // bits becomes 5.
    return kind.bitDepth == 16 ? value * 2731 % 65536 : value % (1 << kind.bitDepth);
}

int to8(const Kind& kind, int value)
{
    // At 16 bits the high byte alone counts: 13655 gives 53. Below that the full range is
    // stretched to 255, so 1 at 2 bits gives 85. The division leaves no remainder, as 1, 3, 15 and
    // 255 all divide 255.
    return kind.bitDepth == 16 ? value >> 8 : value * 255 / ((1 << kind.bitDepth) - 1);
}

png_color paletteColour(int index)
{
    // The casts keep the low 8 bits, so large indexes wrap: red for index 17 is 272, stored as 16.
    return {png_byte(index * 16), png_byte(255 - index * 8), png_byte(index * 3)};
}

png_byte paletteAlpha(int index)
{
    // Index 0 is fully transparent, 1 gives 40 and 7 wraps from 280 to 24, so a palette mixes
    // clear and partly transparent entries.
    return png_byte(index * 40 % 256);
}

// The grey or RGB colour that tRNS makes transparent: the sample at (1, 0).
png_color_16 transparentColour(const Kind& kind)
{
    // The fields are index, red, green, blue and gray. The values are raw samples at the picture's
    // own depth, as tRNS stores them, not reduced to 8 bits.
    return {0, png_uint_16(sample(kind, 1, 0, 0)), png_uint_16(sample(kind, 1, 0, 1)), png_uint_16(sample(kind, 1, 0, 2)),
            png_uint_16(sample(kind, 1, 0, 0))};
}

QRgb expectedPixel(const Kind& kind, int x, int y)
{
    const auto s = [&](int channel) { return sample(kind, x, y, channel); };
    const auto s8 = [&](int channel) { return to8(kind, s(channel)); };
    int alpha = 255;
    QRgb colour = 0;
    switch (kind.colourType) {
    case PNG_COLOR_TYPE_GRAY:
        colour = qRgb(s8(0), s8(0), s8(0));
        // Raw samples are compared, because two 16-bit greys with the same high byte look equal
        // once reduced, though only one is the transparent colour. Several pixels can match: at 4
        // bits both (1, 0) and (3, 2) have sample 5.
        if (kind.transparency && s(0) == transparentColour(kind).gray)
            alpha = 0;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        colour = qRgb(s8(0), s8(0), s8(0));
        alpha = s8(1);
        break;
    case PNG_COLOR_TYPE_PALETTE: {
        const png_color entry = paletteColour(s(0));
        colour = qRgb(entry.red, entry.green, entry.blue);
        if (kind.transparency)
            alpha = paletteAlpha(s(0));
        break;
    }
    case PNG_COLOR_TYPE_RGB: {
        colour = qRgb(s8(0), s8(1), s8(2));
        const png_color_16 key = transparentColour(kind);
        if (kind.transparency && s(0) == key.red && s(1) == key.green && s(2) == key.blue)
            alpha = 0;
        break;
    }
    default:
        colour = qRgb(s8(0), s8(1), s8(2));
        alpha = s8(3);
    }
    // Fully transparent pixels have no colour in the preview.
    return alpha == 0 ? 0 : (colour & 0xffffff) | QRgb(alpha) << 24;
}

QByteArray writeKind(const Kind& kind, bool interlaced)
{
    PngOptions options;
    options.colourType = kind.colourType;
    options.bitDepth = kind.bitDepth;
    options.interlaced = interlaced;
    // Must live until writePng returns, as the options hold only a pointer to it.
    const png_color_16 key = transparentColour(kind);
    // Fills the whole palette, 2 to the power of the depth, so that each sample has its colour
    // and, with tRNS, its alpha.
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
        for (int index = 0; index < (1 << kind.bitDepth); ++index) {
            options.palette.push_back(paletteColour(index));
            if (kind.transparency)
                options.paletteAlpha.push_back(paletteAlpha(index));
        }
    else if (kind.transparency)
        options.transparent = &key;
    const int channels = channelsOf(kind.colourType);
    return writePng(
        kindWidth, kindHeight,
        [&](int y, png_bytep out) {
            for (int x = 0; x < kindWidth; ++x)
                for (int channel = 0; channel < channels; ++channel) {
                    const int value = sample(kind, x, y, channel);
                    // 16-bit samples go out high byte first. Shallower ones take a whole byte each
                    // here and are packed by writePng.
                    if (kind.bitDepth == 16)
                        *out++ = png_byte(value >> 8);
                    *out++ = png_byte(value);
                }
        },
        options);
}

TEST(PngDecoder, EveryColourTypeAndBitDepthDecodesExactly)
{
    const Kind kinds[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1},           {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4},           {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16},         {"grey 4 tRNS", PNG_COLOR_TYPE_GRAY, 4, true},
        {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, true}, {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16},           {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, true},
        {"RGB 16 tRNS", PNG_COLOR_TYPE_RGB, 16, true}, {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},     {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},     {"palette 2 tRNS", PNG_COLOR_TYPE_PALETTE, 2, true},
        {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, true},
    };
    // Writing each kind both ways makes the interlaced file meet the same expected pixels as the
    // plain one.
    for (const Kind& kind : kinds)
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << kind.name << (interlaced ? " interlaced" : ""));
            const Picture picture = decodeBytes(decodePng, writeKind(kind, interlaced));
            EXPECT_EQ(picture.width, kindWidth);
            EXPECT_EQ(picture.height, kindHeight);
            ASSERT_EQ(picture.preview.size(), QSize(kindWidth, kindHeight));
            for (int y = 0; y < kindHeight; ++y)
                for (int x = 0; x < kindWidth; ++x)
                    ASSERT_EQ(picture.preview.pixel(x, y), expectedPixel(kind, x, y)) << x << ", " << y;
        }
}

TEST(PngDecoder, LargeInterlacedPictureIsReducedLikeAPlainOne)
{
    QImage image(1200, 810, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, (x + y) % 256));
    const Picture plain = decodeBytes(decodePng, writePng(image, true));
    // Makes sure the picture really was reduced, by 5 each way; otherwise the comparison below
    // would not exercise the reduction.
    ASSERT_EQ(plain.preview.size(), QSize(240, 162));
    PngOptions options;
    options.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    options.interlaced = true;
    // Writes the same RGBA samples as the plain file, through the callback form because the QImage
    // form offers no interlacing. The order in which pixels arrive is then the only difference,
    // and the previews must be identical.
    const QByteArray interlaced = writePng(
        image.width(), image.height(),
        [&](int y, png_bytep out) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                *out++ = png_byte(qRed(pixel));
                *out++ = png_byte(qGreen(pixel));
                *out++ = png_byte(qBlue(pixel));
                *out++ = png_byte(qAlpha(pixel));
            }
        },
        options);
    EXPECT_EQ(decodeBytes(decodePng, interlaced).preview, plain.preview);
}

QByteArray smallPng()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    return writePng(image);
}

TEST(PngDecoder, BadSignatureOrHeaderChunkIsWrongFormat)
{
    const QByteArray png = smallPng();
    QByteArray badCrc = png;
    // One flipped bit in the stored checksum leaves the header fields themselves valid.
    badCrc[ihdrCrc] = char(badCrc[ihdrCrc] ^ 1);
    QByteArray notHeaderFirst = png;
    // The chunk type sits at bytes 12 to 15, after the 8-byte signature and the 4-byte length. The
    // checksum covers the type, so the case below repairs it to leave the wrong type as the only
    // fault.
    notHeaderFirst.replace(12, 4, "IDAT");
    QByteArray shortHeader = png;
    // The lowest byte of the chunk length, which must be 13 for IHDR.
    shortHeader[11] = 12;
    QByteArray lineEndsTranslated = png;
    lineEndsTranslated.remove(4, 1); // "\r\n" became "\n"
    // withIhdrByte counts from the start of the header's data: 8 is the bit depth, 9 the colour
    // type, 10 compression, 11 filter and 12 interlace. Cases that need a certain colour type set
    // it first and then a depth it does not allow. Cutting at 30 bytes ends inside the checksum,
    // which takes bytes 29 to 32.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"GIF", QByteArray("GIF89a").leftJustified(64, '\0')},
        {"signature alone", png.left(8)},
        {"header cut short", png.left(30)},
        {"line ends translated", lineEndsTranslated},
        {"header length", shortHeader},
        {"another chunk first", fixIhdrCrc(notHeaderFirst)},
        {"header CRC", badCrc},
        {"width 0", withIhdrSize(png, 0, 8)},
        {"height 0", withIhdrSize(png, 8, 0)},
        {"width above 2^31 - 1", withIhdrSize(png, 0x80000000, 8)},
        {"grey depth 3", withIhdrByte(withIhdrByte(png, 9, 0), 8, 3)},
        {"RGB depth 4", withIhdrByte(png, 8, 4)},
        {"palette depth 16", withIhdrByte(withIhdrByte(png, 9, 3), 8, 16)},
        {"colour type 5", withIhdrByte(png, 9, 5)},
        {"compression 1", withIhdrByte(png, 10, 1)},
        {"filter 1", withIhdrByte(png, 11, 1)},
        {"interlace 2", withIhdrByte(png, 12, 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(decodePng, c.bytes), "Wrong image format") << c.name;
}

TEST(PngDecoder, DamageAfterTheHeaderGivesLibpngsMessage)
{
    const QByteArray png = smallPng();
    const qsizetype idat = png.indexOf("IDAT");
    QByteArray badData = png;
    // The first data byte belongs to the zlib header, so inflating fails at once.
    badData[idat + 4] = char(badData[idat + 4] ^ 0x55);
    QByteArray badCrc = png;
    // The chunk length is stored in the 4 bytes before the type, and the checksum follows the
    // data: with a length of 20 it starts at idat + 24.
    const qsizetype idatCrc = idat + 4 + qsizetype(qFromBigEndian<quint32>(png.constData() + idat - 4));
    badCrc[idatCrc] = char(badCrc[idatCrc] ^ 1);
    // Colour type 3 needs a palette, and this file, written as RGB, has none.
    QByteArray noPalette = withIhdrByte(png, 9, 3);
    // The truncated case keeps the chunk type and 6 bytes of data. At a width of 800 an RGB row
    // takes 2401 bytes with its filter byte, while the file's rows have 25, so the data runs out.
    // 1048577 is one above the widest row accepted.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"truncated", png.left(idat + 10), "read beyond end of data"},
        {"compressed data", badData, "IDAT: incorrect header check"},
        {"image data CRC", badCrc, "IDAT: CRC error"},
        {"palette missing", noPalette, "IDAT: Missing PLTE before IDAT"},
        {"wider than the rows", withIhdrSize(png, 800, 8), "Not enough image data"},
        {"over the width cap", withIhdrSize(png, 1'048'577, 1), "Picture too large to read: 1048577 x 1 pixels"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(decodePng, c.bytes), c.message) << c.name;
}

TEST(PngDecoder, HugeDeclaredSizeStaysWithinMemory)
{
    RUN_WITH_MEMORY_CAP(200L << 20);
    // 100000 x 100000 as RGBA is 40 GB; 1048576 x 2^31 - 1 is 8 PB.
    const QByteArray png = smallPng();
    // The second size pairs the widest row accepted, 2^20 pixels, with the greatest height PNG
    // allows. Running out of image data, not a refusal of the size, shows that the decoder took
    // the header and began on the rows within the cap.
    for (const QSize size : {QSize(100000, 100000), QSize(1'048'576, 0x7fffffff)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        EXPECT_EQ(failureOf(decodePng, withIhdrSize(png, quint32(size.width()), quint32(size.height()))),
                  "Not enough image data");
    }
}

} // namespace
