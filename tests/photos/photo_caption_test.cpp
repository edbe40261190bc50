/*
 * Checks which caption is found for a photo, on files made as the tests run. Tests on embedded
 * metadata write it with exiftool and are skipped where that is not installed; the others need
 * only libvips and raw bytes. Most are tables whose rows pair the sources present with the caption
 * expected, under names that keep a text file from serving another row's photo. The order they
 * hold the code to is: text file beside the photo, XMP, IPTC, ImageDescription, UserComment,
 * XPComment, with boilerplate passed over.
 */
#include "photos/photo_caption.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// For paths that a QString can hold. Names that are not UTF-8 would not survive the conversion, so
// their test passes bytes to photoCaption directly.
QString captionOf(const QString& path)
{
    return photoCaption(QFile::encodeName(path));
}

// A small photo without metadata of its own: exiftool then makes every
// block it is asked for, in the byte order it is asked for.
QString plainPhoto(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    // libvips takes the bracketed part as a save option and not as part of the name, so the file
    // is found at `path`.
    savePicture(solidPicture(16, 16, green).get(), path, "[strip]");
    return path;
}

// exiftool's `arguments` applied to the file at `path`: its error output
// when it fails, nothing otherwise.
QString exiftool(const QString& path, const QStringList& arguments)
{
    QProcess process;
    // The arguments go to the program as a list, without a shell, so spaces, accents and
    // backslashes need no quoting. -overwrite_original keeps exiftool from leaving a backup copy
    // beside the photo.
    process.start("exiftool", QStringList{"-overwrite_original", "-q"} + arguments + QStringList{path});
    // The wait also fails when the program could not start. Its error output may then be empty,
    // but the fixed prefix keeps the result from looking like success.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "exiftool failed: " + QString::fromUtf8(process.readAllStandardError());
    return {};
}

class WithExiftool : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test's body from running at all.
        if (QStandardPaths::findExecutable("exiftool").isEmpty())
            GTEST_SKIP() << "exiftool is not installed (Debian package libimage-exiftool-perl): no photo to read a caption from";
    }
    QTemporaryDir dir;
};

// A photo with exiftool's `arguments` written on it, by a name of its own.
QString photoWith(const QTemporaryDir& dir, const QString& name, const QStringList& arguments)
{
    const QString path = plainPhoto(dir, name);
    const QString error = exiftool(path, arguments);
    // Thrown because GoogleTest's fatal assertions need a function that returns void, and this one
    // is called inside expressions. GoogleTest reports the exception as a failure of the test.
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return path;
}

} // namespace

