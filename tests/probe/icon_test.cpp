/*
 * Builds icon and cursor files in memory and checks which of their images the decoders choose and
 * how it is decoded. iconImageOf or writePng makes each image, iconFile puts the directory in
 * front, and decodeIcon or a direct decoder call reads the file for a given screen depth. Images
 * that compete for the choice have different colours, so one pixel identifies the winner. The last
 * test goes through probePicture instead, with a file on disk and a real screen depth.
 */
#include "slides/probe/decoders.h"
#include "slides/probe/probe.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/dib_writer.h"
#include "tests/probe/picture_writer.h"
#include "tests/support/child_run.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr QRgb colours[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff};
constexpr int iconType = 1, cursorType = 2;

// The last two fields share their place in the directory between icons and cursors. By default the
// bit count is 0, so in most cases the depth can be learned from the image alone.
struct Entry {
    int width, height; // as the directory gives them (256 written as 0)
    QByteArray image;
    int planesOrHotSpotX = 1, bitCountOrHotSpotY = 0;
};

QByteArray iconImageOf(const QImage& picture, int bitCount)
{
    // A 40-byte header with no compression, stored bottom-up. The icon flag doubles the height
    // field and adds the AND mask after the pixels.
    const Dib dib = writeDib(picture, {40, bitCount}, iconImage);
    return dib.header + dib.pixels;
}

QByteArray iconFile(int type, const std::vector<Entry>& entries)
{
    ByteBuilder file;
    file.u16le(0).u16le(unsigned(type)).u16le(unsigned(entries.size())); // ICONDIR
    // The images start after the 6-byte header and 16 bytes for each entry. With two entries the
    // first lies at 38 and, if it is 100 bytes long, the second at 138. The offsets hold only
    // while the images are appended in the order of the entries.
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (const Entry& entry : entries) {
        file.u8(unsigned(entry.width % 256)).u8(unsigned(entry.height % 256)) // 256 is written 0
            .u8(0).u8(0)                                                      // colour count, reserved
            .u16le(unsigned(entry.planesOrHotSpotX)).u16le(unsigned(entry.bitCountOrHotSpotY))
            .u32le(quint32(entry.image.size())).u32le(offset);
        offset += quint32(entry.image.size());
    }
    for (const Entry& entry : entries)
        file.bytes(entry.image);
    return file;
}

// An icon file decoded for a screen of `screenDepth` bits a pixel.
Picture decodeIcon(const QByteArray& file, int screenDepth = 32)
{
    // decodeBytes passes nothing but the input, so the lambda supplies the screen depth.
    return decodeBytes([&](const Input& input) { return decodeIco(input, screenDepth); }, file);
}

