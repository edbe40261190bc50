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

void readPalette(Bytes data, std::size_t position, quint64 entries, int entryBytes, DibHeader& header)
{
    header.palette.fill(opaqueBlack);
    const std::size_t available = (data.size() - position) / std::size_t(entryBytes);
    const std::size_t count = std::min<quint64>({entries, available, header.palette.size()});
    const unsigned char* p = data.data() + position;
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

void decodeRows(Bytes data, quint64 pixels, const DibHeader& header, std::optional<quint64> andMask,
                PreviewReducer& reducer)
{
    const RowUnpacker unpacker(header);
    const quint64 stride = dibRowBytes(header.width, header.bitCount);
    const quint64 maskStride = dibRowBytes(header.width, 1);
    std::vector<QRgb> row(std::size_t(header.width));
    // Each stored row takes at least 4 bytes, so this walks only the rows in
    // the file, never the height a header claims.
    for (qint64 r = 0; r < header.height; ++r) {
        const quint64 start = pixels + quint64(r) * stride;
        if (start >= data.size())
            break;
        unpacker.unpack(data.data() + start, std::min<quint64>(stride, data.size() - start), row.data());
        if (andMask) {
            const quint64 maskStart = *andMask + quint64(r) * maskStride;
            const quint64 maskBytes = maskStart < data.size() ? std::min<quint64>(maskStride, data.size() - maskStart) : 0;
            for (quint64 x = 0; x < quint64(header.width) && x / 8 < maskBytes; ++x)
                if (data[maskStart + x / 8] & (0x80 >> (x % 8)))
                    row[x] = 0;
        }
        reducer.addRow(pictureRow(header, r), row.data());
    }
}

// BI_RLE8 and BI_RLE4: runs and literal strings of palette indices, with
// escapes for end of line, end of bitmap and a jump ahead. Pixels jumped
// over or never written stay blank; data running out ends the bitmap.
void decodeRle(Bytes data, quint64 pixels, const DibHeader& header, PreviewReducer& reducer)
{
    if (pixels >= data.size())
        return;
    const bool fourBits = header.compression == DibCompression::rle4;
    const unsigned char* p = data.data() + pixels;
    const unsigned char* const end = data.data() + data.size();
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
    while (end - p >= 2 && y < header.height) {
        const int count = p[0], code = p[1];
        p += 2;
        if (count > 0) {
            put(count, [&](qint64 i) { return fourBits ? (i % 2 ? code & 0x0f : code >> 4) : code; });
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (end - p < 2)
                break;
            x += p[0];
            y += p[1];
            p += 2;
        } else {
            // Literal string of `code` pixels, padded to a 16-bit boundary.
            const qint64 bytes = fourBits ? (code + 1) / 2 : code;
            const qint64 available = std::min<qint64>(bytes, end - p);
            const qint64 literal = std::min<qint64>(code, fourBits ? available * 2 : available);
            const unsigned char* string = p;
            put(literal, [&](qint64 i) { return fourBits ? (i % 2 ? string[i / 2] & 0x0f : string[i / 2] >> 4) : string[i]; });
            p += std::min<qint64>(bytes + bytes % 2, end - p);
        }
    }
}

} // namespace

DibHeader readDibHeader(Bytes data, std::size_t offset, const DibMessages& messages)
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
    readPalette(data, in.position(), header.bitCount <= 8 ? std::min<quint64>(tableEntries, 1u << header.bitCount) : 0,
                paletteEntryBytes, header);
    header.end = in.position() + tableEntries * quint64(paletteEntryBytes);
    return header;
}

std::optional<int> peekDibBitCount(Bytes image)
{
    if (image.size() < 4)
        return std::nullopt;
    const quint32 size = loadLe32(image.data());
    const std::size_t at = size == coreHeaderSize ? 10 : 14;
    if (size < coreHeaderSize || image.size() < at + 2)
        return std::nullopt;
    return loadLe16(image.data() + at);
}

quint64 dibRowBytes(qint32 width, int bitCount)
{
    return (quint64(width) * quint64(bitCount) + 31) / 32 * 4;
}

Picture decodeDibPicture(Bytes data, quint64 pixels, const DibHeader& header, std::optional<quint64> andMask)
{
    if (header.width > maxDecodedWidth)
        throw pictureTooLarge(quint64(header.width), quint64(header.height));
    Picture picture{header.width, header.height, {}};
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
