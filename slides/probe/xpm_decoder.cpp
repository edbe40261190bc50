// X PixMap in its C-source form: "/* XPM */", then an array of strings whose
// first holds "width height ncolors chars_per_pixel", then one string per
// colour ("<chars> c <colour>", "None" for transparent), then one per row.
//
// The values string is read here: it gives the reported size, and the caps
// below are checked against it before anything is allocated. The pixels are
// decoded by Qt's own XPM reader, which knows the X11 colour names; it builds
// the whole picture in memory, which the caps bound.
#include "slides/probe/decoders.h"
#include "slides/probe/preview_reducer.h"
#include "slides/probe/preview_size.h"
#include "slides/probe/size_limits.h"
#include "text/error.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Qt's reader refuses a side above 32767 and more than 15 characters per pixel.
constexpr quint64 maxSide = 32767;
constexpr quint64 maxCharsPerPixel = 15;
// Qt holds the picture at up to 4 bytes a pixel: 64 MB at most.
constexpr quint64 maxPixels = quint64(1) << 24;

Error invalidHeader() { return Error(QStringLiteral("Invalid XPM header")); }
Error invalidData() { return Error(QStringLiteral("Invalid XPM data")); }

struct Values {
    quint64 width = 0, height = 0, colours = 0, charsPerPixel = 0;
};

// The first string after the "/* XPM */" line, as Qt's reader takes it.
Values readValues(Bytes file)
{
    constexpr std::string_view magic = "/* XPM */";
    const char* const begin = reinterpret_cast<const char*>(file.data());
    const char* const end = begin + file.size();
    if (file.size() < magic.size() || std::string_view(begin, magic.size()) != magic)
        throw invalidHeader();
    const char* p = std::find(begin, end, '\n');
    p = std::find(p, end, '"');
    const char* const close = p == end ? end : std::find(p + 1, end, '"');
    if (close == end)
        throw invalidHeader();
    // Four decimal numbers between blanks; a hot spot or "XPMEXT" may follow.
    std::array<quint64, 4> numbers{};
    ++p;
    for (quint64& number : numbers) {
        while (p < close && (*p == ' ' || *p == '\t'))
            ++p;
        if (p == close || *p < '0' || *p > '9')
            throw invalidHeader();
        for (; p < close && *p >= '0' && *p <= '9'; ++p)
            number = std::min<quint64>(number * 10 + quint64(*p - '0'), quint64(1) << 32);
        if (p < close && *p != ' ' && *p != '\t')
            throw invalidHeader();
    }
    const Values values{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (values.colours == 0 || values.charsPerPixel == 0 || values.charsPerPixel > maxCharsPerPixel)
        throw invalidHeader();
    return values;
}

// Feeds the decoded picture row by row, an indexed one through its colour table.
void reduce(const QImage& image, PreviewReducer& reducer)
{
    if (image.format() == QImage::Format_Indexed8) {
        const QList<QRgb> table = image.colorTable();
        std::vector<QRgb> row(std::size_t(image.width()));
        for (int y = 0; y < image.height(); ++y) {
            const uchar* indices = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                row[std::size_t(x)] = indices[x] < table.size() ? table[indices[x]] : 0;
            reducer.addRow(y, row.data());
        }
        return;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        reducer.addRow(y, reinterpret_cast<const QRgb*>(argb.constScanLine(y)));
}

} // namespace

Picture decodeXpm(Bytes file)
{
    const Values values = readValues(file);
    if (values.width > maxSide || values.height > maxSide || values.width * values.height > maxPixels)
        throw pictureTooLarge(values.width, values.height);
    Picture picture{qint32(values.width), qint32(values.height), {}};
    if (values.width == 0 || values.height == 0)
        return picture;
    // Every colour and every pixel takes its characters in the file: a file
    // too short to hold them is cut short, and fails before Qt sizes a
    // picture after its header.
    if ((values.width * values.height + values.colours) * values.charsPerPixel > file.size())
        throw invalidData();

    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "xpm");
    QImage image;
    if (!reader.read(&image) || image.size() != QSize(picture.width, picture.height))
        throw invalidData();
    PreviewReducer reducer(image.size(), previewDrawSize(picture.width, picture.height));
    reduce(image, reducer);
    picture.preview = reducer.finish();
    return picture;
}