TEST_F(WithExiftool, ReadsEachKindOfMetadata)
{
    // The XMP rows set the choice of language: x-default, then plain French, then a regional
    // French, while English alone gives no caption. The three IPTC rows hold the same text in
    // different encodings and must read alike, whether or not a character set is declared.
    const struct {
        const char* what;
        const char* extension;
        QStringList arguments;
        QString caption;
    } cases[] = {
        {"XMP x-default", "jpg", {"-XMP-dc:Description=Le château de Chillon"}, "Le château de Chillon"},
        {"XMP in French only", "jpg", {"-XMP-dc:Description-en=By the lake", "-XMP-dc:Description-fr-CH=Au bord du lac"},
         "Au bord du lac"},
        {"XMP x-default before French", "jpg", {"-XMP-dc:Description-fr=En français", "-XMP-dc:Description=Par défaut"},
         "Par défaut"},
        {"XMP plain French before a regional one", "jpg",
         {"-XMP-dc:Description-fr-CA=Au Québec", "-XMP-dc:Description-fr=En français"}, "En français"},
        {"XMP in English only", "jpg", {"-XMP-dc:Description-en=By the lake"}, ""},
        {"XMP of a PNG", "png", {"-XMP-dc:Description=Les Rochers-de-Naye"}, "Les Rochers-de-Naye"},
        {"IPTC in Latin-1, no character set", "jpg", {"-charset", "iptc=Latin", "-IPTC:Caption-Abstract=Été à Montreux"},
         "Été à Montreux"},
        {"IPTC in UTF-8, declared", "jpg", {"-IPTC:CodedCharacterSet=UTF8", "-IPTC:Caption-Abstract=Été à Montreux"},
         "Été à Montreux"},
        {"IPTC in UTF-8, undeclared", "jpg", {"-charset", "iptc=UTF8", "-IPTC:Caption-Abstract=Été à Montreux"},
         "Été à Montreux"},
        {"EXIF ImageDescription", "jpg", {"-EXIF:ImageDescription=Vue de Lavaux"}, "Vue de Lavaux"},
        {"ImageDescription of a TIFF", "tif", {"-EXIF:ImageDescription=Vue de Lavaux"}, "Vue de Lavaux"},
        {"UserComment in ASCII", "jpg", {"-EXIF:UserComment=Vue de Lavaux"}, "Vue de Lavaux"},
        {"UserComment in UNICODE, little-endian", "jpg", {"-ExifByteOrder=II", "-EXIF:UserComment=Été à Vevey"},
         "Été à Vevey"},
        {"UserComment in UNICODE, big-endian", "jpg", {"-ExifByteOrder=MM", "-EXIF:UserComment=Été à Vevey"},
         "Été à Vevey"},
        {"XPComment", "jpg", {"-ExifByteOrder=MM", "-EXIF:XPComment=Été à Nyon"}, "Été à Nyon"},
        {"white space around, line breaks inside", "jpg", {"-XMP-dc:Description= \t Ligne 1\r\nLigne 2\rLigne 3\n\n "},
         "Ligne 1\nLigne 2\nLigne 3"},
    };
    int number = 0;
    for (const auto& c : cases) {
        // The running number gives each row its own file: the first is 1.jpg, the sixth 6.png.
        const QString name = QString("%1.%2").arg(++number).arg(c.extension);
        EXPECT_EQ(captionOf(photoWith(dir, name, c.arguments)), c.caption) << c.what;
    }
}

TEST_F(WithExiftool, TheFirstSourceThatHasACaptionWins)
{
    // The values index both arrays below, so the three lists must keep the same order.
    enum Source { sidecar, xmp, iptc, description, userComment, xpComment };
    // The first list is empty as a sidecar is no tag: it is written as a text file further down.
    const QStringList arguments[] = {
        {},
        {"-XMP-dc:Description=XMP"},
        {"-IPTC:Caption-Abstract=IPTC"},
        {"-EXIF:ImageDescription=ImageDescription"},
        {"-EXIF:UserComment=UserComment"},
        {"-EXIF:XPComment=XPComment"},
    };
    // These serve twice, as the text each source holds and as the label shown when a row fails.
    const QString names[] = {"texte", "XMP", "IPTC", "ImageDescription", "UserComment", "XPComment"};
    // The first six rows drop the leading source one at a time. The next ones leave gaps, to show
    // that a missing source is passed over, and the last has no source at all.
    const struct {
        std::vector<Source> present;
        QString caption;
    } cases[] = {
        {{sidecar, xmp, iptc, description, userComment, xpComment}, "texte"},
        {{xmp, iptc, description, userComment, xpComment}, "XMP"},
        {{iptc, description, userComment, xpComment}, "IPTC"},
        {{description, userComment, xpComment}, "ImageDescription"},
        {{userComment, xpComment}, "UserComment"},
        {{xpComment}, "XPComment"},
        {{sidecar, xpComment}, "texte"},
        {{xmp, xpComment}, "XMP"},
        {{iptc, userComment}, "IPTC"},
        {{description, xpComment}, "ImageDescription"},
        {{}, ""},
    };
    int number = 0;
    for (const auto& c : cases) {
        const QString stem = QString::number(++number);
        QStringList written;
        QString present;
        for (Source source : c.present) {
            written += arguments[source];
            present += names[source] + " ";
        }
        const QString photo = photoWith(dir, stem + ".jpg", written);
        // The file is named after the photo's stem, 1.txt for 1.jpg. Its final line break must not
        // show in the caption.
        if (std::find(c.present.begin(), c.present.end(), sidecar) != c.present.end())
            writeBytes(dir.filePath(stem + ".txt"), "texte\n");
        EXPECT_EQ(captionOf(photo), c.caption) << present.toStdString();
    }
}

