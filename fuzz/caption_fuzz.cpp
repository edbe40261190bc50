// Any bytes as a photo file, and as the text file beside one: the caption
// read from them is empty or a caption (no boilerplate, no blank around it,
// no longer than allowed), and reading never crashes, hangs or reads out of
// bounds, whatever Exiv2 makes of the bytes.
#include "photos/photo_caption.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void write(const QString& path, const std::uint8_t* data, std::size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
}

void check(const QString& caption)
{
    if (caption.isEmpty())
        return;
    if (caption.size() > maxCaptionLength || isBoilerplateCaption(caption) || caption.front().isSpace() ||
        caption.back().isSpace() || caption.contains(QLatin1Char('\r')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir dir;
    // No extension: no text file is looked for beside it, the metadata is read.
    static const QString photo = dir.filePath("photo");
    static const QString captioned = dir.filePath("captioned.jpg");
    static const QString sidecar = dir.filePath("captioned.txt");
    write(photo, data, size);
    check(photoCaption(QFile::encodeName(photo)));
    write(captioned, data, size);
    write(sidecar, data, size);
    check(photoCaption(QFile::encodeName(captioned)));
    return 0;
}
