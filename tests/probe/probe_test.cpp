/*
 * Checks probePicture() on real files in a temporary folder, from opening the path to the decoded
 * picture. The local probe() turns each call into an Outcome, holding either the size and whether
 * there is a preview or the error text, so that a case is one comparison. The cases cover the
 * choice of decoder by extension, paths with accents and paths that cannot be opened.
 */
#include "slides/probe/probe.h"
#include "tests/probe/picture_writer.h"
#include "tests/support/error_of.h"
#include "tests/support/files.h"
#include "text/error.h"

#include <gtest/gtest.h>

#include <QDir>

#include <string>

namespace {

struct Outcome {
    qint32 width = 0;
    qint32 height = 0;
    bool preview = false;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of Outcome;
// without it a failed comparison would not print readable fields.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << outcome.width << " x " << outcome.height << (outcome.preview ? " with preview" : "")
         << (outcome.error.empty() ? "" : " error: " + outcome.error);
}

// Half the picture's size, as a run asks for besides the preview.
QSize half(int width, int height)
{
    return {width / 2, height / 2};
}

// The probe's outcome, with the picture reduced to half() into `reduced`
// when there is one.
Outcome probe(const QString& path, QImage* reduced = nullptr)
{
    Outcome outcome{};
    // The lambda sets the whole outcome, error included, before the error text is assigned here,
    // so the text is not wiped. When probing fails, the lambda does not reach its last line, and
    // the size stays 0 x 0.
    outcome.error = errorOf([&] {
                        const Picture picture = reduced ? probePicture(path, half) : probePicture(path);
                        if (reduced)
                            *reduced = picture.reduced;
                        outcome = {picture.width, picture.height, !previewOf(picture).isNull(), {}};
                    }).toStdString();
    return outcome;
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

TEST(Probe, ChoosesTheDecoderByExtension)
{
    QTemporaryDir folder;
    const QByteArray jpeg = writeJpeg(picture(300, 200));
    const QByteArray png = writePng(picture(200, 100));
    const Outcome jpegPicture{300, 200, true, {}}, pngPicture{200, 100, true, {}}, empty{};
    const Outcome unknown{0, 0, false, "Unknown picture extension"};
    // Only the last suffix counts, in any case, so "photo.jpg.bak" is unknown. The content does
    // not choose the decoder: JPEG bytes named .png fail in the PNG decoder. An empty file with a
    // known extension is no error but gives a size of 0 x 0 and no preview.
    const struct {
        const char* name;
        QByteArray bytes;
        Outcome outcome;
        bool reduced = false; // a JPEG's decoding reduces it besides its preview when asked
    } cases[] = {
        {"photo.jpg", jpeg, jpegPicture, true},
        {"photo.JPG", jpeg, jpegPicture, true},
        {"photo.Jpeg", jpeg, jpegPicture, true},
        {"photo.jpe", jpeg, jpegPicture, true},
        {"photo.jfif", jpeg, jpegPicture, true},
        {"image.png", png, pngPicture},
        {"image.PnG", png, pngPicture},
        {"photo.jpg.bak", jpeg, unknown},
        {"photo", jpeg, unknown},
        {"photo.", jpeg, unknown},
        {"image.gif", png, unknown},
        {"x.png", {}, empty},
        {"x.jpeg", {}, empty},
        {"photo.png", jpeg, {0, 0, false, "Wrong image format"}},
        {"image.jpg", png, {0, 0, false, "Not a JPEG file: starts with 0x89 0x50"}},
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.name));
        writeBytes(path, c.bytes);
        EXPECT_EQ(probe(path), c.outcome) << c.name;
        QImage reduced;
        // Asking for the reduced picture as well must not change the outcome. For the 300 x 200
        // JPEG, half() asks for 150 x 100.
        EXPECT_EQ(probe(path, &reduced), c.outcome) << c.name;
        EXPECT_EQ(reduced.size(), c.reduced ? QSize(150, 100) : QSize(0, 0)) << c.name; // a null image for none
        // Where the file system ignores case, photo.jpg and photo.JPG are one file, so each case
        // removes its own before the next is written.
        QFile::remove(path);
    }
}

TEST(Probe, AccentedPathLoads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Été à Noël")));
    const QString path = folder.filePath(QStringLiteral("Été à Noël/crème brûlée.jpg"));
    writeBytes(path, writeJpeg(picture(640, 480)));
    EXPECT_EQ(probe(path), (Outcome{640, 480, true, {}}));
}

TEST(Probe, UnopenableFileIsNamedInTheMessage)
{
    // "file" is a plain file used as if it were a folder, and "folder.png" is a folder with a
    // picture's extension. Both exist, so a check for existence alone would not catch them.
    QTemporaryDir folder;
    writeBytes(folder.filePath(QStringLiteral("file")), "x");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.png")));
    // The file is opened before its extension is looked at.
    for (const char* name : {"missing/photo.jpg", "file/photo.jpg", "folder.png", "missing.txt"}) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        EXPECT_EQ(probe(path).error, "Unable to open file \"" + path.toStdString() + "\"") << name;
    }
}

} // namespace
