#include "slides/probe/dib.h"

#include "slides/probe/byte_reader.h"
#include "slides/probe/preview_reducer.h"
#include "slides/probe/preview_size.h"
#include "slides/probe/size_limits.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace {

// biCompression values.
constexpr quint32 biRgb = 0, biRle8 = 1, biRle4 = 2, biBitfields = 3, biAlphaBitfields = 6;

constexpr quint32 coreHeaderSize = 12, infoHeaderSize = 40, v2HeaderSize = 52, v3HeaderSize = 56;
constexpr quint32 v4HeaderSize = 108, v5HeaderSize = 124;

constexpr QRgb opaqueBlack = 0xff000000;

bool isOneOf(int value, std::initializer_list<int> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The masks of the BITMAPINFOHEADER fields at offset 40 of the later versions,
// or of the DWORDs that follow a 40-byte header.
void readMasks(ByteReader& in, DibHeader& header, bool withAlpha)
{
    for (int i = 0; i < (withAlpha ? 4 : 3); ++i)
        header.masks[std::size_t(i)] = in.u32le();
}

// The entries the data holds of the first `entries`, at most 256.
void readPalette(ByteReader& in, quint64 entries, int entryBytes, DibHeader& header)
{
    header.palette.fill(opaqueBlack);
    unsigned char table[256 * 4];
    const std::size_t wanted = std::size_t(std::min<quint64>(entries, header.palette.size())) * std::size_t(entryBytes);
    const std::size_t count = in.read(table, wanted) / std::size_t(entryBytes);
    const unsigned char* p = table;
    for (std::size_t i = 0; i < count; ++i, p += entryBytes)
        header.palette[i] = qRgb(p[2], p[1], p[0]);
}

// One colour field of a 16- or 32-bit pixel, widened to 8 bits.
class Channel {
public:
    explicit Channel(quint32 mask)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_)
    {
    }

    int value(quint32 pixel, int absent) const
    {
        if (!mask_)
            return absent;
        const quint32 field = (pixel & mask_) >> shift_;
        if (max_ == 255)
            return int(field);
        return int((quint64(field) * 255 + max_ / 2) / max_);
    }

private:
    quint32 mask_;
    int shift_;
    quint32 max_;
};

// Turns the bytes of one stored row into 0xAARRGGBB pixels.
class RowUnpacker {
public:
    explicit RowUnpacker(const DibHeader& header)
        : header_(header), red_(header.masks[0]), green_(header.masks[1]), blue_(header.masks[2]),
          alpha_(header.masks[3])
    {
    }

    // Pixels whose bytes are not all in `bytes` (a row cut short) are left blank.
    void unpack(const unsigned char* row, std::size_t bytes, QRgb* out) const
    {
        const int bits = header_.bitCount;
        const std::size_t width = std::size_t(header_.width);
        const std::size_t count = std::min<std::size_t>(width, bytes * 8 / std::size_t(bits));
        std::fill(out + count, out + width, 0);
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const unsigned indexMask = (1u << bits) - 1;
            for (std::size_t x = 0; x < count; ++x) {
                const std::size_t bit = x * std::size_t(bits);
                const unsigned index = unsigned(row[bit / 8] >> (8 - bits - int(bit % 8))) & indexMask;
                out[x] = header_.palette[index];
            }
            break;
        }
        case 16:
            for (std::size_t x = 0; x < count; ++x)
                out[x] = fromMasks(loadLe16(row + 2 * x));
            break;
        case 24:
            for (std::size_t x = 0; x < count; ++x, row += 3)
                out[x] = qRgb(row[2], row[1], row[0]);
            break;
        case 32:
            for (std::size_t x = 0; x < count; ++x)
                out[x] = fromMasks(loadLe32(row + 4 * x));
            break;
        }
    }

private:
    QRgb fromMasks(quint32 pixel) const
    {
        return qRgba(red_.value(pixel, 0), green_.value(pixel, 0), blue_.value(pixel, 0), alpha_.value(pixel, 255));
    }

    const DibHeader& header_;
    Channel red_, green_, blue_, alpha_;
};

