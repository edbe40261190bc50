// A picture may shrink while it is read: the user is still copying it, or
// rewriting it. The probe must then read what is there as a file cut
// short, or fail with a decoder's message; it must never crash.
#include "slides/probe/decoders.h"
#include "slides/probe/picture_file.h"
#include "slides/probe/probe.h"
#include "slides/probe/screen_depth.h"
#include "tests/probe/byte_builder.h"
#include "tests/probe/dib_writer.h"
#include "tests/probe/picture_writer.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

// Holds the preview itself, so that comparing two outcomes compares their pixels as well as size
// and error.
struct Outcome {
    qint32 width = 0, height = 0;
    QImage preview;
    QString error;

    bool operator==(const Outcome&) const = default;
};

// The preview is not printed: two outcomes that print alike but compare unequal differ in their
// pixels.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << outcome.width << " x " << outcome.height;
    if (!outcome.error.isEmpty())
        *out << " error: " << outcome.error.toStdString();
}

// Runs any callable that returns a Picture, so that the probe and a bare decoder are measured the
// same way. The fields are filled only once the callable has returned; after a failure they stay 0
// x 0 with a null preview, beside the error text.
template <typename Probe>
Outcome outcomeOf(Probe probe)
{
    Outcome outcome{};
    outcome.error = errorOf([&] {
        const Picture picture = probe();
        outcome = {picture.width, picture.height, picture.preview, {}};
    });
    return outcome;
}

// Soft gradients and fine detail, so that every part of the file matters.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * 7 + y * 13) % 256));
    return image;
}

// The line break after 255 ends the header; three bytes for each pixel follow with no padding, so
// a cut at any later byte removes pixels only.
QByteArray rawPnm(const QImage& image)
{
    ByteBuilder file;
    file.text(QStringLiteral("P6 %1 %2 255\n").arg(image.width()).arg(image.height()).toStdString());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            file.u8(unsigned(qRed(image.pixel(x, y)))).u8(unsigned(qGreen(image.pixel(x, y)))).u8(unsigned(qBlue(image.pixel(x, y))));
    return file;
}

// Writes the green channel as decimal text. A cut can fall inside a number and leave a shorter one
// that still reads as a sample, such as 12 from 128.
QByteArray plainPnm(const QImage& image)
{
    QByteArray file = QStringLiteral("P2 %1 %2 255\n").arg(image.width()).arg(image.height()).toLatin1();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            file += QByteArray::number(qGreen(image.pixel(x, y))) + ' ';
    return file;
}

QByteArray xpm(const QImage& image)
{
    QByteArray file = QStringLiteral("/* XPM */\nstatic char *x[] = {\n\"%1 %2 2 1\",\n\"a c red\",\n\"b c None\",\n")
                          .arg(image.width()).arg(image.height()).toLatin1();
    for (int y = 0; y < image.height(); ++y) {
        file += '"';
        // Red grows with x in photo(), so the left of the picture is transparent and the right
        // red. At a width of 97, column 48 has red 126 and gets 'b', column 49 has 128 and gets
        // 'a'.
        for (int x = 0; x < image.width(); ++x)
            file += qRed(image.pixel(x, y)) > 127 ? 'a' : 'b';
        file += "\",\n";
    }
    return file + "};\n";
}

// Wraps one image as an icon file. The header takes 6 bytes and the single directory entry 16,
// hence the image's offset of 22. The entry states 64 x 64, so the image passed in must have that
// size.
QByteArray icon(const QByteArray& image)
{
    return ByteBuilder().u16le(0).u16le(1).u16le(1).u8(64).u8(64).u8(0).u8(0).u16le(1).u16le(32)
        .u32le(quint32(image.size())).u32le(22).bytes(image);
}

// Needs a 32 x 32 image. The il32 element stores all red samples, then all green, then all blue;
// the mask is an element of its own. Each length counts its own 8-byte header: 3 x 8 runs of 129
// bytes make 3096, so il32 states 3104, l8mk 1024 + 8 = 1032, and the file 8 + 3104 + 1032 = 4144.
QByteArray icns(const QImage& image)
{
    ByteBuilder pixels, mask;
    for (const int shift : {16, 8, 0})
        for (int i = 0; i < 32 * 32; i += 128) { // literals of 128 samples
            // A lead byte of 127 announces 128 literal samples, one more than its value. 1024
            // samples make 8 such runs for each channel.
            pixels.u8(127);
            for (int k = i; k < i + 128; ++k)
                pixels.u8(unsigned(image.pixel(k % 32, k / 32) >> shift & 0xff));
        }
    for (int k = 0; k < 32 * 32; ++k)
        mask.u8(unsigned(k % 256));
    const QByteArray il32 = ByteBuilder().text("il32").u32be(quint32(8 + pixels.size())).bytes(pixels);
    const QByteArray l8mk = ByteBuilder().text("l8mk").u32be(quint32(8 + mask.size())).bytes(mask);
    return ByteBuilder().text("icns").u32be(quint32(8 + il32.size() + l8mk.size())).bytes(il32).bytes(l8mk);
}

// decodeIco() also needs the screen's depth, which a Decoder has no parameter for. The expected
// outcome must use the same depth as the probe.
Picture decodeIcon(const Input& file) { return decodeIco(file, screenDepth()); }

