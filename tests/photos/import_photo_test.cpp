/*
 * Checks the import of a photo as a web JPEG, alone with webJpeg() or at two densities with
 * webJpegPair(). The tests build a source picture whose pixels, tags or bytes are known, import
 * it, then decode the result and compare its size, its colours at a few points and its segments.
 * The helpers map stored pixels to upright ones, patch a frame header and turn an UnreadablePhoto
 * into its message. Other tests cover what surrounds the decoding: the reasons for a refusal, the
 * memory budget shared by decodes, cancelling while waiting for it, and several threads at once.
 */
#include "photos/import_photo.h"
#include "photos/jpeg_pair.h"
#include "photos/unreadable_photo.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"
#include "text/atomic_file.h"

#include <QDir>
#include <QPoint>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The web JPEG of `source` written at `target`, as the import writes it.
void importPhoto(const QString& source, const QString& target, QSize box)
{
    // The JPEG is made before replaceFile() is entered, so a photo that cannot be read throws
    // while the target is still untouched.
    replaceFile(target, webJpeg(QFile::encodeName(source), box));
}

// The upright picture: red, green, blue and white quarters from the top left.
Colour quarterAt(QPoint point, QSize size)
{
    // The middle belongs to the right and bottom quarters: in 64 x 40, column 32 is right and row
    // 20 is bottom.
    const bool right = point.x() >= size.width() / 2;
    const bool bottom = point.y() >= size.height() / 2;
    return bottom ? (right ? white : blue) : (right ? green : red);
}

// Where the stored pixel (x, y) of a picture tagged with `orientation` is
// seen once upright: the tag says which sides of the upright picture its
// row 0 and its column 0 are.
QPoint seenAt(int orientation, int x, int y, QSize upright)
{
    // These are the upright sides. For tags 5 to 8 the stored picture has them swapped, so x runs
    // over h and y over w. With tag 6 and 64 x 40 upright, the stored 40 x 64 picture has its
    // first pixel (0, 0) seen at (63, 0) and its last, (39, 63), at (0, 39).
    const int w = upright.width(), h = upright.height();
    switch (orientation) {
    case 2: return {w - 1 - x, y};         // row 0 top, column 0 right
    case 3: return {w - 1 - x, h - 1 - y}; // row 0 bottom, column 0 right
    case 4: return {x, h - 1 - y};         // row 0 bottom, column 0 left
    case 5: return {y, x};                 // row 0 left, column 0 top
    case 6: return {w - 1 - y, x};         // row 0 right, column 0 top
    case 7: return {w - 1 - y, h - 1 - x}; // row 0 right, column 0 bottom
    case 8: return {y, h - 1 - x};         // row 0 left, column 0 bottom
    default: return {x, y};                // row 0 top, column 0 left
    }
}

// Sets the tag on the image it is given, which keeps it afterwards. The high quality keeps the
// colours close to those drawn.
void saveTagged(VipsImage* image, int orientation, const QString& path)
{
    vips_image_set_int(image, VIPS_META_ORIENTATION, orientation);
    savePicture(image, path, "[Q=95]");
}

// `jpeg` with the size its frame header declares replaced.
QByteArray withDeclaredSize(QByteArray jpeg, int width, int height)
{
    // Needs a baseline JPEG, whose frame header starts with this marker. After the marker come two
    // bytes of length and one of precision, then the height and the width, high byte first. For
    // 20000 x 15000 the four bytes are 3A 98 4E 20. The picture data stay as they were, so the
    // file now claims a size it does not have.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

// Gives the message of the refusal, or an empty string when the photo was imported. Another kind
// of error is not caught here and fails the test that called.
QString reasonFor(const QString& source, const QString& target)
{
    try {
        importPhoto(source, target, importBox(false));
    } catch (const UnreadablePhoto& unreadable) {
        return unreadable.message();
    }
    return {};
}

// The same for the photo at two densities.
QString pairReasonFor(const QString& source)
{
    try {
        // The pair is made and dropped; nothing is written, so there is no target to look at. The
        // last argument is an empty cancel function.
        webJpegPair(QFile::encodeName(source), importBox(false), processDecodeBudget(), {});
    } catch (const UnreadablePhoto& unreadable) {
        return unreadable.message();
    }
    return {};
}

} // namespace

