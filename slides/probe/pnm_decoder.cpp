// Netpbm's portable bitmap, greymap and pixmap: "P1" to "P6", then width,
// height and (except for bitmaps) the largest sample value, as decimal
// numbers between whitespace and "#" comments. P1 to P3 write the raster as
// decimal text; P4 to P6 as bytes after one whitespace character: bitmaps 8
// pixels a byte, samples in one byte, or two big-endian bytes when the
// largest value is above 255.
#include "slides/probe/byte_reader.h"
#include "slides/probe/decoders.h"
#include "slides/probe/preview_reducer.h"
#include "slides/probe/preview_size.h"
#include "slides/probe/size_limits.h"

#include <limits>
#include <vector>

namespace {

Error invalidHeader() { return Error(QStringLiteral("Invalid PNM header")); }
QString invalidPixelsText() { return QStringLiteral("Invalid PNM pixel data"); }
Error invalidPixels() { return Error(invalidPixelsText()); }

constexpr quint32 maxSampleValue = 65535;
constexpr QRgb black = 0xff000000, white = 0xffffffff;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Walks the text parts of the file: header fields and plain rasters.
class Scanner {
public:
    explicit Scanner(ByteReader& in) : in_(in) {}

    // The next unsigned decimal number, saturated just above the 32-bit range.
    std::optional<quint64> number()
    {
        skipBlanks();
        if (atEnd() || !isDigit(peek()))
            return std::nullopt;
        quint64 value = 0;
        for (; !atEnd() && isDigit(peek()); in_.next())
            value = std::min<quint64>(value * 10 + (peek() - '0'), quint64(1) << 32);
        return value;
    }

    // One pixel of a plain bitmap: a "0" or "1", separated from the next or not.
    std::optional<bool> bit()
    {
        skipBlanks();
        if (atEnd() || (peek() != '0' && peek() != '1'))
            return std::nullopt;
        const bool one = peek() == '1';
        in_.next();
        return one;
    }

    // The single whitespace character that ends a raw format's header; a
    // comment before it ends at the line break that serves as that character.
    bool rasterDelimiter()
    {
        if (!atEnd() && peek() == '#')
            skipComment();
        if (atEnd() || !isSpace(peek()))
            return false;
        in_.next();
        return true;
    }

private:
    bool atEnd() { return !in_.peek(); }
    unsigned char peek() { return *in_.peek(); }

    void skipComment()
    {
        while (!atEnd() && peek() != '\n' && peek() != '\r')
            in_.next();
    }

    void skipBlanks()
    {
        while (!atEnd() && (isSpace(peek()) || peek() == '#')) {
            if (peek() == '#')
                skipComment();
            else
                in_.next();
        }
    }

    ByteReader& in_;
};

struct Header {
    int format = 0; // the digit after "P"
    qint32 width = 0;
    qint32 height = 0;
    quint32 maxValue = 1;
    bool plain() const { return format <= 3; }
    bool bitmap() const { return format == 1 || format == 4; }
    int samples() const { return format == 3 || format == 6 ? 3 : 1; }
};

// Reads the header from `in`, leaving it at the raster's first byte.
Header readHeader(ByteReader& in)
{
    Header header;
    unsigned char magic[2];
    if (in.read(magic, 2) < 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        throw invalidHeader();
    header.format = magic[1] - '0';
    Scanner fields(in);
    const auto width = fields.number(), height = fields.number();
    constexpr quint64 maxSide = std::numeric_limits<qint32>::max();
    if (!width || !height || *width > maxSide || *height > maxSide)
        throw invalidHeader();
    if (!header.bitmap()) {
        const auto maxValue = fields.number();
        if (!maxValue || *maxValue == 0 || *maxValue > maxSampleValue)
            throw invalidHeader();
        header.maxValue = quint32(*maxValue);
    }
    if (!header.plain() && !fields.rasterDelimiter())
        throw invalidHeader();
    header.width = qint32(*width);
    header.height = qint32(*height);
    if (header.width > maxDecodedWidth)
        throw pictureTooLarge(quint64(header.width), quint64(header.height));
    return header;
}

// A sample widened to 8 bits; a value above the header's largest one is damage.
int scaled(quint64 value, quint32 maxValue)
{
    if (value > maxValue)
        throw invalidPixels();
    return maxValue == 255 ? int(value) : int((value * 255 + maxValue / 2) / maxValue);
}

QRgb pixelOf(const Header& header, const quint64* samples)
{
    if (header.samples() == 1) {
        const int grey = scaled(samples[0], header.maxValue);
        return qRgb(grey, grey, grey);
    }
    return qRgb(scaled(samples[0], header.maxValue), scaled(samples[1], header.maxValue),
                scaled(samples[2], header.maxValue));
}

void decodePlainRow(const Header& header, Scanner& scanner, QRgb* row)
{
    for (qint32 x = 0; x < header.width; ++x) {
        if (header.bitmap()) {
            const auto bit = scanner.bit();
            if (!bit)
                throw invalidPixels();
            row[x] = *bit ? black : white;
            continue;
        }
        quint64 samples[3];
        for (int s = 0; s < header.samples(); ++s) {
            const auto sample = scanner.number();
            if (!sample)
                throw invalidPixels();
            samples[s] = *sample;
        }
        row[x] = pixelOf(header, samples);
    }
}

void decodeRawRow(const Header& header, const unsigned char* bytes, QRgb* row)
{
    if (header.bitmap()) {
        for (qint32 x = 0; x < header.width; ++x)
            row[x] = bytes[x / 8] & (0x80 >> (x % 8)) ? black : white;
        return;
    }
    const bool wide = header.maxValue > 255;
    for (qint32 x = 0; x < header.width; ++x) {
        quint64 samples[3];
        for (int s = 0; s < header.samples(); ++s, bytes += wide ? 2 : 1)
            samples[s] = wide ? loadBe16(bytes) : *bytes;
        row[x] = pixelOf(header, samples);
    }
}

} // namespace

// Besides the preview, one row of pixels and, for a raw raster, one row of
// its bytes: at most 4 MiB and 6 MiB at the widest.
Picture decodePnm(const Input& file)
{
    ByteReader in(file, invalidPixelsText());
    const Header header = readHeader(in);
    Picture picture{header.width, header.height, {}, {}};
    PreviewReducer reducer({header.width, header.height}, previewDrawSize(header.width, header.height));
    if (header.width > 0 && header.height > 0) {
        std::vector<QRgb> row(std::size_t(header.width));
        if (header.plain()) {
            Scanner scanner(in);
            for (qint32 y = 0; y < header.height; ++y) {
                decodePlainRow(header, scanner, row.data());
                reducer.addRow(y, row.data());
            }
        } else {
            const quint64 rowBytes = header.bitmap() ? (quint64(header.width) + 7) / 8
                                                     : quint64(header.width) * quint64(header.samples()) *
                                                           (header.maxValue > 255 ? 2 : 1);
            // Known before any row is walked: a raster the file cannot hold fails at once.
            if (rowBytes * quint64(header.height) > in.remaining())
                throw invalidPixels();
            std::vector<unsigned char> bytes(rowBytes);
            for (qint32 y = 0; y < header.height; ++y) {
                in.take(bytes.data(), bytes.size());
                decodeRawRow(header, bytes.data(), row.data());
                reducer.addRow(y, row.data());
            }
        }
    }
    picture.preview = reducer.finish();
    return picture;
}
