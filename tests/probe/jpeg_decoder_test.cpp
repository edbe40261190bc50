/*
 * Pictures encoded in memory by writeJpeg are decoded again, and their size, preview colours or
 * failure text compared with what went in. The decodings table lets a test run the same bytes
 * through the plain decoder and through a wrapper that also makes a larger reduced picture. That
 * wrapper leaves its extra picture in a variable shared by the tests, so it has to be looked at
 * before the next decode replaces it. Damaged input comes from editing a good stream: its declared
 * size, its length or the number of its scans.
 */
#include "slides/probe/decoders.h"
#include "slides/probe/preview_size.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/memory_limit.h"
#include "tests/probe/picture_writer.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The alpha byte must be 0xff in these, because near() allows no difference in alpha.
constexpr QRgb red = 0xffff0000, blue = 0xff0000ff, white = 0xffffffff, black = 0xff000000;

// Lossy coding moves colours a little.
bool near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= 12 && std::abs(qGreen(actual) - qGreen(expected)) <= 12
        && std::abs(qBlue(actual) - qBlue(expected)) <= 12 && qAlpha(actual) == qAlpha(expected);
}

// The preview's left and right quarters, away from the blurred middle.
void expectHalves(const QImage& preview, QRgb left, QRgb right, int rows)
{
    // The columns lie midway through each half: in a preview 240 wide they are 60 and 180, with
    // the edge at 120. A failed ASSERT leaves only this helper, so the calling test goes on.
    // `rows` may be less than the height when only the top can be relied on.
    for (int y = 0; y < rows; ++y) {
        ASSERT_TRUE(near(preview.pixel(preview.width() / 4, y), left)) << y;
        ASSERT_TRUE(near(preview.pixel(preview.width() * 3 / 4, y), right)) << y;
    }
}

// Offset of the frame header's height and width.
qsizetype frameSizeOffset(const QByteArray& jpeg)
{
    // Baseline frames start with ff c0, progressive ones with ff c2. Two marker bytes, two length
    // bytes and one precision byte come before the height, hence the 5.
    for (const char* marker : {"\xff\xc0", "\xff\xc2"})
        if (const qsizetype at = jpeg.indexOf(QByteArray(marker, 2)); at >= 0)
            return at + 5;
    // Callers use the result unchecked, so they must pass a stream that has one of these two
    // frames.
    return -1;
}

// Where the marker after `from` starts: entropy-coded data escapes 0xff as
// 0xff 0x00 and restart markers belong to their scan.
qsizetype nextMarker(const QByteArray& jpeg, qsizetype from)
{
    // The byte after each 0xff is read without a bounds check, so the stream must not end in 0xff;
    // a complete one ends in ff d9.
    for (qsizetype at = jpeg.indexOf('\xff', from); at >= 0; at = jpeg.indexOf('\xff', at + 1)) {
        const auto code = static_cast<unsigned char>(jpeg.at(at + 1));
        if (code != 0x00 && (code < 0xd0 || code > 0xd7))
            return at;
    }
    return -1;
}

// The modern presentation's decoding: the picture fitted in 480 x 320
// besides its preview, from the same rows. The last reduced picture is
// kept here to be looked at.
QImage reducedPicture;

// The cap of 1.0 keeps small pictures at their own size. 1200 x 810 gives min(0.4, 0.395), so 474
// x 320 after rounding; 6000 x 50 gives 480 x 4. The lower bound of 1 keeps a very thin picture
// from losing a side.
QSize thumbnailBox(int width, int height)
{
    const double scale = std::min({1.0, 480.0 / width, 320.0 / height});
    return {std::max(1, int(width * scale + 0.5)), std::max(1, int(height * scale + 0.5))};
}

Picture decodeJpegWithThumbnail(const Input& file)
{
    // Cleared first, so that a decode that fails cannot leave the previous picture to be checked
    // by mistake.
    reducedPicture = {};
    Picture picture = decodeJpegReduced(file, thumbnailBox);
    reducedPicture = picture.reduced;
    // The preview is made from the decoded picture in a second step; filling it in here lets the
    // tests treat both decodings alike.
    picture.preview = previewOf(picture);
    return picture;
}