TEST_F(WithExiftool, BoilerplateLeavesTheCaptionToTheNextSource)
{
    // The sixth row stays within one source: a boilerplate x-default gives way to the French text
    // of the same XMP. In the last row every source is boilerplate, so the caption is empty.
    const struct {
        QByteArray sidecar;
        QStringList arguments;
        QString caption;
    } cases[] = {
        {{}, {"-EXIF:ImageDescription=OLYMPUS DIGITAL CAMERA", "-EXIF:UserComment=Le Léman"}, "Le Léman"},
        {{}, {"-EXIF:ImageDescription=SONY DSC     ", "-EXIF:XPComment=Le Léman"}, "Le Léman"},
        {{}, {"-XMP-dc:Description=Default", "-IPTC:Caption-Abstract=Le Léman"}, "Le Léman"},
        {{}, {"-IPTC:Caption-Abstract=Red", "-EXIF:ImageDescription=Le Léman"}, "Le Léman"},
        {{}, {"-EXIF:UserComment=DCIM\\100OLYMP", "-EXIF:XPComment=Le Léman"}, "Le Léman"},
        {{}, {"-XMP-dc:Description=DIGITAL CAMERA", "-XMP-dc:Description-fr=Le Léman"}, "Le Léman"},
        {" \r\n\t\n", {"-XMP-dc:Description=Le Léman"}, "Le Léman"},
        {"KODAK Digital Still Camera\n", {"-EXIF:ImageDescription=Le Léman"}, "Le Léman"},
        {"Yellow", {"-EXIF:ImageDescription=OLYMPUS DIGITAL CAMERA", "-EXIF:UserComment=SONY DSC"}, ""},
    };
    int number = 0;
    for (const auto& c : cases) {
        const QString stem = QString::number(++number);
        const QString photo = photoWith(dir, stem + ".jpg", c.arguments);
        // Null means that the row has no text file. It is not the same as a file with only white
        // space, which is written and must be passed over.
        if (!c.sidecar.isNull())
            writeBytes(dir.filePath(stem + ".txt"), c.sidecar);
        EXPECT_EQ(captionOf(photo), c.caption) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(WithExiftool, SeveralThreadsReadAtOnce)
{
    // All three photos are finished before the first thread starts; the threads only read them.
    // Each one has its caption in a different kind of metadata.
    const struct {
        QString path;
        QString caption;
    } photos[] = {
        {photoWith(dir, "xmp.jpg", {"-XMP-dc:Description=Au bord du lac", "-XMP-dc:Description-fr=En français"}),
         "Au bord du lac"},
        {photoWith(dir, "iptc.jpg", {"-IPTC:Caption-Abstract=Montreux"}), "Montreux"},
        {photoWith(dir, "comment.jpg", {"-EXIF:UserComment=Été à Vevey"}), "Été à Vevey"},
    };
    // Atomic since all eight threads may add to it, over 8 x 25 x 3 = 600 reads.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back([&] {
            for (int round = 0; round < 25; ++round)
                for (const auto& photo : photos)
                    if (captionOf(photo.path) != photo.caption)
                        ++wrong;
        });
    // Joined before the count is read and before the locals the threads hold by reference go out
    // of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(PhotoCaption, ReadsTheTextFileBesideThePhoto)
{
    // The last three rows fix what is not a sidecar: the whole photo name with .txt added, a stem
    // in another case, another extension. The extension itself may be in capitals, as in b.TXT,
    // and only the last dot of c.d.jpg begins one.
    const struct {
        QByteArray photo;
        QByteArray sidecar;
        QByteArray text;
        QString caption;
    } cases[] = {
        {"a.jpg", "a.txt", "Le lac\r\nau matin\r\n", "Le lac\nau matin"},
        {"b.jpg", "b.TXT", "Le lac", "Le lac"},
        {"c.d.jpg", "c.d.txt", "Le lac", "Le lac"},
        {"e.JPG", "e.txt", "\xEF\xBB\xBF" "Été", "Été"},           // a byte order mark, then UTF-8
        {"f.jpg", "f.txt", "\xC9t\xE9 \xE0 Vevey", "Été à Vevey"}, // no UTF-8: Latin-1
        {"\xE9t\xE9.jpg", "\xE9t\xE9.txt", "Le lac", "Le lac"},     // a Latin-1 file name
        {"g", "g.txt", "Le lac", "Le lac"},
        {".h.jpg", ".h.txt", "Le lac", "Le lac"},
        {".i", ".i.txt", "Le lac", "Le lac"},                       // a hidden name without an extension
        {"j.jpg", "j.jpg.txt", "Le lac", ""},
        {"k.jpg", "K.txt", "Le lac", ""},
        {"l.jpg", "l.text", "Le lac", ""},
    };
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Written under a UTF-8 name, then renamed to the bytes asked, which need not be UTF-8.
    const auto writeAs = [&](const QByteArray& name, const QByteArray& bytes) {
        writeBytes(dir.filePath("new"), bytes);
        // A failed assertion leaves the lambda only; the test goes on with the next statement.
        ASSERT_EQ(::rename((folder + "new").constData(), (folder + name).constData()), 0) << name.toStdString();
    };
    // One real JPEG serves all rows, whatever their names, so the sidecar is the only possible
    // source of a caption.
    const QByteArray photo = readBytes(plainPhoto(dir, "plain.jpg"));
    for (const auto& c : cases) {
        writeAs(c.photo, photo);
        writeAs(c.sidecar, c.text);
        EXPECT_EQ(photoCaption(folder + c.photo), c.caption) << c.sidecar.toStdString();
        // QTemporaryDir could not remove a name that is no UTF-8.
        ::unlink((folder + c.photo).constData());
        ::unlink((folder + c.sidecar).constData());
    }
}

TEST(PhotoCaption, TextFilesAndCaptionsHaveALimit)
{
    QTemporaryDir dir;
    const QString photo = plainPhoto(dir, "a.jpg");
    // Rewrites the same text file on each call, so each expectation sees only its own text.
    const auto captionFrom = [&](const QByteArray& text) {
        writeBytes(dir.filePath("a.txt"), text);
        return captionOf(photo);
    };
    // The limit counts UTF-16 units. In the next check the last character needs two of them, so
    // maxCaptionLength - 1 letters and that character make one unit too many, and the cut would
    // fall between its halves.
    EXPECT_EQ(captionFrom(QByteArray(12000, 'a')), QString(maxCaptionLength, 'a'));
    // A character that the cut would halve is left out whole.
    EXPECT_EQ(captionFrom(QByteArray(maxCaptionLength - 1, 'a') + "\xF0\x9F\x98\x80"),
              QString(maxCaptionLength - 1, 'a'));
    // Only the first 64 KiB of the file are read: what comes after is not seen.
    EXPECT_EQ(captionFrom(QByteArray(70000, ' ') + "caché"), "");
    // 60000 spaces and the word stay below 65536 bytes, so here the word is seen.
    EXPECT_EQ(captionFrom(QByteArray(60000, ' ') + "caché"), "caché");
    // The end of what is read falls inside an "é": the rest is still UTF-8.
    QByteArray accents = "x";
    // The text is 1 + 2 x 40000 = 80001 bytes long. After the "x", 65535 bytes are left to read,
    // an odd number, so the last "é" loses its second byte. Taking that for a sign of Latin-1
    // would make the caption begin with "xÃ©".
    for (int i = 0; i < 40000; ++i)
        accents += "\xC3\xA9";
    const QString caption = captionFrom(accents);
    EXPECT_EQ(caption.size(), maxCaptionLength);
    EXPECT_TRUE(caption.startsWith("xéé")) << caption.left(8).toStdString();
}

TEST(PhotoCaption, DamagedOrNonPhotoFilesHaveNone)
{
    QTemporaryDir dir;
    // A caption libvips writes, to see it read back whole before its file is damaged.
    VipsImagePtr picture = solidPicture(16, 16, green);
    attachBlob(picture.get(), VIPS_META_XMP_NAME,
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description><rdf:Alt>"
               "<rdf:li xml:lang=\"x-default\">Le lac</rdf:li></rdf:Alt></dc:description></rdf:Description></rdf:RDF>"
               "</x:xmpmeta>");
    savePicture(picture.get(), dir.filePath("whole.jpg"));
    // Without this check, the empty captions below could come from a packet that was never
    // readable.
    ASSERT_EQ(captionOf(dir.filePath("whole.jpg")), "Le lac");
    const QByteArray whole = readBytes(dir.filePath("whole.jpg"));
    // Where the caption's element begins; the cut 10 bytes further on falls inside its opening
    // tag.
    const qsizetype packet = whole.indexOf("<rdf:li");
    ASSERT_GT(packet, 0);
    QByteArray unclosed = whole;
    // Both tags have the same length, so the JPEG segment keeps its correct size and only the XML
    // is broken.
    unclosed.replace("</rdf:Alt>", "</rdf:Bag>");

    // The TIFF header is given its length because it contains a zero byte, at which a plain
    // literal would end. Its directory offset points far beyond the end of the file.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"empty.jpg", ""},
        {"text.jpg", "Le lac au matin\n"},
        {"cut-in-the-packet.jpg", whole.left(packet + 10)},
        {"cut-after-the-start.jpg", whole.left(2)},
        {"unclosed-packet.jpg", unclosed},
        {"png-signature.png", "\x89PNG\r\n\x1A\n"},
        {"tiff-header.tif", QByteArray("II*\0\xFF\xFF\xFF\x7F", 8)},
    };
    for (const auto& f : files) {
        writeBytes(dir.filePath(f.name), f.bytes);
        EXPECT_EQ(captionOf(dir.filePath(f.name)), "") << f.name;
    }
    // A missing file, like the folder below, gives an empty caption and not an exception.
    EXPECT_EQ(captionOf(dir.filePath("missing.jpg")), "");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    EXPECT_EQ(captionOf(dir.filePath("folder.jpg")), "");
    // Pipes, for the photo and for its text file, would hold a reader that waited for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.jpg")).constData(), 0600), 0);
    EXPECT_EQ(captionOf(dir.filePath("pipe.jpg")), "");
    // This pipe stands where the text file of whole.jpg would be. It must be passed over without
    // waiting, and the caption then comes from the XMP as before.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("whole.txt")).constData(), 0600), 0);
    EXPECT_EQ(captionOf(dir.filePath("whole.jpg")), "Le lac");
}