TEST(ImportPhoto, TurnsEachOrientationUpright)
{
    QTemporaryDir dir;
    const QSize upright(64, 40);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // Tags 5 to 8 swap rows and columns, so a 64 x 40 picture is stored as 40 x 64 for them.
        const bool turned = orientation >= 5;
        const QSize stored = turned ? upright.transposed() : upright;
        const QString source = dir.filePath(QStringLiteral("o%1.jpg").arg(orientation));
        // Each stored pixel takes the colour of the place where it will be seen, so a right import
        // gives the same four quarters whatever the tag.
        saveTagged(rgbPicture(stored.width(), stored.height(),
                              [&](int x, int y) { return quarterAt(seenAt(orientation, x, y, upright), upright); })
                       .get(),
                   orientation, source);

        const QString target = dir.filePath(QStringLiteral("out%1.jpg").arg(orientation));
        importPhoto(source, target, importBox(false));
        const Decoded out = decode(target);
        ASSERT_EQ(out.size, upright);
        const struct {
            QPoint point;
            Colour colour;
        } marks[] = {{{16, 10}, red}, {{48, 10}, green}, {{16, 30}, blue}, {{48, 30}, white}};
        for (const auto& mark : marks)
            EXPECT_TRUE(near(out.at(mark.point.x(), mark.point.y()), mark.colour))
                << mark.point.x() << "," << mark.point.y() << ": " << show(out.at(mark.point.x(), mark.point.y()));

        // The pair, reduced to half in the box, turned alike.
        const WebJpegPair pair = webJpegPair(QFile::encodeName(source), upright / 2, processDecodeBudget(), {});
        for (const auto& [jpeg, scale] : {std::pair{pair.twice, 1}, std::pair{pair.single, 2}}) {
            writeBytes(target, jpeg);
            const Decoded fitted = decode(target);
            ASSERT_EQ(fitted.size, upright / scale);
            for (const auto& mark : marks) {
                const QPoint point = mark.point / scale;
                EXPECT_TRUE(near(fitted.at(point.x(), point.y()), mark.colour))
                    << "1 / " << scale << " " << point.x() << "," << point.y() << ": "
                    << show(fitted.at(point.x(), point.y()));
            }
        }
    }
}

TEST(ImportPhoto, FitsTheBoxWithoutEnlarging)
{
    struct Case {
        QSize stored;
        int orientation;
        bool withComments;
        QSize expected;
    };
    // The box is 1200 x 810 for a slideshow and 810 x 810 with comments; the smaller of the two
    // ratios holds. For 4000 x 3000, 810 / 3000 = 0.27 is under 1200 / 4000 = 0.3, giving 1080 x
    // 810. For 1200 x 810 with comments, 810 / 1200 = 0.675 gives a height of 546.75, rounded to
    // 547. The last case is 1600 x 2400 once upright; fitted before the turn it would come out 800
    // x 1200, taller than the box.
    const Case cases[] = {
        {{2400, 1600}, 1, false, {1200, 800}}, // landscape, held by the width
        {{2400, 1600}, 1, true, {810, 540}},
        {{4000, 3000}, 1, false, {1080, 810}}, // landscape, held by the height
        {{1600, 2400}, 1, false, {540, 810}},  // portrait
        {{1600, 2400}, 1, true, {540, 810}},
        {{2000, 2000}, 1, false, {810, 810}}, // square
        {{2000, 2000}, 1, true, {810, 810}},
        {{1200, 810}, 1, false, {1200, 810}}, // the box itself
        {{1200, 810}, 1, true, {810, 547}},
        {{600, 400}, 1, false, {600, 400}}, // small: never enlarged
        {{600, 400}, 1, true, {600, 400}},
        {{300, 500}, 1, true, {300, 500}},
        {{2400, 1600}, 6, false, {540, 810}}, // fitted once upright
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.width() << "x" << c.stored.height() << " orientation "
                                        << c.orientation << (c.withComments ? " narration" : " slideshow"));
        const QString source = dir.filePath("source.jpg");
        saveTagged(solidPicture(c.stored.width(), c.stored.height(), {90, 140, 200}).get(), c.orientation, source);
        importPhoto(source, dir.filePath("out.jpg"), importBox(c.withComments));
        EXPECT_EQ(decode(dir.filePath("out.jpg")).size, c.expected);
    }
}