// Stored row r holds picture row r of a top-down bitmap, else row height-1-r.
int pictureRow(const DibHeader& header, qint64 storedRow)
{
    return int(header.topDown ? storedRow : header.height - 1 - storedRow);
}

void decodeRows(const Input& data, quint64 pixels, const DibHeader& header, std::optional<quint64> andMask,
                PreviewReducer& reducer)
{
    const RowUnpacker unpacker(header);
    const std::size_t stride = std::size_t(dibRowBytes(header.width, header.bitCount));
    const std::size_t maskStride = std::size_t(dibRowBytes(header.width, 1));
    std::vector<unsigned char> bytes(stride), maskBytes(andMask ? maskStride : 0);
    std::vector<QRgb> row(std::size_t(header.width));
    ByteReader rows(data, {}, std::min(pixels, data.size()));
    ByteReader masks(data, {}, std::min(andMask.value_or(0), data.size()));
    // Each stored row takes at least 4 bytes, so this walks only the rows in
    // the file, never the height a header claims.
    for (qint64 r = 0; r < header.height; ++r) {
        const std::size_t got = rows.read(bytes.data(), stride);
        if (got == 0)
            break;
        unpacker.unpack(bytes.data(), got, row.data());
        if (andMask) {
            const std::size_t maskGot = masks.read(maskBytes.data(), maskStride);
            for (std::size_t x = 0; x < std::size_t(header.width) && x / 8 < maskGot; ++x)
                if (maskBytes[x / 8] & (0x80 >> (x % 8)))
                    row[x] = 0;
        }
        reducer.addRow(pictureRow(header, r), row.data());
    }
}

// BI_RLE8 and BI_RLE4: runs and literal strings of palette indices, with
// escapes for end of line, end of bitmap and a jump ahead. Pixels jumped
// over or never written stay blank; data running out ends the bitmap.
void decodeRle(const Input& data, quint64 pixels, const DibHeader& header, PreviewReducer& reducer)
{
    if (pixels >= data.size())
        return;
    const bool fourBits = header.compression == DibCompression::rle4;
    ByteReader in(data, {}, pixels);
    const qint64 width = header.width;
    qint64 x = 0, y = 0; // y counts stored rows
    // Pixels past the right edge are dropped: at most `width` per code are
    // fed, so a run costs nothing once it leaves the picture.
    const auto put = [&](qint64 count, auto indexOf) {
        const qint64 fed = std::clamp<qint64>(width - x, 0, count);
        for (qint64 i = 0; i < fed; ++i)
            reducer.addPixel(int(x + i), pictureRow(header, y), header.palette[indexOf(i)]);
        x += count;
    };
    unsigned char pair[2];
    while (y < header.height && in.read(pair, 2) == 2) {
        const int count = pair[0], code = pair[1];
        if (count > 0) {
            put(count, [&](qint64 i) { return fourBits ? (i % 2 ? code & 0x0f : code >> 4) : code; });
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (in.read(pair, 2) < 2)
                break;
            x += pair[0];
            y += pair[1];
        } else {
            // Literal string of `code` pixels, padded to a 16-bit boundary.
            unsigned char string[255];
            const std::size_t bytes = std::size_t(fourBits ? (code + 1) / 2 : code);
            const qint64 available = qint64(in.read(string, bytes));
            const qint64 literal = std::min<qint64>(code, fourBits ? available * 2 : available);
            put(literal, [&](qint64 i) { return fourBits ? (i % 2 ? string[i / 2] & 0x0f : string[i / 2] >> 4) : string[i]; });
            unsigned char pad;
            if (bytes % 2)
                in.read(&pad, 1);
        }
    }
}

} // namespace

