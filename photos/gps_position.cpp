#include "photos/gps_position.h"

#include "photos/picture_header.h"
#include "photos/tiff_gps.h"
#include "photos/unreadable_photo.h"

#include <QFile>

namespace {

// A TIFF file is its own metadata; libvips does not hand its tags on.
bool tiffFileHasGps(QFile& file)
{
    return tiffHasGpsPosition([&file](qint64 offset, qint64 length) {
        return file.seek(offset) ? file.read(length) : QByteArray();
    });
}

// The EXIF block as libvips found it in the picture: a TIFF structure,
// after the "Exif\0\0" that JPEG files put before it.
bool exifHasGps(VipsImage* header)
{
    const void* data = nullptr;
    size_t size = 0;
    if (vips_image_get_typeof(header, VIPS_META_EXIF_NAME) == 0 ||
        vips_image_get_blob(header, VIPS_META_EXIF_NAME, &data, &size) != 0)
        return false;
    QByteArray exif = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
    if (exif.startsWith(QByteArrayLiteral("Exif\0\0")))
        exif = exif.sliced(6);
    return tiffHasGpsPosition([&exif](qint64 offset, qint64 length) {
        return offset < exif.size() ? exif.mid(qsizetype(offset), qsizetype(length)) : QByteArray();
    });
}

} // namespace

bool hasGpsPosition(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic = file.peek(4);
    if (magic == QByteArrayLiteral("II*\0") || magic == QByteArrayLiteral("MM\0*"))
        return tiffFileHasGps(file);
    try {
        return exifHasGps(openPictureHeader(path).get());
    } catch (const UnreadablePhoto&) {
        return false;
    }
}
