/*
 * Checks that a photo's GPS position is found, from bare structures up to whole files. gpsIn()
 * runs the TIFF reader over bytes in memory, so that a structure can be cut or patched at a known
 * offset, and xmpPacket() wraps properties in the text of a packet. hasGpsPosition() is then given
 * files written to a temporary folder, damaged and missing ones among them. A latitude alone in a
 * packet, or a GPS directory without a position, does not count.
 */
#include "photos/gps_position.h"
#include "photos/tiff_gps.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The reader asks for bytes by offset and length. Past the end it gets nothing, and across the end
// mid() gives fewer bytes than asked, as a truncated file would.
bool gpsIn(const QByteArray& tiff)
{
    return tiffHasGpsPosition([&tiff](qint64 offset, qint64 length) {
        return offset < tiff.size() ? tiff.mid(qsizetype(offset), qsizetype(length)) : QByteArray();
    });
}

// The GPS directory's entries end here: IFD0 at 8 with two entries and its
// next-directory link (8 + 2 + 24 + 4), then the GPS count and four entries.
constexpr qsizetype gpsEntriesEnd = 38 + 2 + 4 * 12;

// An XMP packet whose description has `properties` as attributes.
QByteArray xmpPacket(const QByteArray& properties)
{
    // The properties land inside a start tag that closes itself, so they must be written as
    // attributes.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" " +
           properties + "/>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

} // namespace

TEST(TiffGps, FindsALatitudeAndALongitude)
{
    EXPECT_TRUE(gpsIn(tiffWithGps(Gps::position)));
    EXPECT_TRUE(gpsIn(tiffWithGps(Gps::position, false)));
    EXPECT_FALSE(gpsIn(tiffWithGps(Gps::none)));
    EXPECT_FALSE(gpsIn(tiffWithGps(Gps::directoryOnly)));
    EXPECT_FALSE(gpsIn(tiffWithGps(Gps::none, false)));
}