TEST(ImportPhoto, LeavesNoMetadataAndTheOriginalUntouched)
{
    QTemporaryDir dir;
    const VipsImagePtr colours = solidPicture(400, 300, {200, 100, 50});
    // Converting to P3 leaves that profile attached to the picture, which gives the source a
    // colour profile to lose.
    VipsImagePtr picture = made(
        [&](VipsImage** out) { return vips_icc_transform(colours.get(), out, "p3", "input_profile", "srgb", nullptr); });
    attachBlob(picture.get(), VIPS_META_EXIF_NAME, exifWithGps(Gps::position));
    attachBlob(picture.get(), VIPS_META_XMP_NAME,
               QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", 66));
    // The length is given because the block holds zero bytes.
    attachBlob(picture.get(), VIPS_META_IPTC_NAME, QByteArray("Photoshop 3.0\0008BIM\004\004\0\0\0\0\0\0", 26));
    savePicture(picture.get(), dir.filePath("saved.jpg"));
    // A comment segment right after the start of image.
    QByteArray original = readBytes(dir.filePath("saved.jpg"));
    // Offset 2 is just after the two bytes of the start of image. The segment's length, 0x0C,
    // counts its own two bytes and the ten of the text; with the marker that makes 14.
    original.insert(2, QByteArray("\xFF\xFE\0\x0Cwho, where", 14));
    const QString source = dir.filePath("original.jpg");
    writeBytes(source, original);
    // The source must really carry each kind of metadata, or finding none in the result would
    // prove nothing.
    ASSERT_TRUE(hasSegment(original, 0xE1, "Exif"));
    ASSERT_TRUE(hasSegment(original, 0xE1, "http://ns.adobe.com/xap/1.0/"));
    ASSERT_TRUE(hasSegment(original, 0xE2, "ICC_PROFILE"));
    ASSERT_TRUE(hasSegment(original, 0xED, "Photoshop 3.0"));
    ASSERT_TRUE(hasSegment(original, 0xFE, "who"));

    const QString target = dir.filePath("out.jpg");
    importPhoto(source, target, importBox(false));
    const QList<int> markers = jpegMarkers(readBytes(target));
    ASSERT_GE(markers.size(), 2);
    EXPECT_EQ(markers.first(), 0xD8);
    EXPECT_EQ(markers.last(), 0xD9);
    EXPECT_EQ(markers.count(0xC0), 1); // baseline
    EXPECT_EQ(markers.count(0xDA), 1); // one scan
    // Start and end of image, JFIF, quantisation and Huffman tables, frame and scan: nothing else.
    const QList<int> allowed{0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xDA, 0xD9};
    // A list of what may be there, rather than of what may not, also catches a kind of segment the
    // source did not have.
    for (int marker : markers)
        EXPECT_TRUE(allowed.contains(marker)) << std::hex << marker;
    EXPECT_EQ(readBytes(source), original);
}

TEST(ImportPhoto, ConvertsColoursToSrgbAndPutsTransparencyOnBlack)
{
    QTemporaryDir dir;
    // The left half of each picture, then the right half, as sRGB.
    struct Case {
        const char* name;
        VipsImagePtr picture;
        Colour left, right;
    };
    // The seam is at column 32 of 64. The colours are captured by value, one number for each band,
    // the last being the alpha where there is one.
    const auto halves = [](int bands, VipsInterpretation kind, std::vector<int> left, std::vector<int> right) {
        return pictureOf(64, 32, bands, kind, [=](int x, int) { return x < 32 ? left : right; });
    };
    const VipsImagePtr colours = solidPicture(64, 32, {200, 100, 50});
    const VipsImagePtr p3 = made(
        [&](VipsImage** out) { return vips_icc_transform(colours.get(), out, "p3", "input_profile", "srgb", nullptr); });
    // A copy with metadata of its own, so that the P3 profile does not reach the untagged picture.
    // Its numbers stay (200, 100, 50) and only their meaning changes, whereas p3 holds converted
    // numbers and is there just to supply the profile.
    VipsImagePtr p3Colours = made([&](VipsImage** out) { return vips_copy(colours.get(), out, nullptr); });
    const void* profile = nullptr;
    size_t profileSize = 0;
    // The bytes still belong to p3; the QByteArray below takes its own copy of them.
    ASSERT_EQ(vips_image_get_blob(p3.get(), VIPS_META_ICC_NAME, &profile, &profileSize), 0);
    attachBlob(p3Colours.get(), VIPS_META_ICC_NAME,
               QByteArray(static_cast<const char*>(profile), qsizetype(profileSize)));

    Case cases[] = {
        // Display P3's (200, 100, 50) is sRGB's (215, 93, 31); without a profile it stays as it is.
        {"p3.jpg", std::move(p3Colours), {215, 93, 31}, {215, 93, 31}},
        {"untagged.jpg", solidPicture(64, 32, {200, 100, 50}), {200, 100, 50}, {200, 100, 50}},
        {"alpha.png", halves(4, VIPS_INTERPRETATION_sRGB, {200, 100, 50, 255}, {200, 100, 50, 0}), {200, 100, 50},
         black},
        {"grey.png", halves(1, VIPS_INTERPRETATION_B_W, {60}, {180}), {60, 60, 60}, {180, 180, 180}},
        {"greyalpha.png", halves(2, VIPS_INTERPRETATION_B_W, {180, 255}, {180, 0}), {180, 180, 180}, black},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(c.name);
        savePicture(c.picture.get(), source);
        importPhoto(source, dir.filePath("out.jpg"), importBox(false));
        const Decoded out = decode(dir.filePath("out.jpg"));
        // Grey sources too come out as three bands.
        EXPECT_EQ(out.bands, 3);
        EXPECT_EQ(out.interpretation, VIPS_INTERPRETATION_sRGB);
        // Both points are 24 columns from the seam, so the other half does not bleed into them;
        // the tolerance of 5 is for what JPEG loses.
        EXPECT_TRUE(near(out.at(8, 16), c.left, 5)) << show(out.at(8, 16));
        EXPECT_TRUE(near(out.at(56, 16), c.right, 5)) << show(out.at(56, 16));
    }
}

TEST(ImportPhoto, CmykInksBecomeTheirSrgbColours)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("cmyk.jpg");
    // No ink, cyan, black ink alone: a third of the width each.
    savePicture(pictureOf(96, 32, 4, VIPS_INTERPRETATION_CMYK,
                          [](int x, int) {
                              // The four bands are cyan, magenta, yellow and black, from 0 for no
                              // ink to 255 for full ink.
                              return x < 32 ? std::vector<int>{0, 0, 0, 0}
                                            : x < 64 ? std::vector<int>{255, 0, 0, 0} : std::vector<int>{0, 0, 0, 255};
                          })
                    .get(),
                source);
    importPhoto(source, dir.filePath("out.jpg"), importBox(false));
    const Decoded out = decode(dir.filePath("out.jpg"));
    EXPECT_EQ(out.bands, 3);
    // The middle of each third.
    const Colour paper = out.at(16, 16), cyan = out.at(48, 16), ink = out.at(80, 16);
    // Inks read the wrong way round would turn the bare paper black.
    EXPECT_TRUE(near(paper, white, 5)) << show(paper);
    // The exact cyan depends on the profile used to convert it, so only its character is checked:
    // little red, and more of green and blue.
    EXPECT_TRUE(cyan[0] < 60 && cyan[1] > 120 && cyan[2] > 180) << show(cyan);
    EXPECT_TRUE(ink[0] < 60 && ink[1] < 60 && ink[2] < 60) << show(ink);
}