// Both decodings give the same size, the same preview and the same failures.
const std::pair<const char*, Decoder> decodings[] = {{"preview", decodeJpeg},
                                                      {"preview and thumbnail", decodeJpegWithThumbnail}};

// Changes only the declared size and leaves the coded data as it was. Height comes before width,
// each as two bytes with the high one first: 65500 is written as ff dc. The array is taken by
// value, so the caller's stream stays intact.
QByteArray withFrameSize(QByteArray jpeg, int width, int height)
{
    const qsizetype at = frameSizeOffset(jpeg);
    jpeg[at] = char(height >> 8);
    jpeg[at + 1] = char(height);
    jpeg[at + 2] = char(width >> 8);
    jpeg[at + 3] = char(width);
    return jpeg;
}

TEST(JpegDecoder, ReportsTheFrameSizeAndReducesEveryKind)
{
    const struct {
        const char* name;
        int width, height;
        JpegOptions options;
        QRgb left, right;
    } cases[] = {
        {"baseline", 1200, 810, {}, red, blue},
        {"progressive", 1200, 810, {JCS_RGB, true}, red, blue},
        {"grey", 810, 1200, {JCS_GRAYSCALE}, white, black},
        {"grey progressive", 1000, 1000, {JCS_GRAYSCALE, true}, black, white},
        {"CMYK", 200, 100, {JCS_CMYK}, red, blue},
        {"CMYK progressive", 6000, 50, {JCS_CMYK, true}, blue, red},
        {"YCCK", 300, 300, {JCS_YCCK}, blue, red},
        {"just above the view", 241, 181, {}, blue, red},
    };
    for (const auto& [decoding, decode] : decodings)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << decoding);
            const QByteArray jpeg = writeJpeg(halves({c.width, c.height}, c.left, c.right), c.options);
            const Picture picture = decodeBytes(decode, jpeg);
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
            // An ASSERT, since the pixel checks that follow make sense only at the right size.
            ASSERT_EQ(picture.preview.size(), previewDrawSize(c.width, c.height));
            expectHalves(picture.preview, c.left, c.right, picture.preview.height());
            // Only this decoding fills reducedPicture; after the plain one it would still hold an
            // older picture or none.
            if (decode == decodeJpegWithThumbnail) {
                ASSERT_EQ(reducedPicture.size(), thumbnailBox(c.width, c.height));
                expectHalves(reducedPicture, c.left, c.right, reducedPicture.height());
            }
        }
}

TEST(JpegDecoder, LastRowsSurviveTheStopAtTheEndMarker)
{
    // The entropy decoder meets the end marker while the last rows are
    // still to come out; they must still reach the preview.
    const struct {
        int width, height;
        J_COLOR_SPACE space;
    } cases[] = {{200, 100, JCS_RGB}, {1200, 810, JCS_RGB}, {482, 100, JCS_RGB}, {1000, 1000, JCS_GRAYSCALE}, {77, 33, JCS_GRAYSCALE}};
    for (const auto& [decoding, decode] : decodings)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << decoding);
            const QSize drawn = previewDrawSize(c.width, c.height);
            // Two preview rows' worth of source rows and 8 more, the height of a JPEG block, so
            // that neither scaling nor coding mixes white into the last preview row. For 1200 x
            // 810, drawn 162 high, that is 2 * 810 / 162 + 8 = 18 rows.
            const int stripe = 2 * c.height / drawn.height() + 8;
            QImage image(c.width, c.height, QImage::Format_RGB32);
            image.fill(white);
            for (int y = c.height - stripe; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    image.setPixel(x, y, black);
            const QImage preview = decodeBytes(decode, writeJpeg(image, {c.space})).preview;
            ASSERT_EQ(preview.size(), drawn);
            for (int x = 0; x < drawn.width(); ++x)
                ASSERT_TRUE(near(preview.pixel(x, drawn.height() - 1), black)) << x;
        }
}

