/*
 * Builds Apple icon files in memory and checks what decodeIcns makes of them. The writers turn a
 * picture into element data, element() and icns() put the headers around it, and decodeBytes or
 * failureOf runs the decoder on the result. The cases cover the choice between several images, the
 * exact pixels with their masks, and the message for each kind of damage.
 */
#include "slides/probe/decoders.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/picture_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QRgb red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff, black = 0xff000000, white = 0xffffffff;

// The big-endian length counts the element's own 8 header bytes, so 100 bytes of data are written
// with 108. The type has to be exactly four characters, since nothing pads or cuts it.
QByteArray element(const char* type, const QByteArray& data)
{
    return ByteBuilder().text(type).u32be(quint32(data.size() + 8)).bytes(data);
}

QByteArray icns(const std::vector<QByteArray>& elements)
{
    // The length after the signature covers the whole file, header included: 8 when there are no
    // elements.
    QByteArray body;
    for (const QByteArray& e : elements)
        body += e;
    return ByteBuilder().text("icns").u32be(quint32(body.size() + 8)).bytes(body);
}

// Apple's run-length scheme: repeats of 3 to 130 bytes as 0x80 + n - 3,
// other bytes as literals of 1 to 128 after a byte of n - 1.
QByteArray packChannel(const std::vector<unsigned char>& samples)
{
    ByteBuilder out;
    std::size_t i = 0;
    // Each pass writes one run or one literal. The samples 5 5 5 5 7 8 become 0x81 5 for the run
    // of four, then 0x01 7 8 for the two others.
    while (i < samples.size()) {
        std::size_t run = 1;
        while (i + run < samples.size() && samples[i + run] == samples[i] && run < 130)
            ++run;
        if (run >= 3) {
            out.u8(unsigned(0x80 + run - 3)).u8(samples[i]);
            i += run;
            continue;
        }
        // The literal ends just before three equal bytes, while a mere pair stays inside it. No
        // such triple starts at i, because the run was under 3, so the literal holds at least one
        // byte and literal - 1 cannot wrap.
        std::size_t literal = 0;
        while (i + literal < samples.size() && literal < 128 &&
               !(i + literal + 2 < samples.size() && samples[i + literal] == samples[i + literal + 1] &&
                 samples[i + literal] == samples[i + literal + 2]))
            ++literal;
        out.u8(unsigned(literal - 1));
        for (std::size_t k = 0; k < literal; ++k)
            out.u8(samples[i + k]);
        i += literal;
    }
    return out;
}

QByteArray rle24(const QImage& picture)
{
    QByteArray data;
    // Red, green and blue are packed one after the other, so no run crosses from one channel into
    // the next. Inside a channel a run may cross the end of a row. Alpha is dropped here and has
    // to come from a mask element.
    for (int shift : {16, 8, 0}) {
        std::vector<unsigned char> channel;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                channel.push_back((unsigned char)(picture.pixel(x, y) >> shift));
        data += packChannel(channel);
    }
    return data;
}

QByteArray mask8(const QImage& picture)
{
    QByteArray data;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            data.append(char(qAlpha(picture.pixel(x, y))));
    return data;
}

// The 1-bit image (1 black) then its mask (1 opaque).
QByteArray mono(const QImage& picture)
{
    QByteArray image, mask;
    // Rows follow each other without padding, so i counts pixels over the whole picture, whose
    // pixel count must be a multiple of 8. The first pixel of each eight ends up in the highest
    // bit.
    for (int i = 0; i < picture.width() * picture.height(); i += 8) {
        unsigned bits = 0, opaque = 0;
        for (int k = 0; k < 8; ++k) {
            const QRgb pixel = picture.pixel((i + k) % picture.width(), (i + k) / picture.width());
            bits = bits << 1 | (pixel == black);
            opaque = opaque << 1 | (qAlpha(pixel) != 0);
        }
        image.append(char(bits));
        mask.append(char(opaque));
    }
    return image + mask;
}

// Nothing but filler follows the first twelve bytes, so there is no picture here to decode.
const QByteArray jpeg2000 = QByteArray::fromHex("0000000c6a5020200d0a870a") + QByteArray(40, 'j');

