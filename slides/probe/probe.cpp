#include "slides/probe/probe.h"

#include "slides/probe/decoders.h"
#include "text/error.h"

#include <QFile>
#include <QFileInfo>

namespace {

using Decoder = Picture (*)(Bytes);

struct Kind {
    const char* extension;
    Decoder decode;
};

constexpr Kind kinds[] = {
    {"bmp", decodeBmp},  {"xpm", decodeXpm},  {"png", decodePng},   {"pbm", decodePnm},
    {"pgm", decodePnm},  {"ppm", decodePnm},  {"ico", decodeIco},   {"icns", decodeIcns},
    {"cur", decodeCur},  {"jpg", decodeJpeg}, {"jpeg", decodeJpeg}, {"jpe", decodeJpeg},
    {"jfif", decodeJpeg},
};

Decoder decoderFor(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(path).isDir())
        throw Error(QStringLiteral("Unable to open file \"%1\"").arg(path));
    const Decoder decode = decoderFor(path);
    const qint64 size = file.size();
    if (size == 0)
        return {};
    // The file is mapped, not read: the decoders walk it in place, so a
    // large file costs no copy and no allocation of its size.
    const uchar* data = file.map(0, size);
    if (!data)
        throw Error(QStringLiteral("Unable to open file \"%1\"").arg(path));
    return decode(Bytes(data, std::size_t(size)));
}