TEST(TiffGps, DamagedStructuresHoldNone)
{
    const QByteArray whole = tiffWithGps(Gps::position);
    // Cuts of 0 to 87 bytes each lose part of the structure up to the last GPS entry.
    for (qsizetype size = 0; size < gpsEntriesEnd; ++size)
        EXPECT_FALSE(gpsIn(whole.left(size))) << size;
    // At 88 bytes the four entries are whole and what follows them is gone: the entries are enough
    // to answer.
    EXPECT_TRUE(gpsIn(whole.left(gpsEntriesEnd)));

    // Replaces as many bytes as it is given, so that the offsets after them stay true. Values
    // holding zero bytes need their length spelled out, as a plain literal would end at the first
    // zero.
    const auto patched = [&whole](qsizetype at, QByteArray bytes) {
        QByteArray tiff = whole;
        tiff.replace(at, bytes.size(), bytes);
        return tiff;
    };
    // Offset 30 is the value of IFD0's second entry, where the GPS directory's offset is stored,
    // low byte first: 08 00 00 00 points back to IFD0. A directory claiming 65535 entries is
    // refused although its real entries are there.
    const struct {
        const char* what;
        QByteArray tiff;
    } cases[] = {
        {"not a TIFF", patched(0, "IX")},
        {"IFD0 past the end", patched(4, QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"IFD0 claiming 65535 entries", patched(8, QByteArray("\xFF\xFF", 2))},
        {"GPS directory past the end", patched(8 + 2 + 12 + 8, QByteArray("\0\0\0\x7F", 4))},
        {"GPS directory at IFD0", patched(8 + 2 + 12 + 8, QByteArray("\x08\0\0\0", 4))},
        {"GPS directory claiming 65535 entries", patched(38, QByteArray("\xFF\xFF", 2))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(gpsIn(c.tiff)) << c.what;
}

TEST(GpsPosition, ReadFromEachKindOfPhoto)
{
    QTemporaryDir dir;
    const auto withExif = [](Gps gps) {
        VipsImagePtr picture = solidPicture(48, 32, green);
        attachBlob(picture.get(), VIPS_META_EXIF_NAME, exifWithGps(gps));
        return picture;
    };
    const auto withXmp = [](const QByteArray& xmp) {
        VipsImagePtr picture = solidPicture(48, 32, green);
        attachBlob(picture.get(), VIPS_META_XMP_NAME, xmp);
        return picture;
    };
    const struct {
        const char* name;
        VipsImagePtr picture;
        bool gps;
    } pictures[] = {
        {"xmp.jpg", withXmp(xmpPacket(R"(exif:GPSLatitude="46,24.6N" exif:GPSLongitude="6,55.3E")")), true},
        {"xmp.png", withXmp(xmpPacket(R"(exif:GPSLatitude="46,24.6N" exif:GPSLongitude="6,55.3E")")), true},
        {"xmp-date.jpg", withXmp(xmpPacket(R"(exif:DateTimeOriginal="2026-07-01T10:00:00")")), false},
        {"gps.jpg", withExif(Gps::position), true},
        {"gps.png", withExif(Gps::position), true},
        {"gps.webp", withExif(Gps::position), true},
        {"nofix.jpg", withExif(Gps::directoryOnly), false},
        {"exif.jpg", withExif(Gps::none), false},
        {"plain.jpg", solidPicture(48, 32, green), false},
        {"plain.tif", solidPicture(48, 32, green), false},
    };
    // The suffix of the name picks the format the picture is saved in, so the same metadata is
    // looked for in several containers.
    for (const auto& p : pictures) {
        savePicture(p.picture.get(), dir.filePath(p.name));
        EXPECT_EQ(hasGpsPosition(QFile::encodeName(dir.filePath(p.name))), p.gps) << p.name;
    }
    // A TIFF file carries its GPS directory among its own tags.
    writeBytes(dir.filePath("tags.tif"), tiffWithGps(Gps::position, false));
    EXPECT_TRUE(hasGpsPosition(QFile::encodeName(dir.filePath("tags.tif"))));
    writeBytes(dir.filePath("damaged.jpg"), "damaged");
    // A file that cannot be read answers false; an exception would fail the test.
    EXPECT_FALSE(hasGpsPosition(QFile::encodeName(dir.filePath("damaged.jpg"))));
    EXPECT_FALSE(hasGpsPosition(QFile::encodeName(dir.filePath("missing.jpg"))));
}

TEST(GpsPosition, ReadFromAnXmpPacket)
{
    // The prefix, the kind of quotes and spaces around the equals sign do not matter, but both
    // values must be filled in. The names inside another property's value do not count.
    const struct {
        QByteArray properties;
        bool gps;
    } cases[] = {
        {R"(exif:GPSLatitude="46,24.6N" exif:GPSLongitude="6,55.3E")", true},
        {R"(e:GPSLatitude = '46,24.6N' e:GPSLongitude='6,55.3E')", true},
        {R"(exif:GPSLatitude="46,24.6N")", false},
        {R"(exif:GPSLatitude="" exif:GPSLongitude="")", false},
        {R"(exif:GPSVersionID="2.2.0.0" exif:GPSLatitudeRef="N")", false},
        {R"(tiff:Make="GPSLatitude GPSLongitude")", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xmpHasGpsPosition(xmpPacket(c.properties)), c.gps) << c.properties.toStdString();
    // The same properties written as elements, with a line break before one value.
    EXPECT_TRUE(xmpHasGpsPosition(
        "<x:xmpmeta><rdf:RDF><rdf:Description><exif:GPSLatitude>46,24.6N</exif:GPSLatitude>\n"
        "<exif:GPSLongitude>\n 6,55.3E</exif:GPSLongitude></rdf:Description></rdf:RDF></x:xmpmeta>"));
    EXPECT_FALSE(xmpHasGpsPosition("<exif:GPSLatitude></exif:GPSLatitude><exif:GPSLongitude/>"));
}

TEST(GpsPosition, ReadFromAHeifPhoto)
{
    QTemporaryDir dir;
    VipsImagePtr picture = solidPicture(64, 64, green);
    attachBlob(picture.get(), VIPS_META_EXIF_NAME, exifWithGps(Gps::position));
    // The tool copies from a file, so the picture with its EXIF goes through a JPEG first.
    savePicture(picture.get(), dir.filePath("gps.jpg"));
    // Encoded by the vips tool, whose HEVC encoder keeps memory a leak checker would report here.
    if (QProcess::execute("vips", {"copy", dir.filePath("gps.jpg"), dir.filePath("gps.heic")}) != 0)
        GTEST_SKIP() << "no vips tool with a HEIF encoder";
    EXPECT_TRUE(hasGpsPosition(QFile::encodeName(dir.filePath("gps.heic"))));
}
