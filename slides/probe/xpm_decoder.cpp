// X PixMap in its C-source form: "/* XPM */", then an array of strings whose
// first holds "width height ncolors chars_per_pixel", then one string per
// colour ("<chars> c <colour>", "None" for transparent), then one per row.
//
// The values string is read here: it gives the reported size, and the caps
// below are checked against it before anything is allocated. The pixels are
// decoded by Qt's own XPM reader, which knows the X11 colour names. It
// builds the whole picture in memory, a table of the colours and the string
// it is reading, which the caps bound: 64 MB of pixels, about 64 MB of
// colour table, and one string of at most a row's characters and 4 KiB.
#include "slides/probe/byte_reader.h"
#include "slides/probe/decoders.h"
#include "slides/probe/preview_reducer.h"
#include "slides/probe/preview_size.h"
#include "slides/probe/size_limits.h"
#include "text/error.h"

#include <QIODevice>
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
// Qt keeps an entry of about 64 bytes for each colour of a picture of more than 256.
constexpr quint64 maxColours = quint64(1) << 20;
// Beyond the characters of a row, what a colour's string may hold: its
// keys ("c", "m", "s", "g4", "g") and their colour names.
constexpr quint64 maxSpecBytes = 4096;

Error invalidHeader() { return Error(QStringLiteral("Invalid XPM header")); }
Error invalidData() { return Error(QStringLiteral("Invalid XPM data")); }

struct Values {
    quint64 width = 0, height = 0, colours = 0, charsPerPixel = 0;
};

// The first string after the "/* XPM */" line, as Qt's reader takes it.
Values readValues(const Input& file)
{
    constexpr std::string_view magic = "/* XPM */";
    ByteReader in(file);
    char start[magic.size()];
    if (in.read(reinterpret_cast<unsigned char*>(start), magic.size()) < magic.size()
        || std::string_view(start, magic.size()) != magic)
        throw invalidHeader();
    const auto skipPast = [&](char c) {
        for (auto byte = in.peek(); byte; byte = in.peek()) {
            in.next();
            if (*byte == c)
                return true;
        }
        return false;
    };
    if (!skipPast('\n') || !skipPast('"'))
        throw invalidHeader();
    // Four decimal numbers between blanks; a hot spot or "XPMEXT" may follow
    // before the closing quote.
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    std::array<quint64, 4> numbers{};
    for (quint64& number : numbers) {
        while (in.peek() && blank(*in.peek()))
            in.next();
        if (!in.peek() || !digit(*in.peek()))
            throw invalidHeader();
        for (; in.peek() && digit(*in.peek()); in.next())
            number = std::min<quint64>(number * 10 + quint64(*in.peek() - '0'), quint64(1) << 32);
        if (in.peek() && !blank(*in.peek()) && *in.peek() != '"')
            throw invalidHeader();
    }
    if (!skipPast('"'))
        throw invalidHeader();
    const Values values{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (values.colours == 0 || values.charsPerPixel == 0 || values.charsPerPixel > maxCharsPerPixel)
        throw invalidHeader();
    return values;
}

// The file as Qt's reader reads it: in order, and ending early at a string
// longer than any the picture needs, since the reader holds the string it
// is in. Strings are what lies between a quote and the next, just as the
// reader finds them, comments or not.
class XpmDevice final : public QIODevice {
public:
    XpmDevice(const Input& file, quint64 maxString) : in_(file), maxString_(maxString) { open(ReadOnly); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        auto* out = reinterpret_cast<unsigned char*>(data);
        const std::size_t got = ended_ ? 0 : in_.read(out, std::size_t(maxSize));
        for (std::size_t i = 0; i < got; ++i) {
            if (out[i] == '"') {
                inString_ = !inString_;
                stringBytes_ = 0;
            } else if (inString_ && ++stringBytes_ > maxString_) {
                ended_ = true;
                return qint64(i);
            }
        }
        return qint64(got);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ByteReader in_;
    quint64 maxString_;
    bool inString_ = false;
    quint64 stringBytes_ = 0;
    bool ended_ = false;
};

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

Picture decodeXpm(const Input& file)
{
    const Values values = readValues(file);
    if (values.width > maxSide || values.height > maxSide || values.width * values.height > maxPixels
        || values.colours > maxColours)
        throw pictureTooLarge(values.width, values.height);
    Picture picture{qint32(values.width), qint32(values.height), {}, {}};
    if (values.width == 0 || values.height == 0)
        return picture;
    // Every colour and every pixel takes its characters in the file: a file
    // too short to hold them is cut short, and fails before Qt sizes a
    // picture after its header.
    if ((values.width * values.height + values.colours) * values.charsPerPixel > file.size())
        throw invalidData();

    XpmDevice device(file, values.width * values.charsPerPixel + maxSpecBytes);
    QImageReader reader(&device, "xpm");
    QImage image;
    if (!reader.read(&image) || image.size() != QSize(picture.width, picture.height))
        throw invalidData();
    PreviewReducer reducer(image.size(), previewDrawSize(picture.width, picture.height));
    reduce(image, reducer);
    picture.preview = reducer.finish();
    return picture;
}