TEST(ImportPhoto, PhotoThatCannotBeReadGivesItsReason)
{
    QTemporaryDir dir;
    // A texture gives the file enough picture data for a cut at two thirds to fall inside them,
    // after the headers.
    const QByteArray jpeg = texturedJpeg(dir, {320, 240});
    // The kind is told from the bytes, not the name: a drawing called .jpg is refused. 20000 x
    // 15000 is 300 million pixels. 65500 x 65500 is 4,290,250,000, more than a signed 32-bit
    // integer holds, so a count kept in one would let it pass or report nonsense.
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"cut.jpg", jpeg.left(jpeg.size() * 2 / 3), "image endommagée"},
        {"text.jpg", "not a picture at all", "format d'image non reconnu"},
        {"empty.jpg", "", "format d'image non reconnu"},
        // Kinds libvips reads but the import does not take.
        {"drawing.jpg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>",
         "format d'image non reconnu"},
        {"pixmap.png", "P6 2 2 255\n012345678901", "format d'image non reconnu"},
        // Refused from the header, before any decoding.
        {"huge.jpg", withDeclaredSize(jpeg, 20000, 15000), "image trop grande: 20000 x 15000 pixels, au plus 200 millions"},
        {"widest.jpg", withDeclaredSize(jpeg, 65500, 65500),
         "image trop grande: 65500 x 65500 pixels, au plus 200 millions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(c.name);
        writeBytes(source, c.bytes);
        // A target of its own for each case, so that a file left by another cannot hide or cause a
        // failure below.
        const QString target = dir.filePath(QStringLiteral("out-") + c.name);
        EXPECT_EQ(reasonFor(source, target), c.reason);
        EXPECT_FALSE(QFile::exists(target));
        // The import at two densities must give the same reason as the single one.
        EXPECT_EQ(pairReasonFor(source), c.reason);
    }
    EXPECT_EQ(reasonFor(dir.filePath("vanished.jpg"), dir.filePath("out.jpg")), "fichier illisible");
    // Neither a folder nor a named pipe is read, and the pipe does not hold the import.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    EXPECT_EQ(reasonFor(dir.filePath("folder.jpg"), dir.filePath("out.jpg")), "fichier illisible");
    // Opening a pipe to read normally waits for a writer, and there is none here: an import that
    // simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600), 0);
    EXPECT_EQ(reasonFor(dir.filePath("pipe.jpg"), dir.filePath("out.jpg")), "fichier illisible");
    for (const char* name : {"vanished.jpg", "folder.jpg", "pipe.jpg"})
        EXPECT_EQ(pairReasonFor(dir.filePath(name)), "fichier illisible") << name;

    // Just within the bound, a picture is decoded: here its missing rows come out grey.
    writeBytes(dir.filePath("large.jpg"), withDeclaredSize(jpeg, 14000, 14000));
    // 14000 x 14000 is 196 million pixels, under the 200 million allowed. The empty string means
    // it was imported.
    EXPECT_EQ(reasonFor(dir.filePath("large.jpg"), dir.filePath("out-large.jpg")), "");
}

