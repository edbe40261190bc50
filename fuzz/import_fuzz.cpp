// Any bytes as a photo file: the import either makes its JPEG (and, for the
// modern presentation, its pair at both sizes) or refuses the photo with a reason, the ZIP's count of GPS positions answers yes or no,
// and neither crashes, hangs or reads out of bounds.
#include "photos/gps_position.h"
#include "photos/import_photo.h"
#include "photos/unreadable_photo.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The import reads photos from files, as libvips sniffs their kind there.
    static const QTemporaryDir dir;
    static const QString path = dir.filePath("photo");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    hasGpsPosition(QFile::encodeName(path));
    try {
        webJpeg(QFile::encodeName(path), importBox(false));
    } catch (const UnreadablePhoto&) {
    }
    try {
        webJpegPair(QFile::encodeName(path), importBox(false), processDecodeBudget(), {});
    } catch (const UnreadablePhoto&) {
    }
    return 0;
}
