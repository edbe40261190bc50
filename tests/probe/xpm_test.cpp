/*
 * Checks decodeXpm on XPM sources put together as text. xpm() supplies the C declaration around a
 * values string, while each test adds the colour lines and pixel rows. Valid files must give the
 * declared colours, with None transparent, and a large picture a reduced preview; malformed or
 * oversized ones must fail with an exact message.
 */
#include "slides/probe/decoders.h"
#include "tests/probe/byte_builder.h"

#include <gtest/gtest.h>

namespace {

constexpr QRgb red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff;
constexpr QRgb navyBlue = 0xff000080, grey50 = 0xff7f7f7f; // X11 "navy blue" and "gray50"

// The values are width, height, number of colours and characters per pixel. They are not checked
// against the rest, which lets a test declare more than it supplies.
QByteArray xpm(const QByteArray& values, const QByteArray& rest)
{
    return "/* XPM */\nstatic char *picture[] = {\n/* width height ncolors chars_per_pixel */\n\"" + values +
           "\",\n" + rest + "};\n";
}

// Six colours of two characters each, so the values must say "6 2". They cover hex colours of one,
// two and four digits a channel, a name of two words, and a symbolic name (s) standing before the
// colour (c).
const QByteArray colourTable = "\".. c None\",\n"
                               "\"#a c #F00\",\n"
                               "\"#b c #00FF00\",\n"
                               "\"#c c #00000000FFFF\",\n"
                               "\"#d c navy blue\",\n"
                               "\"#e s shadow c gray50\",\n";

TEST(Xpm, ColoursAsDeclaredNoneTransparent)
{
    // With a hot spot after the four values.
    const Picture picture = decodeBytes(decodeXpm, xpm("4 2 6 2 1 1", colourTable + "\"..#a#b#c\",\n\"#d#e#a..\"\n"));
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.height, 2);
    // The pixel ".." becomes 0, which is transparent black, not merely a colour with its alpha
    // cleared.
    EXPECT_EQ(picture.preview, pictureOf(4, 2, {0, red, green, blue, navyBlue, grey50, red, 0}));
}

TEST(Xpm, LargePictureReduced)
{
    // 480 x 2 of 1-character pixels halves to 240 x 1: red left, blue right.
    const QByteArray row = '"' + QByteArray(240, 'r') + QByteArray(240, 'b') + "\",\n";
    const Picture picture = decodeBytes(decodeXpm, xpm("480 2 2 1", "\"r c red\",\n\"b c blue\",\n" + row + row));
    EXPECT_EQ(picture.width, 480);
    ASSERT_EQ(picture.preview.size(), QSize(240, 1));
    EXPECT_EQ(picture.preview.pixel(0, 0), red);
    EXPECT_EQ(picture.preview.pixel(239, 0), blue);
}

TEST(Xpm, DamageFailsWithItsKind)
{
    const QByteArray rows = "\"..#a#b#c\",\n\"#d#e#a..\"\n";
    const struct {
        const char* name;
        QByteArray file;
        QString message;
    } cases[] = {
        {"no XPM comment", xpm("4 2 6 2", colourTable + rows).mid(3), QStringLiteral("Invalid XPM header")},
        {"no values string", "/* XPM */\nstatic char *picture[] = {};\n", QStringLiteral("Invalid XPM header")},
        {"three values", xpm("4 2 6", colourTable + rows), QStringLiteral("Invalid XPM header")},
        {"no colour", xpm("4 2 0 2", rows), QStringLiteral("Invalid XPM header")},
        {"a letter in the values", xpm("4 2x 6 2", colourTable + rows), QStringLiteral("Invalid XPM header")},
        {"pixels cut short", xpm("4 20 6 2", colourTable + rows), QStringLiteral("Invalid XPM data")},
        {"a row missing", xpm("4 3 6 2", colourTable + rows + "/*" + QByteArray(64, ' ') + "*/\n"),
         QStringLiteral("Invalid XPM data")},
        {"wider than Qt reads", xpm("40000 1 1 1", ""), QStringLiteral("Picture too large to read: 40000 x 1 pixels")},
        {"more pixels than the cap", xpm("5000 5000 1 1", ""),
         QStringLiteral("Picture too large to read: 5000 x 5000 pixels")},
        {"more colours than the cap", xpm("1 1 1048577 1", ""), QStringLiteral("Picture too large to read: 1 x 1 pixels")},
        // Qt's reader would take the row's first 8 characters, holding all of them.
        {"a row longer than any the picture needs",
         xpm("4 2 6 2", colourTable + '"' + QByteArray("#a").repeated(4 + 2049) + "\",\n\"#d#e#a..\"\n"),
         QStringLiteral("Invalid XPM data")},
    };
    // The messages must match exactly, which also tells a bad header from bad pixel data and from
    // a size over the limit.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(decodeXpm, c.file), c.message) << c.name;
}

} // namespace