TEST(ImportPhoto, TargetThatCannotBeWrittenIsAnErrorOfItsOwn)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("a.jpg");
    savePicture(solidPicture(40, 30, red).get(), source);
    // The folder is not created, so the photo is read well and only the writing fails.
    const QString target = dir.filePath("missing/a.jpg");
    try {
        importPhoto(source, target, importBox(false));
        FAIL() << "no error";
    } catch (const UnreadablePhoto&) {
        // The two kinds of error must stay apart: a target that cannot be written says nothing
        // against the photo, and must not be reported as the photo's fault.
        FAIL() << "taken for an unreadable photo";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Unable to create file \"" + target + "\"");
    }
}

TEST(ImportPhoto, SeveralThreadsAtOnceMakeWhatOneMakes)
{
    QTemporaryDir dir;
    QStringList sources;
    for (int i = 0; i < 8; ++i) {
        sources.append(dir.filePath(QStringLiteral("p%1.jpg").arg(i)));
        // Widths from 300 to 580 and a blue that changes with i make eight different pictures, so
        // a result stored in the wrong place would show.
        savePicture(rgbPicture(300 + 40 * i, 200, [i](int x, int y) { return Colour{x % 256, y, (i * 30) % 256}; }).get(),
                    sources.back());
    }
    std::vector<QByteArray> alone;
    for (const QString& source : sources)
        alone.push_back(webJpeg(QFile::encodeName(source), importBox(true)));

    // Sized beforehand so that each thread writes to elements of its own without a lock; appending
    // from several threads would move the storage under the others.
    std::vector<QByteArray> together(sources.size());
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run. Thread 1 takes
    // photos 1 and 5, thread 3 takes 3 and 7.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (qsizetype i = t; i < sources.size(); i += 4)
                together[std::size_t(i)] = webJpeg(QFile::encodeName(sources[i]), importBox(true));
        });
    // The results may be read only once the threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    // The bytes themselves are compared, not just the decoded pictures, so the encoding must not
    // vary from one run to the next.
    EXPECT_EQ(together, alone);
}

