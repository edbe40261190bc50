// Headers that declare huge pictures in small files: each decoder either
// loads the size its header gives or fails with an Error, within a capped
// address space, walking only the data really there.
#include "slides/probe/decoders.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/memory_limit.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>

namespace {

// Far below any full-size buffer of these pictures, well above the preview,
// a row of the widest picture decoded and the reducer's column table.
constexpr long memoryCap = 96L * 1024 * 1024;

constexpr int loaded = 0, failed = 1, wrongSize = 2, outOfMemory = 3;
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

QByteArray pngHeader(quint32 width, quint32 height)
{
    // Signature, then an IHDR for 8-bit RGBA with its CRC left wrong, then nothing.
    return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") +
           ByteBuilder().u32be(width).u32be(height).u8(8).u8(6).u8(0).u8(0).u8(0).u32be(0).result();
}

struct Case {
    const char* name;
    Picture (*decode)(Bytes);
    QByteArray file;
    int outcome; // loaded (at width x height), failed, or either when -1
    qint32 width = 0, height = 0;
};

TEST(Oversized, HugeHeadersStayWithinTheMemoryCap)
{
    if (!addressSpaceCanBeCapped())
        GTEST_SKIP() << "a sanitized build cannot run in a capped address space";
    const QByteArray someBytes(300, char(0x5a));
    const Case cases[] = {
        {"BMP 100000 x 100000, cut short", decodeBmp, bmpHeader(100000, 100000, 24, 0, someBytes), loaded, 100000, 100000},
        {"BMP of the widest rows and the tallest height", decodeBmp, bmpHeader(1 << 20, maxSide, 32, 0, someBytes), loaded,
         1 << 20, maxSide},
        {"BMP top-down, tallest", decodeBmp, bmpHeader(100000, -maxSide, 8, 0, someBytes), loaded, 100000, maxSide},
        {"BMP RLE8 jumping far", decodeBmp,
         bmpHeader(100000, 100000, 8, 1, ByteBuilder().u8(255).u8(1).u8(0).u8(2).u8(255).u8(255).u8(255).u8(1)), loaded,
         100000, 100000},
        {"BMP wider than decoded", decodeBmp, bmpHeader(maxSide, maxSide, 1, 0, someBytes), failed},
        {"PNM 100000 x 100000, cut short", decodePnm, "P6 100000 100000 255\n" + someBytes, failed},
        {"plain PNM 1000000 x 1000000", decodePnm, "P1 1000000 1000000\n1 0 1 1", failed},
        {"XPM of the largest sides", decodeXpm, "/* XPM */\n\"32767 32767 1 1\",\n\"a c red\",\n", failed},
        {"XPM under the cap, cut short", decodeXpm, "/* XPM */\n\"4096 4096 300 2\",\n\"aa c red\",\n", failed},
        {"icon bitmap of the widest rows, tallest", decodeIco,
         iconWithImage(ByteBuilder().u32le(40).i32le(1 << 20).i32le(maxSide).u16le(1).u16le(32).u32le(0)
                           .fill(20).bytes(someBytes)),
         loaded, 1 << 20, maxSide / 2},
        {"icon PNG of 100000 x 100000", decodeIco, iconWithImage(pngHeader(100000, 100000)), -1},
        {"ICNS PNG of 100000 x 100000", decodeIcns,
         ByteBuilder().text("icns").u32be(8 + 8 + 33).text("ic10").u32be(8 + 33).bytes(pngHeader(100000, 100000)), -1},
    };
    for (const Case& c : cases) {
        const int status = runWithMemoryCap(memoryCap, [&] {
            try {
                const Picture picture = c.decode(bytesOf(c.file));
                const bool sizeKnown = c.outcome == loaded;
                return !sizeKnown || (picture.width == c.width && picture.height == c.height) ? loaded : wrongSize;
            } catch (const Error&) {
                return failed;
            } catch (const std::bad_alloc&) {
                return outOfMemory;
            }
        });
        if (c.outcome < 0) {
            EXPECT_TRUE(status == loaded || status == failed) << c.name << ": status " << status;
        } else {
            EXPECT_EQ(status, c.outcome) << c.name;
        }
    }
}

} // namespace
