#include "photos/gps_position.h"
#include "photos/tiff_gps.h"
#include "tests/photos/photo_fixtures.h"
#include "tests/support/files.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool gpsIn(const QByteArray& tiff)
{
    return tiffHasGpsPosition([&tiff](qint64 offset, qint64 length) {
        return offset < tiff.size() ? tiff.mid(qsizetype(offset), qsizetype(length)) : QByteArray();
    });
}

// The GPS directory's entries end here: IFD0 at 8 with two entries and its
// next-directory link (8 + 2 + 24 + 4), then the GPS count and four entries.
constexpr qsizetype gpsEntriesEnd = 38 + 2 + 4 * 12;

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
    for (qsizetype size = 0; size < gpsEntriesEnd; ++size)
        EXPECT_FALSE(gpsIn(whole.left(size))) << size;
    EXPECT_TRUE(gpsIn(whole.left(gpsEntriesEnd)));

    const auto patched = [&whole](qsizetype at, QByteArray bytes) {
        QByteArray tiff = whole;
        tiff.replace(at, bytes.size(), bytes);
        return tiff;
    };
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
    const struct {
        const char* name;
        VipsImagePtr picture;
        bool gps;
    } pictures[] = {
        {"gps.jpg", withExif(Gps::position), true},
        {"gps.png", withExif(Gps::position), true},
        {"gps.webp", withExif(Gps::position), true},
        {"nofix.jpg", withExif(Gps::directoryOnly), false},
        {"exif.jpg", withExif(Gps::none), false},
        {"plain.jpg", solidPicture(48, 32, green), false},
        {"plain.tif", solidPicture(48, 32, green), false},
    };
    for (const auto& p : pictures) {
        savePicture(p.picture.get(), dir.filePath(p.name));
        EXPECT_EQ(hasGpsPosition(dir.filePath(p.name)), p.gps) << p.name;
    }
    // A TIFF file carries its GPS directory among its own tags.
    writeBytes(dir.filePath("tags.tif"), tiffWithGps(Gps::position, false));
    EXPECT_TRUE(hasGpsPosition(dir.filePath("tags.tif")));
    writeBytes(dir.filePath("damaged.jpg"), "damaged");
    EXPECT_FALSE(hasGpsPosition(dir.filePath("damaged.jpg")));
    EXPECT_FALSE(hasGpsPosition(dir.filePath("missing.jpg")));
}

TEST(GpsPosition, ReadFromAHeifPhoto)
{
    QTemporaryDir dir;
    VipsImagePtr picture = solidPicture(64, 64, green);
    attachBlob(picture.get(), VIPS_META_EXIF_NAME, exifWithGps(Gps::position));
    savePicture(picture.get(), dir.filePath("gps.jpg"));
    // Encoded by the vips tool, whose HEVC encoder keeps memory a leak checker would report here.
    if (QProcess::execute("vips", {"copy", dir.filePath("gps.jpg"), dir.filePath("gps.heic")}) != 0)
        GTEST_SKIP() << "no vips tool with a HEIF encoder";
    EXPECT_TRUE(hasGpsPosition(dir.filePath("gps.heic")));
}