TEST(Icns, TheLargestDecodedImageGivesTheSize)
{
    const struct {
        const char* name;
        std::vector<QByteArray> elements;
        int side;
        QRgb colour;
    } cases[] = {
        {"24-bit 16 and 32",
         {element("is32", rle24(solid({16, 16}, red))), element("s8mk", mask8(solid({16, 16}, red))),
          element("il32", rle24(solid({32, 32}, green)))},
         32, green},
        {"it32 after its four zeroes",
         {element("il32", rle24(solid({32, 32}, green))),
          element("it32", QByteArray(4, 0) + rle24(solid({128, 128}, blue)))},
         128, blue},
        {"PNG 16 and 24-bit 32",
         {element("icp4", writePng(solid({16, 16}, red))), element("il32", rle24(solid({32, 32}, green)))}, 32, green},
        {"24-bit 32 and PNG 64",
         {element("il32", rle24(solid({32, 32}, green))), element("icp6", writePng(solid({64, 64}, blue)))}, 64, blue},
        {"JPEG 2000 passed over", {element("ic08", jpeg2000), element("il32", rle24(solid({32, 32}, red)))}, 32, red},
        {"1-bit only", {element("ICN#", mono(solid({32, 32}, black)))}, 32, black},
        {"no image at all", {element("TOC ", "il32\0\0\0\0"), element("info", "<plist/>")}, 0, 0},
    };
    // The colour at the corner tells which element was decoded. Images without a mask element are
    // expected to come out opaque.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = decodeBytes(decodeIcns, icns(c.elements));
        EXPECT_EQ(picture.width, c.side);
        EXPECT_EQ(picture.height, c.side);
        // A side of 0 stands for a file without any image: decoding succeeds with an empty size,
        // and there is no pixel to compare.
        if (c.side) {
            EXPECT_EQ(picture.preview.pixel(0, 0), c.colour);
        }
    }
}

TEST(Icns, ClassicPixelsAndMasks)
{
    // Rows of runs and literals, with an 8-bit mask of three alphas.
    QImage picture(16, 16, QImage::Format_ARGB32);
    // Red changes with every pixel in the left half and gives literals, while green and blue stay
    // constant there and give runs. The lower right quarter is stored as blue with alpha 0, which
    // is why the expected picture goes through asPreview.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, x < 8 ? qRgba(x * 30, y * 15, 200, 255) : qRgba(0, 0, 255, y < 8 ? 128 : 0));
    const Picture colour = decodeBytes(decodeIcns, icns({element("is32", rle24(picture)), element("s8mk", mask8(picture))}));
    EXPECT_EQ(colour.preview, asPreview(picture));

    // The pixels not listed are 0. The first eight give the image byte 0x90 and the mask byte
    // 0xd3, so white and transparent differ by the mask alone.
    const QImage bits = pictureOf(16, 16, {black, white, 0, black, 0, 0, white, white});
    const Picture monochrome = decodeBytes(decodeIcns, icns({element("ics#", mono(bits))}));
    EXPECT_EQ(monochrome.preview, bits);
}

TEST(Icns, DamageFailsWithItsKind)
{
    const QByteArray packed = rle24(solid({32, 32}, red));
    // A 32 by 32 channel has 1024 samples. Runs of 130 reach 1040 at the eighth, which is past the
    // channel's end, and 128 bytes are just the image half of a 1-bit element. Unlike a file with
    // no image at all, one holding only JPEG 2000 has to fail.
    const struct {
        const char* name;
        QByteArray file;
        QString message;
    } cases[] = {
        {"not icns", "icnx" + icns({}).mid(4), QStringLiteral("Invalid ICNS header")},
        {"resource length under 8", ByteBuilder().text("icns").u32be(4), QStringLiteral("Invalid ICNS header")},
        {"element length under 8", icns({ByteBuilder().text("il32").u32be(7)}), QStringLiteral("Invalid ICNS header")},
        {"runs cut short", icns({element("il32", packed.left(packed.size() - 1))}), QStringLiteral("Invalid ICNS image")},
        {"run past its channel", icns({element("il32", ByteBuilder().u8(0xff).u8(1).u8(0xff).u8(1).u8(0xff).u8(1).u8(0xff).u8(1).u8(0xff).u8(1).u8(0xff).u8(1).u8(0xff).u8(1).u8(0xff).u8(1).u8(0xff).u8(1))}),
         QStringLiteral("Invalid ICNS image")},
        {"1-bit mask missing", icns({element("ICN#", QByteArray(128, 0))}), QStringLiteral("Invalid ICNS image")},
        {"only JPEG 2000", icns({element("ic08", jpeg2000)}), QStringLiteral("Unsupported ICNS image")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(decodeIcns, c.file), c.message) << c.name;
}

} // namespace