TEST(Icon, ChoosesTheImageClosestTo32By32ThenToTheScreensDepth)
{
    struct Image {
        int width, height, bitCount;
    };
    // Widths are compared before heights: 31 by 64 is 1 off in width and beats 34 by 32, which is
    // 2 off, although its height is 32 off. On a 16-bit screen a depth of 8 is 8 away and wins
    // over 32, which is 16 away. A size byte taken as plain 0 would be 32 off and wrongly beat
    // 200, which is 168 off.
    const struct {
        const char* rule;
        std::vector<Image> images;
        std::size_t chosen;
        int screenDepth = 32;
    } cases[] = {
        {"exact size and depth", {{16, 16, 32}, {48, 48, 32}, {32, 32, 8}, {32, 32, 32}, {32, 32, 4}}, 3},
        {"width difference first", {{31, 64, 32}, {34, 32, 32}}, 0},
        {"then height difference", {{30, 40, 32}, {34, 32, 32}}, 1},
        {"then depth closest to 32", {{32, 32, 4}, {32, 32, 24}, {32, 32, 8}}, 1},
        {"then depth closest to an 8-bit screen's", {{32, 32, 4}, {32, 32, 24}, {32, 32, 8}}, 2, 8},
        {"then depth closest to a 16-bit screen's", {{32, 32, 32}, {32, 32, 8}}, 1, 16},
        {"the first of equals", {{32, 32, 8}, {32, 32, 8}}, 0},
        {"a size byte of 0 is 256", {{256, 256, 32}, {200, 200, 32}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        std::vector<Entry> entries;
        // The colour goes by the image's position, so a case can have no more images than there
        // are colours.
        for (std::size_t i = 0; i < c.images.size(); ++i) {
            const Image& image = c.images[i];
            entries.push_back({image.width, image.height,
                               iconImageOf(solid({image.width, image.height}, colours[i]), image.bitCount)});
        }
        const Picture picture = decodeIcon(iconFile(iconType, entries), c.screenDepth);
        const Image& expected = c.images[c.chosen];
        EXPECT_EQ(picture.width, expected.width);
        EXPECT_EQ(picture.height, expected.height);
        // Several cases have images of equal size, where only the colour shows which one was
        // taken.
        EXPECT_EQ(picture.preview.pixel(0, 0), colours[c.chosen]);
    }
}

TEST(Icon, TheBitmapHeaderGivesTheSizeOverTheDirectory)
{
    // The bitmap's height field holds 48, the 24 picture rows and as many mask rows, so this also
    // checks that it is halved.
    const Picture picture =
        decodeIcon(iconFile(iconType, {{16, 16, iconImageOf(solid({20, 24}, colours[0]), 32)}}));
    EXPECT_EQ(picture.width, 20);
    EXPECT_EQ(picture.height, 24);
}

TEST(Icon, CursorsChooseByTheImagesOwnDepth)
{
    // A cursor's directory holds hot spots where an icon's holds planes and
    // bit count: a hot spot of (0, 32) must not pass for a 32-bit depth.
    const std::vector<Entry> entries = {
        {32, 32, iconImageOf(solid({32, 32}, colours[0]), 4), 0, 32},
        {32, 32, iconImageOf(solid({32, 32}, colours[1]), 32), 5, 1},
    };
    // Both file types go through both decoders, and all four combinations must choose the second
    // image. Going by the directory field would give the first one a depth of 32 and the second a
    // depth of 1.
    for (const int type : {cursorType, iconType}) {
        for (const auto decoder : {decodeCur, decodeIco}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (decoder == decodeCur ? " as a cursor" : " as an icon"));
            const Picture picture =
                decodeBytes([&](const Input& input) { return decoder(input, 32); }, iconFile(type, entries));
            EXPECT_EQ(picture.width, 32);
            EXPECT_EQ(picture.preview.pixel(0, 0), colours[1]);
        }
    }
}

TEST(Icon, TransparencyFromTheAndMaskOrFromAlpha)
{
    constexpr QRgb red = 0xffff0000, half = qRgba(0, 0, 255, 128);
    // Below 32 bits the AND mask makes the pixel transparent.
    const Picture masked = decodeIcon(iconFile(iconType, {{2, 2, iconImageOf(pictureOf(2, 2, {red, 0, red, red}), 8)}}));
    EXPECT_EQ(masked.preview, pictureOf(2, 2, {red, 0, red, red}));

    // At 32 bits the alpha byte rules and the AND mask is not applied: here
    // every mask bit is set, and only the pixel of alpha 0 is transparent.
    QByteArray image = iconImageOf(pictureOf(2, 2, {red, half, 0, red}), 32);
    // The mask is the end of the image: two rows of 2 bits, each padded to 4 bytes, make the 8
    // bytes replaced.
    image.replace(image.size() - 8, 8, QByteArray(8, char(0xff)));
    const Picture alpha = decodeIcon(iconFile(iconType, {{2, 2, image}}));
    EXPECT_EQ(alpha.preview, pictureOf(2, 2, {red, half, 0, red}));
}

TEST(Icon, PngImages)
{
    // The directory cannot say 300: the PNG's header gives the size.
    const QByteArray wide = writePng(solid({300, 20}, colours[2]), true);
    const Picture picture = decodeIcon(iconFile(iconType, {{0, 20, wide}}));
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 20);
    EXPECT_EQ(picture.preview.pixel(0, 0), colours[2]);

    // An RGBA PNG counts as 32 bits against an 8-bit bitmap of the same size.
    const Picture png = decodeIcon(iconFile(iconType, {{32, 32, iconImageOf(solid({32, 32}, colours[0]), 8)},
                                                    {32, 32, writePng(solid({32, 32}, colours[1]), true)}}));
    // The PNG comes second because equal candidates go to the first: it can win only if its depth
    // is read as closer to 32 than 8 is.
    EXPECT_EQ(png.preview.pixel(0, 0), colours[1]);
}

TEST(Icon, NoImageIsAnEmptyPicture)
{
    for (const auto decoder : {decodeIco, decodeCur}) {
        SCOPED_TRACE(decoder == decodeCur ? "as a cursor" : "as an icon");
        // The file is just the 6-byte header with a count of 0, which must decode without an
        // error.
        const Picture picture = decodeBytes([&](const Input& input) { return decoder(input, 32); }, iconFile(iconType, {}));
        EXPECT_EQ(picture.width, 0);
        EXPECT_EQ(picture.height, 0);
        EXPECT_TRUE(picture.preview.isNull());
    }
}

TEST(Icon, TheProbeChoosesForTheScreensDepth)
{
    // A 16-bit X screen: the 8-bit image is closer to it than the 32-bit one.
    if (!inChildRun()) {
        QProcessEnvironment xcb;
        xcb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return adoptChildOutcome(runTestInChild({"xvfb-run", "-a", "-s", "-screen 0 320x240x16"}, xcb));
    }
    // At any other depth the choice below would prove nothing, so the test stops here.
    ASSERT_EQ(QGuiApplication::primaryScreen()->depth(), 16);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("icon.ico"));
    writeBytes(path, iconFile(iconType, {{32, 32, iconImageOf(solid({32, 32}, colours[0]), 32)},
                                         {32, 32, iconImageOf(solid({32, 32}, colours[1]), 8)}}));
    // The depths are 16 and 8 away from the screen's. On a 32-bit screen the first image would win
    // instead.
    EXPECT_EQ(probePicture(path).preview.pixel(0, 0), colours[1]);
}

} // namespace