TEST(JpegDecoder, TruncatedPictureLoadsWithItsHeaderSize)
{
    for (const auto& [decoding, decode] : decodings)
        for (const bool progressive : {false, true}) {
            SCOPED_TRACE(testing::Message() << (progressive ? "progressive" : "baseline") << ", " << decoding);
            const QByteArray whole = writeJpeg(halves({1200, 810}, red, blue), {JCS_RGB, progressive});
            // Cutting at 60% of the bytes leaves the header whole. A baseline stream then lacks
            // its lower rows, a progressive one its later refinements.
            const Picture picture = decodeBytes(decode, whole.left(whole.size() * 6 / 10));
            EXPECT_EQ(picture.width, 1200);
            EXPECT_EQ(picture.height, 810);
            ASSERT_EQ(picture.preview.size(), QSize(240, 162));
            // Just the top 40 of 162 rows are compared, well inside what a baseline stream still
            // holds after the cut.
            expectHalves(picture.preview, red, blue, 40);
        }
}

TEST(JpegDecoder, FailsWithLibjpegsMessage)
{
    const QByteArray jpeg = writeJpeg(halves({64, 64}, red, blue));
    // The offset less 5 is where the frame marker starts, so this keeps the segments before it and
    // closes the stream with an end marker.
    QByteArray noFrame = jpeg.left(frameSizeOffset(jpeg) - 5) + "\xff\xd9";
    for (const auto& [decoding, decode] : decodings) {
        SCOPED_TRACE(decoding);
        EXPECT_EQ(failureOf(decode, QByteArray("\x89PNG\r\n\x1a\n", 8)),
                  QStringLiteral("Not a JPEG file: starts with 0x89 0x50"));
        // The file has a single byte, so the second 0xff in the message is not from its data.
        EXPECT_EQ(failureOf(decode, QByteArray("\xff", 1)), QStringLiteral("Not a JPEG file: starts with 0xff 0xff"));
        EXPECT_EQ(failureOf(decode, noFrame), QStringLiteral("JPEG datastream contains no image"));
        EXPECT_EQ(failureOf(decode, withFrameSize(jpeg, 0, 64)),
                  QStringLiteral("Empty JPEG image (DNL not supported)"));
    }
}

TEST(JpegDecoder, EndlessProgressiveScansAreCut)
{
    // Repeating a progressive picture's first scan: libjpeg only warns about
    // each repeat, and every one costs a pass over the coefficients.
    const QByteArray jpeg = writeJpeg(halves({64, 64}, red, blue), {JCS_RGB, true});
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    // Starting 2 bytes on steps over the scan's own marker, which would otherwise be found again.
    const qsizetype next = nextMarker(jpeg, scan + 2);
    // The original scan stays in the left part and 1000 copies follow it, so scan 1001 is the
    // first over the limit of 1000.
    const QByteArray endless = jpeg.left(next) + jpeg.mid(scan, next - scan).repeated(1000) + jpeg.mid(next);
    EXPECT_EQ(failureOf(decodeJpeg, endless), QStringLiteral("Scan number 1001 exceeds maximum scans (1000)"));
}

TEST(JpegDecoder, HugeDeclaredSizeStaysWithinMemory)
{
    RUN_WITH_MEMORY_CAP(400L << 20);
    // 65500 x 65500 as RGBA is 16 GB; the decoder must not come near it.
    const QImage small = halves({64, 64}, red, blue);
    for (const auto& [decoding, decode] : decodings) {
        SCOPED_TRACE(decoding);
        // The stream holds data for 64 x 64 only, yet a baseline picture still loads with the size
        // it declares, as a truncated one does.
        const Picture picture = decodeBytes(decode, withFrameSize(writeJpeg(small), 65500, 65500));
        EXPECT_EQ(picture.width, 65500);
        EXPECT_EQ(picture.height, 65500);
        EXPECT_EQ(picture.preview.size(), QSize(180, 180));
        if (decode == decodeJpegWithThumbnail) {
            EXPECT_EQ(reducedPicture.size(), QSize(320, 320));
        }
        // A progressive picture needs the coefficients of the whole frame before its rows can come
        // out. At this size they exceed what libjpeg may hold in memory, and it fails when it
        // turns to a backing store.
        EXPECT_EQ(failureOf(decode, withFrameSize(writeJpeg(small, {JCS_RGB, true}), 65500, 65500)),
                  QStringLiteral("Backing store not supported"));
    }
}

} // namespace
