/*
 * Picks a decoder by the extension of a picture's file name and runs it on the opened file. Both
 * probePicture() overloads open the file before they look at its extension, so a failure to open
 * is reported first. A JPEG probed with a reduced size gets its preview later, through
 * previewOf().
 */
#include "slides/probe/probe.h"

#include "slides/probe/area_reducer.h"
#include "slides/probe/decoders.h"
#include "slides/probe/picture_file.h"
#include "slides/probe/preview_size.h"
#include "slides/probe/screen_depth.h"
#include "text/error.h"

#include <QFileInfo>

namespace {

struct Kind {
    const char* extension;
    Decoder decode;
};

Picture decodeIcon(const Input& file) { return decodeIco(file, screenDepth()); }
Picture decodeCursor(const Input& file) { return decodeCur(file, screenDepth()); }

constexpr Kind kinds[] = {
    {"bmp", decodeBmp},  {"xpm", decodeXpm},  {"png", decodePng},    {"pbm", decodePnm},
    {"pgm", decodePnm},  {"ppm", decodePnm},  {"ico", decodeIcon},   {"icns", decodeIcns},
    {"cur", decodeCursor}, {"jpg", decodeJpeg}, {"jpeg", decodeJpeg}, {"jpe", decodeJpeg},
    {"jfif", decodeJpeg},
};

Decoder decoderFor(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Only what follows the last dot counts, in any case: "a.b.PNG" finds "png".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString extension = name.mid(dot + 1);
        for (const Kind& kind : kinds)
            if (extension.compare(QLatin1String(kind.extension), Qt::CaseInsensitive) == 0)
                return kind.decode;
    }
    throw Error(QStringLiteral("Unknown picture extension"));
}

} // namespace

Picture probePicture(const QString& path)
{
    const PictureFile file(path);
    return probeOpenFile(file);
}

Picture probePicture(const QString& path, ReducedSize size)
{
    const PictureFile file(path);
    // An empty JPEG takes the common path too, which returns before any decoder runs.
    if (decoderFor(path) != decodeJpeg || file.size() == 0)
        return probeOpenFile(file);
    return decodeJpegReduced(Input(file), size);
}

QImage previewOf(const Picture& picture)
{
    if (picture.reduced.isNull())
        return picture.preview;
    // Bounded in each dimension, so the reduced picture is never enlarged.
    const QSize size = previewDrawSize(picture.width, picture.height).boundedTo(picture.reduced.size());
    return AreaReducer::reduced(picture.reduced, size);
}

Picture probeOpenFile(const PictureFile& file)
{
    // Looked up before the size test: an empty file with an unknown extension still throws, one
    // with a known extension gives a 0 x 0 picture.
    const Decoder decode = decoderFor(file.path());
    if (file.size() == 0)
        return {};
    return decode(Input(file));
}
