#include "photos/gps_position.h"

#include "photos/file_bytes.h"
#include "photos/picture_header.h"
#include "photos/tiff_gps.h"
#include "photos/unreadable_photo.h"

#include <QRegularExpression>

#include <unistd.h>

namespace {

// A TIFF file is its own metadata; libvips does not hand its tags on.
bool tiffFileHasGps(int fd)
{
    const QByteArray magic = readAt(fd, 0, 4);
    if (magic != QByteArrayLiteral("II*\0") && magic != QByteArrayLiteral("MM\0*"))
        return false;
    return tiffHasGpsPosition([fd](qint64 offset, qint64 length) { return readAt(fd, offset, length); });
}

QByteArray blob(VipsImage* header, const char* name)
{
    const void* data = nullptr;
    size_t size = 0;
    if (vips_image_get_typeof(header, name) == 0 || vips_image_get_blob(header, name, &data, &size) != 0)
        return {};
    return QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
}

// The EXIF block as libvips found it in the picture: a TIFF structure,
// after the "Exif\0\0" that JPEG files put before it.
bool exifHasGps(VipsImage* header)
{
    QByteArray exif = blob(header, VIPS_META_EXIF_NAME);
    if (exif.startsWith(QByteArrayLiteral("Exif\0\0")))
        exif = exif.sliced(6);
    return tiffHasGpsPosition([&exif](qint64 offset, qint64 length) {
        return offset < exif.size() ? exif.mid(qsizetype(offset), qsizetype(length)) : QByteArray();
    });
}

// A property of any prefix, with a value that is not empty: an attribute
// (exif:GPSLatitude="46,12.5N") or an element (<exif:GPSLatitude>46,12.5N<).
bool xmpHasProperty(const QString& xmp, const QString& property)
{
    const QRegularExpression pattern(QStringLiteral(R"((?:[\s"']\w+:%1\s*=\s*(["'])\s*[^"'\s])|(?:<\w+:%1>\s*[^<\s]))")
                                         .arg(property));
    return pattern.match(xmp).hasMatch();
}

} // namespace

bool xmpHasGpsPosition(const QByteArray& xmp)
{
    const QString text = QString::fromUtf8(xmp);
    return xmpHasProperty(text, QStringLiteral("GPSLatitude")) && xmpHasProperty(text, QStringLiteral("GPSLongitude"));
}

bool hasGpsPosition(const QByteArray& path)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    const bool inTiffTags = tiffFileHasGps(fd);
    ::close(fd);
    if (inTiffTags)
        return true;
    try {
        const VipsImagePtr header = openPictureHeader(path);
        return exifHasGps(header.get()) || xmpHasGpsPosition(blob(header.get(), VIPS_META_XMP_NAME));
    } catch (const UnreadablePhoto&) {
        return false;
    }
}