DibHeader readDibHeader(const Input& data, quint64 offset, const DibMessages& messages)
{
    ByteReader in(data, messages.invalid, offset);
    const quint32 size = in.u32le();
    DibHeader header;
    quint32 compression = biRgb;
    quint32 colorsUsed = 0;
    int paletteEntryBytes = 4;
    if (size == coreHeaderSize) {
        header.width = in.u16le();
        header.height = in.u16le();
        in.skip(2); // planes
        header.bitCount = in.u16le();
        paletteEntryBytes = 3;
        if (!isOneOf(header.bitCount, {1, 4, 8, 24}))
            throw Error(messages.unsupported);
    } else if (isOneOf(int(size), {infoHeaderSize, v2HeaderSize, v3HeaderSize, v4HeaderSize, v5HeaderSize})) {
        header.width = in.i32le();
        const qint32 height = in.i32le();
        in.skip(2); // planes
        header.bitCount = in.u16le();
        compression = in.u32le();
        in.skip(12); // image size and resolution: the image size is computed, never trusted
        colorsUsed = in.u32le();
        in.skip(4); // important colours
        if (size >= v2HeaderSize)
            readMasks(in, header, size >= v3HeaderSize);
        in.skip(size - std::min<quint32>(size, v3HeaderSize));
        if (header.width < 0 || height == std::numeric_limits<qint32>::min())
            throw Error(messages.invalid);
        header.topDown = height < 0;
        header.height = header.topDown ? -height : height;
    } else {
        throw Error(messages.unsupported);
    }

    switch (compression) {
    case biRgb:
        header.compression = DibCompression::none;
        if (!isOneOf(header.bitCount, {1, 4, 8, 16, 24, 32}))
            throw Error(messages.unsupported);
        if (header.bitCount == 16)
            header.masks = {0x7c00, 0x03e0, 0x001f, 0};
        if (header.bitCount == 32)
            header.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0};
        break;
    case biRle8:
    case biRle4:
        header.compression = compression == biRle8 ? DibCompression::rle8 : DibCompression::rle4;
        if (header.bitCount != (compression == biRle8 ? 8 : 4))
            throw Error(messages.unsupported);
        break;
    case biBitfields:
    case biAlphaBitfields:
        header.compression = DibCompression::bitfields;
        if (!isOneOf(header.bitCount, {16, 32}))
            throw Error(messages.unsupported);
        if (size == infoHeaderSize)
            readMasks(in, header, compression == biAlphaBitfields);
        break;
    default:
        throw Error(messages.unsupported);
    }

    // Indexed pixels always have a colour table, of 2^bits entries unless the
    // header gives fewer; deeper pixels may carry one too, which a packed
    // bitmap's pixels follow.
    const quint64 tableEntries = header.bitCount <= 8 && colorsUsed == 0 ? 1u << header.bitCount : colorsUsed;
    const quint64 tableStart = in.position();
    readPalette(in, header.bitCount <= 8 ? std::min<quint64>(tableEntries, 1u << header.bitCount) : 0,
                paletteEntryBytes, header);
    header.end = tableStart + tableEntries * quint64(paletteEntryBytes);
    return header;
}

std::optional<int> peekDibBitCount(const Input& image)
{
    unsigned char head[16];
    const std::size_t got = image.read(0, head, sizeof head);
    if (got < 4)
        return std::nullopt;
    const quint32 size = loadLe32(head);
    const std::size_t at = size == coreHeaderSize ? 10 : 14;
    if (size < coreHeaderSize || got < at + 2)
        return std::nullopt;
    return loadLe16(head + at);
}

quint64 dibRowBytes(qint32 width, int bitCount)
{
    return (quint64(width) * quint64(bitCount) + 31) / 32 * 4;
}

Picture decodeDibPicture(const Input& data, quint64 pixels, const DibHeader& header, std::optional<quint64> andMask)
{
    if (header.width > maxDecodedWidth)
        throw pictureTooLarge(quint64(header.width), quint64(header.height));
    Picture picture{header.width, header.height, {}, {}};
    PreviewReducer reducer({header.width, header.height}, previewDrawSize(header.width, header.height));
    if (header.width > 0 && header.height > 0) {
        if (header.compression == DibCompression::rle8 || header.compression == DibCompression::rle4)
            decodeRle(data, pixels, header, reducer);
        else
            decodeRows(data, pixels, header, andMask, reducer);
    }
    picture.preview = reducer.finish();
    return picture;
}