// The decoder must be the one that the name's extension selects, since the test compares the
// probe's result with a direct call of it.
struct Kind {
    const char* name; // the file name, whose extension picks the decoder
    QByteArray bytes;
    Decoder decode;
};

std::vector<Kind> kinds()
{
    const QImage small = photo(97, 61);
    const QImage square = photo(64, 64);
    const Dib dib = writeDib(square, {40, 24}, iconImage);
    PngOptions interlaced;
    interlaced.interlaced = true;
    return {
        {"baseline.jpg", writeJpeg(photo(640, 480)), decodeJpeg},
        {"progressive.jpg", writeJpeg(photo(640, 480), {JCS_RGB, true}), decodeJpeg},
        {"picture.png", writePng(small), decodePng},
        {"interlaced.png", writePng(97, 61, [&](int y, png_bytep row) {
             for (int x = 0; x < 97; ++x, row += 3)
                 row[0] = row[1] = row[2] = png_byte(qRed(small.pixel(x, y)));
         }, interlaced), decodePng},
        {"picture.bmp", writeBmp(small, {40, 24}), decodeBmp},
        {"runs.bmp", writeBmp(pictureOf(8, 8, {0xff0000ff, 0xff0000ff, 0xffffffff}), {40, 8, biRle8}), decodeBmp},
        {"raw.ppm", rawPnm(small), decodePnm},
        {"plain.pgm", plainPnm(small), decodePnm},
        {"picture.xpm", xpm(small), decodeXpm},
        {"bitmap.ico", icon(dib.header + dib.pixels), decodeIcon},
        {"png.ico", icon(writePng(square)), decodeIcon},
        {"classic.icns", icns(photo(32, 32)), decodeIcns},
    };
}

TEST(ShrinkingFile, CutBetweenOpenAndDecodeReadsAsAFileCutShort)
{
    QTemporaryDir folder;
    for (const Kind& kind : kinds()) {
        const qsizetype size = kind.bytes.size();
        // The cuts leave nothing, only the first 20 bytes, a third, two thirds, and all but the
        // last byte. For the icons, 20 bytes end inside the 22 bytes before the image.
        for (const qsizetype cut : {qsizetype(0), qsizetype(20), size / 3, size * 2 / 3, size - 1}) {
            SCOPED_TRACE(testing::Message() << kind.name << " cut at " << cut << " of " << size);
            const QString path = folder.filePath(QString::fromLatin1(kind.name));
            writeBytes(path, kind.bytes);
            // The order matters: the file is opened at its full length and cut only afterwards, so
            // anything noted about its size at opening is out of date when decoding starts.
            const PictureFile file(path);
            ASSERT_TRUE(QFile::resize(path, cut));
            const Outcome shrunk = outcomeOf([&] { return probeOpenFile(file); });
            // The expected outcome comes from the same bytes cut in memory, so an error is as good
            // as a picture, provided both sides give the same one.
            EXPECT_EQ(shrunk, outcomeOf([&] { return decodeBytes(kind.decode, kind.bytes.left(cut)); }));
        }
    }
}

TEST(ShrinkingFile, ProbesSurviveAFileTruncatedAndRewrittenMeanwhile)
{
    QTemporaryDir folder;
    const QImage large = photo(1600, 1200), medium = photo(800, 600);
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } files[] = {
        {"photo.jpg", writeJpeg(large), large.size()},
        {"photo.png", writePng(medium), medium.size()},
        {"photo.bmp", writeBmp(large, {40, 24}), large.size()},
        {"photo.ppm", rawPnm(large), large.size()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = folder.filePath(QString::fromLatin1(f.name));
        writeBytes(path, f.bytes);
        // ReadWrite keeps the content just written, where WriteOnly alone would empty the file on
        // opening.
        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
        std::atomic<bool> done = false;
        // The thread holds references to writer, done and f, so it must be joined before they go
        // out of scope. No ASSERT may stand between here and the join: its early return would
        // destroy a running std::thread, which ends the program.
        std::thread rewrite([&] {
            std::minstd_rand random(1);
            while (!done) {
                // The remainder is below the full size, so each round cuts at least one byte. The
                // fixed seed repeats the lengths from run to run, but not their timing against the
                // probes.
                writer.resize(qint64(random() % quint64(f.bytes.size())));
                // Writing must restart at the beginning, as the position is otherwise left at the
                // end of the last write.
                writer.seek(0);
                writer.write(f.bytes);
                // Without the flush, bytes could wait in QFile's buffer, and the probes would
                // seldom meet a whole file.
                writer.flush();
            }
        });
        int loaded = 0, failed = 0;
        for (int i = 0; i < 100; ++i) {
            // A probe may meet the file whole, cut or half rewritten. An error is accepted, and so
            // is the full size or a width of 0, which an empty file gives; any other size means
            // that a header was misread.
            const Outcome outcome = outcomeOf([&] { return probePicture(path); });
            if (!outcome.error.isEmpty())
                ++failed;
            else if (QSize(outcome.width, outcome.height) == f.size || outcome.width == 0)
                ++loaded;
            else
                ADD_FAILURE() << "loaded as " << outcome.width << " x " << outcome.height;
        }
        done = true;
        rewrite.join();
        EXPECT_EQ(loaded + failed, 100);
    }
}

} // namespace