TEST(PhotoCaption, TellsBoilerplateFromCaptions)
{
    // The whole text has to match, in any case and with white space or zero characters around it
    // left aside: "Red" is boilerplate, "Red roses" is not. DCIM counts alone or with a path after
    // it, but not as a word in a sentence. A text with nothing left counts as boilerplate too.
    const struct {
        QString text;
        bool boilerplate;
    } cases[] = {
        {"OLYMPUS DIGITAL CAMERA", true},
        {"  olympus digital camera\t", true},
        {QString("SONY DSC") + QChar(0) + QChar(0), true},
        {"DIGITAL CAMERA", true},
        {"KODAK Digital Still Camera", true},
        {"Default", true},
        {"DCIM\\100OLYMP", true},
        {"dcim/100CANON", true},
        {"DCIM", true},
        {"Red", true},
        {"green", true},
        {"BLUE", true},
        {"Yellow", true},
        {"Purple", true},
        {"", true},
        {"   \n ", true},
        {QString(3, QChar(0)), true},
        {"Red roses", false},
        {"Le DCIM de l'appareil", false},
        {"DCIM 100 photos", false},
        {"OLYMPUS DIGITAL CAMERA au bord du lac", false},
        {"Au bord du lac", false},
        {"Sony", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isBoilerplateCaption(c.text), c.boilerplate) << c.text.toStdString();
}