TEST(ImportPhoto, AProfileThatDoesNotFitThePixelsIsIgnored)
{
    QTemporaryDir dir;
    // Saves through a scratch file that the next call overwrites, and returns its bytes, still
    // without a profile.
    const auto halves = [&dir](int bands, VipsInterpretation kind, std::vector<int> left, std::vector<int> right) {
        savePicture(pictureOf(64, 32, bands, kind, [=](int x, int) { return x < 32 ? left : right; }).get(),
                    dir.filePath("plain.jpg"), "[Q=95]");
        return readBytes(dir.filePath("plain.jpg"));
    };
    const QByteArray rgb = halves(3, VIPS_INTERPRETATION_sRGB, {230, 30, 30}, {30, 200, 40});
    const QByteArray grey = halves(1, VIPS_INTERPRETATION_B_W, {60}, {180});
    // Each profile is for another number of channels than the pixels, or is cut to 16 bytes, too
    // few to say what it is for. The expected colours are those of the pixels read as if they had
    // no profile.
    const struct {
        const char* name;
        QByteArray jpeg;
        QByteArray profile;
        Colour left, right;
    } cases[] = {
        // Read through the grey profile, red and green would both come out grey.
        {"rgb-grey.jpg", rgb, greyIccProfile(), {230, 30, 30}, {30, 200, 40}},
        {"rgb-cmyk.jpg", rgb, builtInProfile("cmyk"), {230, 30, 30}, {30, 200, 40}},
        {"rgb-cut.jpg", rgb, builtInProfile("p3").left(16), {230, 30, 30}, {30, 200, 40}}, // no colour space
        {"grey-rgb.jpg", grey, builtInProfile("p3"), {60, 60, 60}, {180, 180, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir.filePath(c.name);
        writeBytes(source, withIccSegment(c.jpeg, c.profile));
        // The profile must be seen by a decoder, or the import would have nothing to ignore.
        ASSERT_NE(vips_image_get_typeof(decode(source).image.get(), VIPS_META_ICC_NAME), 0u);
        importPhoto(source, dir.filePath("out.jpg"), importBox(false));
        const Decoded out = decode(dir.filePath("out.jpg"));
        EXPECT_TRUE(near(out.at(8, 16), c.left, 6)) << show(out.at(8, 16));
        EXPECT_TRUE(near(out.at(56, 16), c.right, 6)) << show(out.at(56, 16));
        // The single image of the pair is 32 x 16, half the source, so the points are halved as
        // well: (56, 16) becomes (28, 8).
        writeBytes(dir.filePath("pair.jpg"), webJpegPair(QFile::encodeName(source), {32, 16}, processDecodeBudget(), {}).single);
        const Decoded half = decode(dir.filePath("pair.jpg"));
        EXPECT_TRUE(near(half.at(4, 8), c.left, 6)) << show(half.at(4, 8));
        EXPECT_TRUE(near(half.at(28, 8), c.right, 6)) << show(half.at(28, 8));
    }
    // A profile that fits is still followed: P3's (200, 100, 50) is sRGB's (215, 93, 31).
    savePicture(solidPicture(64, 32, {200, 100, 50}).get(), dir.filePath("p3.jpg"), "[Q=95]");
    // Adding the segment to the finished file leaves the pixel numbers alone, so they are now to
    // be read as P3.
    writeBytes(dir.filePath("p3.jpg"), withIccSegment(readBytes(dir.filePath("p3.jpg")), builtInProfile("p3")));
    importPhoto(dir.filePath("p3.jpg"), dir.filePath("out.jpg"), importBox(false));
    EXPECT_TRUE(near(decode(dir.filePath("out.jpg")).at(8, 16), {215, 93, 31}, 5));
    const WebJpegPair pair = webJpegPair(QFile::encodeName(dir.filePath("p3.jpg")), {32, 16}, processDecodeBudget(), {});
    // The colour is the same all over, so one point inside both 64 x 32 and 32 x 16 will do for
    // the two images.
    for (const QByteArray& jpeg : {pair.twice, pair.single}) {
        writeBytes(dir.filePath("pair.jpg"), jpeg);
        EXPECT_TRUE(near(decode(dir.filePath("pair.jpg")).at(8, 8), {215, 93, 31}, 5));
    }
}

TEST(ImportPhoto, CmykWithAProfileThatDoesNotFitIsReadAsTheDefaultCmyk)
{
    QTemporaryDir dir;
    // No ink on the left, cyan on the right.
    VipsImagePtr picture = pictureOf(64, 32, 4, VIPS_INTERPRETATION_CMYK, [](int x, int) {
        return x < 32 ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{255, 0, 0, 0};
    });
    savePicture(picture.get(), dir.filePath("plain.jpg"));
    // The profile is attached to the same picture after the plain file is saved, so the order
    // matters: the two files hold the same inks and differ by the profile alone.
    attachBlob(picture.get(), VIPS_META_ICC_NAME, builtInProfile("srgb"));
    savePicture(picture.get(), dir.filePath("tagged.jpg"));
    ASSERT_NE(vips_image_get_typeof(decode(dir.filePath("tagged.jpg")).image.get(), VIPS_META_ICC_NAME), 0u);
    importPhoto(dir.filePath("plain.jpg"), dir.filePath("plain-out.jpg"), importBox(false));
    importPhoto(dir.filePath("tagged.jpg"), dir.filePath("tagged-out.jpg"), importBox(false));
    const Decoded plain = decode(dir.filePath("plain-out.jpg")), tagged = decode(dir.filePath("tagged-out.jpg"));
    // The import without a profile is the reference, so no colour has to be written here: column 8
    // is bare paper and column 56 is cyan.
    for (int x : {8, 56})
        EXPECT_TRUE(near(tagged.at(x, 16), plain.at(x, 16), 3)) << x << ": " << show(tagged.at(x, 16));
}

TEST(ImportPhoto, APhotoNeedingMoreMemoryThanTheBudgetIsRefused)
{
    QTemporaryDir dir;
    // One flat colour makes small files: the memory needed comes from the dimensions and the kind
    // of JPEG, not from the size on disk.
    const VipsImagePtr picture = solidPicture(4000, 3000, {90, 140, 200});
    savePicture(picture.get(), dir.filePath("baseline.jpg"));
    savePicture(picture.get(), dir.filePath("progressive.jpg"), "[interlace]");
    // A baseline JPEG streams; a progressive one holds all its coefficients (72 MB here).
    DecodeBudget small(48 << 20);
    EXPECT_FALSE(webJpeg(QFile::encodeName(dir.filePath("baseline.jpg")), importBox(false), small, {}).isEmpty());
    try {
        webJpeg(QFile::encodeName(dir.filePath("progressive.jpg")), importBox(false), small, {});
        FAIL() << "imported";
    } catch (const UnreadablePhoto& refused) {
        // The amount needed is left open, since it is an estimate that may change; the rest of the
        // message is fixed, with the budget as its limit.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^image trop grande: 4000 x 3000 pixels, [0-9]+ Mo de mémoire "
                                                      "pour la lire, au plus 48 Mo$"))
                        .match(refused.message())
                        .hasMatch())
            << refused.message().toStdString();
    }
    // The same file passes with more memory, so it was the budget that refused it and not the
    // file.
    DecodeBudget large(256 << 20);
    EXPECT_FALSE(webJpeg(QFile::encodeName(dir.filePath("progressive.jpg")), importBox(false), large, {}).isEmpty());
}

