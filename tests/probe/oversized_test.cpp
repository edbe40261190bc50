// Headers that declare huge pictures in small files: each decoder either
// loads the size its header gives or fails with its message, within a
// capped address space, walking only the data really there.
#include "slides/probe/decoders.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/memory_limit.h"
#include "tests/probe/picture_writer.h"
#include "tests/probe/png_header.h"
#include "tests/support/error_of.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>

namespace {

// Far below any full-size buffer of these pictures, well above the preview,
// a row of the widest picture decoded and the reducer's column table.
constexpr long memoryCap = 96L * 1024 * 1024;

constexpr qint32 maxSide = std::numeric_limits<qint32>::max();

QByteArray bmpHeader(qint32 width, qint32 height, int bitCount, quint32 compression, const QByteArray& pixels)
{
    return ByteBuilder()
        .text("BM").u32le(0).u32le(0).u32le(14 + 40 + (bitCount <= 8 ? 4u << bitCount : 0))
        .u32le(40).i32le(width).i32le(height).u16le(1).u16le(unsigned(bitCount)).u32le(compression)
        .u32le(0).i32le(0).i32le(0).u32le(0).u32le(0)
        .fill(bitCount <= 8 ? 4 << bitCount : 0, char(0x80)) // colour table
        .bytes(pixels);
}

QByteArray iconWithImage(const QByteArray& image)
{
    return ByteBuilder().u16le(0).u16le(1).u16le(1).u8(0).u8(0).u8(0).u8(0).u16le(1).u16le(32)
        .u32le(quint32(image.size())).u32le(22).bytes(image);
}

Picture decodeIcon(const Input& file) { return decodeIco(file, 32); }

// A small PNG whose header declares `width` x `height`: libpng takes the
// header, sets up its rows for the width and finds the image data short.
QByteArray hugePng(quint32 width, quint32 height)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return withIhdrSize(writePng(image, true), width, height);
}

struct Case {
    const char* name;
    Decoder decode;
    QByteArray file;
    qint32 width = 0, height = 0; // what it loads as, when it loads
    const char* failure = nullptr; // else the message it fails with
};

TEST(Oversized, HugeHeadersStayWithinTheMemoryCap)
{
    RUN_WITH_MEMORY_CAP(memoryCap);
    const QByteArray someBytes(300, char(0x5a));
    const QByteArray png = hugePng(100000, 100000);
    const Case cases[] = {
        {"BMP 100000 x 100000, cut short", decodeBmp, bmpHeader(100000, 100000, 24, 0, someBytes), 100000, 100000},
        {"BMP of the widest rows and the tallest height", decodeBmp, bmpHeader(1 << 20, maxSide, 32, 0, someBytes),
         1 << 20, maxSide},
        {"BMP top-down, tallest", decodeBmp, bmpHeader(100000, -maxSide, 8, 0, someBytes), 100000, maxSide},
        {"BMP RLE8 jumping far", decodeBmp,
         bmpHeader(100000, 100000, 8, 1, ByteBuilder().u8(255).u8(1).u8(0).u8(2).u8(255).u8(255).u8(255).u8(1)),
         100000, 100000},
        {"BMP wider than decoded", decodeBmp, bmpHeader(maxSide, maxSide, 1, 0, someBytes), 0, 0, "Picture too large to read: 2147483647 x 2147483647 pixels"},
        {"PNM 100000 x 100000, cut short", decodePnm, "P6 100000 100000 255\n" + someBytes, 0, 0, "Invalid PNM pixel data"},
        {"plain PNM 1000000 x 1000000", decodePnm, "P1 1000000 1000000\n1 0 1 1", 0, 0, "Invalid PNM pixel data"},
        {"XPM of the largest sides", decodeXpm, "/* XPM */\n\"32767 32767 1 1\",\n\"a c red\",\n", 0, 0, "Picture too large to read: 32767 x 32767 pixels"},
        {"XPM under the cap, cut short", decodeXpm, "/* XPM */\n\"4096 4096 300 2\",\n\"aa c red\",\n", 0, 0, "Invalid XPM data"},
        {"icon bitmap of the widest rows, tallest", decodeIcon,
         iconWithImage(ByteBuilder().u32le(40).i32le(1 << 20).i32le(maxSide).u16le(1).u16le(32).u32le(0)
                           .fill(20).bytes(someBytes)),
         1 << 20, maxSide / 2},
        {"icon PNG of 100000 x 100000", decodeIcon, iconWithImage(png), 0, 0, "Not enough image data"},
        {"ICNS PNG of 100000 x 100000", decodeIcns,
         ByteBuilder().text("icns").u32be(quint32(16 + png.size())).text("ic10").u32be(quint32(8 + png.size())).bytes(png),
         0, 0, "Not enough image data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        try {
            EXPECT_EQ(errorOf([&] { picture = decodeBytes(c.decode, c.file); }), QString::fromLatin1(c.failure));
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "out of memory";
        }
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
}

} // namespace