TEST(ImportPhoto, ACancelEndsTheWaitForMemoryWithoutReadingThePhoto)
{
    QTemporaryDir dir;
    const QByteArray source = QFile::encodeName(dir.filePath("a.jpg"));
    savePicture(solidPicture(400, 300, red).get(), dir.filePath("a.jpg"));
    DecodeBudget budget(64 << 20);
    {
        // Takes the whole budget, so that the import below has to wait for its memory. The share
        // is held until the end of this block.
        const std::optional<DecodeBudget::Share> everything = budget.reserve(budget.bytes(), {});
        ASSERT_TRUE(everything);
        std::atomic<bool> cancel = false;
        // Cancels only once the import is counted as waiting; a cancel set earlier could end it
        // before it ever waited.
        std::thread canceller([&] {
            while (budget.waiting() == 0)
                std::this_thread::yield();
            cancel = true;
        });
        EXPECT_THROW(webJpeg(source, importBox(false), budget, [&] { return cancel.load(); }), DecodeCancelled);
        // Joined before the flag it writes to goes out of scope.
        canceller.join();
        // A cancelled wait must take itself off the count, or the budget would go on counting an
        // import that has left.
        EXPECT_EQ(budget.waiting(), 0);
    }
    // The share was given back at the end of the block, so the same photo now goes through with
    // the same budget.
    EXPECT_FALSE(webJpeg(source, importBox(false), budget, [] { return false; }).isEmpty());
}

// The photo at two densities from one decode: each has the size webJpeg()
// gives in its box, its colours where they belong once upright, and its
// segments (their quality is checked against references apart).
TEST(ImportPhoto, APairIsThePhotoFittedInTheBoxAndInTwiceTheBox)
{
    struct Case {
        QSize stored;
        int orientation;
        bool withComments;
        // Each size is worked out from the stored one, not from the other. 1502 x 2003 in a height
        // of 810 is 607.4 wide, so 607; in a height of 1620 it is 1214.8, so 1215. Halving 1215
        // would give 607.5 and round to 608, one column more than webJpeg() makes.
        QSize single, twice;
    };
    const Case cases[] = {
        {{3000, 2000}, 1, false, {1200, 800}, {2400, 1600}},
        {{4000, 3000}, 1, false, {1080, 810}, {2160, 1620}},
        {{3000, 3000}, 1, true, {810, 810}, {1620, 1620}},
        {{2000, 3000}, 1, true, {540, 810}, {1080, 1620}},
        {{3000, 2000}, 6, false, {540, 810}, {1080, 1620}}, // fitted once upright
        {{1600, 1200}, 1, false, {1080, 810}, {1600, 1200}}, // never enlarged
        {{1600, 1200}, 1, true, {810, 608}, {1600, 1200}},
        {{1200, 810}, 1, false, {1200, 810}, {1200, 810}},
        {{600, 400}, 1, true, {600, 400}, {600, 400}},
        // Odd sides; the last is where halving the double one gives 608.
        {{4003, 3001}, 1, false, {1080, 810}, {2161, 1620}},
        {{3001, 2003}, 1, false, {1200, 801}, {2400, 1602}},
        {{1502, 2003}, 1, false, {607, 810}, {1215, 1620}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.width() << "x" << c.stored.height() << " orientation "
                                        << c.orientation << (c.withComments ? " narration" : " slideshow"));
        const QString source = dir.filePath("source.jpg");
        // The second half takes what is left, so an odd width is kept: 4003 is 2001 and 2002.
        const int left = c.stored.width() / 2;
        const VipsImagePtr halves[] = {solidPicture(left, c.stored.height(), {200, 100, 50}),
                                       solidPicture(c.stored.width() - left, c.stored.height(), blue)};
        saveTagged(made([&](VipsImage** out) {
                       return vips_join(halves[0].get(), halves[1].get(), out, VIPS_DIRECTION_HORIZONTAL, nullptr);
                   }).get(),
                   c.orientation, source);
        const QByteArray name = QFile::encodeName(source);
        const QSize box = importBox(c.withComments);
        const WebJpegPair pair = webJpegPair(name, box, processDecodeBudget(), {});
        writeBytes(dir.filePath("single.jpg"), pair.single);
        writeBytes(dir.filePath("twice.jpg"), pair.twice);
        // The same photo imported at each size by webJpeg(), as the reference for the sizes and
        // the segments.
        const QByteArray classic = webJpeg(name, box), classicTwice = webJpeg(name, doubleBox(box));
        writeBytes(dir.filePath("classic.jpg"), classic);
        writeBytes(dir.filePath("classic-twice.jpg"), classicTwice);
        const Decoded single = decode(dir.filePath("single.jpg")), twice = decode(dir.filePath("twice.jpg"));
        EXPECT_EQ(single.size, c.single);
        EXPECT_EQ(single.size, decode(dir.filePath("classic.jpg")).size);
        EXPECT_EQ(twice.size, c.twice);
        EXPECT_EQ(twice.size, decode(dir.filePath("classic-twice.jpg")).size);
        // Upright: the left half of the stored picture is the top once turned.
        const bool turned = c.orientation == 6;
        for (const Decoded* out : {&single, &twice}) {
            // Each point is in the middle of one side and four pixels in from the outer edge, well
            // away from where the two colours meet, even in the smallest image.
            const QPoint first = turned ? QPoint(out->size.width() / 2, 4) : QPoint(4, out->size.height() / 2);
            const QPoint second = turned ? QPoint(out->size.width() / 2, out->size.height() - 5)
                                         : QPoint(out->size.width() - 5, out->size.height() / 2);
            EXPECT_TRUE(near(out->at(first.x(), first.y()), {200, 100, 50}, 5)) << show(out->at(first.x(), first.y()));
            EXPECT_TRUE(near(out->at(second.x(), second.y()), blue, 5)) << show(out->at(second.x(), second.y()));
        }
        // Baseline, no metadata: the very segments of the photo fitted directly.
        EXPECT_EQ(jpegMarkers(pair.single), jpegMarkers(classic));
        EXPECT_EQ(jpegMarkers(pair.twice), jpegMarkers(classicTwice));
    }
}

// The picture held at twice the density counts in the memory budget, for a
// pair and for the double image alone; the import's own box adds nothing.
TEST(ImportPhoto, TheImageAtTwiceTheDensityCountsInTheBudget)
{
    QTemporaryDir dir;
    savePicture(solidPicture(4000, 3000, {90, 140, 200}).get(), dir.filePath("a.jpg"));
    const QByteArray source = QFile::encodeName(dir.filePath("a.jpg"));
    EXPECT_EQ(fittedPictureCost(importBox(false)), 0);
    EXPECT_EQ(fittedPictureCost(importBox(true)), 0);
    // 2400 x 1620 pixels of three bytes are 11,664,000 bytes. The cast comes first so that the
    // whole product is worked out in 64 bits.
    EXPECT_GE(fittedPictureCost(doubleBox(importBox(false))), qint64(2400) * 1620 * 3);
    // A JPEG's pair holds its planes: a byte and a half a pixel; with a
    // profile, its conversions besides.
    EXPECT_GE(heldPairBytes(importBox(false), false), qint64(2400) * 1620 * 3 / 2);
    EXPECT_GT(heldPairBytes(importBox(false), true), heldPairBytes(importBox(false), false));
    // The photo alone: 8 MiB and 1,500 rows of 4,000 pixels, 25 MiB.
    DecodeBudget budget(36 << 20);
    // Shows that the source itself is within the budget, so the refusals below come from the
    // larger image.
    EXPECT_FALSE(webJpeg(source, importBox(false), budget, {}).isEmpty());
    // Two ways to the same double image: as part of a pair, and alone with the doubled box.
    for (const auto& decodeTwice : std::vector<std::function<void()>>{
             [&] { webJpegPair(source, importBox(false), budget, {}); },
             [&] { webJpeg(source, doubleBox(importBox(false)), budget, {}); },
         })
        try {
            decodeTwice();
            // Records the failure without leaving the test, so the second way is tried even if the
            // first wrongly succeeds.
            ADD_FAILURE() << "imported";
        } catch (const UnreadablePhoto& refused) {
            // Only the start is compared, as the two ways need different amounts of memory.
            EXPECT_TRUE(refused.message().startsWith("image trop grande: 4000 x 3000 pixels, "))
                << refused.message().toStdString();
        }
}
