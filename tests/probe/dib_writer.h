#pragma once

// Writes device-independent bitmaps the way Microsoft defines them, for the
// BMP and icon tests: every header version, depth and compression the probe
// reads, with the layout spelled out so that a case can name it.
#include "tests/probe/byte_builder.h"

#include <QImage>

#include <algorithm>
#include <vector>

inline constexpr quint32 biRgb = 0, biRle8 = 1, biRle4 = 2, biBitfields = 3, biAlphaBitfields = 6;

struct DibLayout {
    quint32 headerSize;
    int bitCount;
    quint32 compression = biRgb;
    bool topDown = false;
};

// 32-bit masks in an order no default has, so that only reading them decodes.
inline constexpr quint32 redMask = 0x0000ff00, greenMask = 0x00ff0000, blueMask = 0xff000000, alphaMask = 0x000000ff;

inline bool hasAlphaMask(const DibLayout& layout)
{
    return layout.bitCount == 32 &&
           (layout.compression == biAlphaBitfields || (layout.compression == biBitfields && layout.headerSize >= 56));
}

// An icon's image: the height field counts the AND mask's rows too, a
// 32-bit image keeps its alpha in the fourth byte, a lower depth gets an AND
// mask with a 1 for each fully transparent pixel.
inline constexpr bool iconImage = true;

namespace dib_writer_detail {

inline quint32 packed(const DibLayout& layout, QRgb pixel, bool icon)
{
    if (layout.bitCount == 16 && layout.compression == biRgb) // 5-5-5
        return quint32(qRed(pixel) >> 3 << 10 | qGreen(pixel) >> 3 << 5 | qBlue(pixel) >> 3);
    if (layout.bitCount == 16) // 5-6-5 from the masks written
        return quint32(qRed(pixel) >> 3 << 11 | qGreen(pixel) >> 2 << 5 | qBlue(pixel) >> 3);
    if (layout.compression == biRgb)
        return icon ? pixel : pixel & 0x00ffffff;
    return quint32(qRed(pixel)) << 8 | quint32(qGreen(pixel)) << 16 | quint32(qBlue(pixel)) << 24 |
           (hasAlphaMask(layout) ? quint32(qAlpha(pixel)) : 0);
}

// Runs of equal indices, each row closed by an end of line, the bitmap by an end of bitmap.
inline QByteArray rleRows(const std::vector<std::vector<int>>& rows, bool fourBits)
{
    ByteBuilder out;
    for (const std::vector<int>& row : rows) {
        for (std::size_t x = 0; x < row.size();) {
            std::size_t run = 1;
            while (x + run < row.size() && row[x + run] == row[x] && run < 255)
                ++run;
            out.u8(unsigned(run)).u8(unsigned(fourBits ? row[x] << 4 | row[x] : row[x]));
            x += run;
        }
        out.u8(0).u8(0);
    }
    return out.u8(0).u8(1);
}

// Packs values of `bits` bits into rows padded to 4 bytes.
class RowPacker {
public:
    explicit RowPacker(int bits) : bits_(bits) {}
    void add(unsigned value)
    {
        pending_ = pending_ << bits_ | value;
        filled_ += bits_;
        if (filled_ == 8) {
            row_.u8(pending_);
            pending_ = 0;
            filled_ = 0;
        }
    }
    ByteBuilder& row() { return row_; }
    QByteArray finish()
    {
        if (filled_)
            row_.u8(pending_ << (8 - filled_));
        row_.fill((4 - row_.size() % 4) % 4);
        return row_;
    }

private:
    int bits_;
    unsigned pending_ = 0;
    int filled_ = 0;
    ByteBuilder row_;
};

} // namespace dib_writer_detail

// The bitmap header, its masks and colour table, then the pixels.
struct Dib {
    QByteArray header;
    QByteArray pixels;
};

inline Dib writeDib(const QImage& picture, const DibLayout& layout, bool icon = false)
{
    using namespace dib_writer_detail;
    const int width = picture.width(), height = picture.height();
    std::vector<QRgb> palette;
    const auto indexOf = [&](QRgb pixel) {
        const auto found = std::find(palette.begin(), palette.end(), pixel);
        if (found != palette.end())
            return int(found - palette.begin());
        palette.push_back(pixel);
        return int(palette.size() - 1);
    };
    std::vector<int> storedY; // picture row of each stored row
    for (int r = 0; r < height; ++r)
        storedY.push_back(layout.topDown ? r : height - 1 - r);
    std::vector<std::vector<int>> indexRows;
    if (layout.bitCount <= 8)
        for (int y : storedY) {
            std::vector<int> row;
            for (int x = 0; x < width; ++x)
                row.push_back(indexOf(icon ? picture.pixel(x, y) | 0xff000000 : picture.pixel(x, y)));
            indexRows.push_back(row);
        }

    ByteBuilder pixels;
    if (layout.compression == biRle8 || layout.compression == biRle4) {
        pixels.bytes(rleRows(indexRows, layout.compression == biRle4));
    } else {
        for (std::size_t r = 0; r < storedY.size(); ++r) {
            RowPacker row(layout.bitCount);
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = picture.pixel(x, storedY[r]);
                if (layout.bitCount <= 8)
                    row.add(unsigned(indexRows[r][std::size_t(x)]));
                else if (layout.bitCount == 16)
                    row.row().u16le(packed(layout, pixel, icon));
                else if (layout.bitCount == 24)
                    row.row().u8(qBlue(pixel)).u8(qGreen(pixel)).u8(qRed(pixel));
                else
                    row.row().u32le(packed(layout, pixel, icon));
            }
            pixels.bytes(row.finish());
        }
        if (icon)
            for (int y : storedY) {
                RowPacker mask(1);
                for (int x = 0; x < width; ++x)
                    mask.add(qAlpha(picture.pixel(x, y)) == 0 ? 1 : 0);
                pixels.bytes(mask.finish());
            }
    }

    const bool core = layout.headerSize == 12;
    const int heightField = icon ? 2 * height : height;
    ByteBuilder header;
    header.u32le(layout.headerSize);
    if (core) {
        header.u16le(unsigned(width)).u16le(unsigned(heightField)).u16le(1).u16le(unsigned(layout.bitCount));
    } else {
        header.i32le(width).i32le(layout.topDown ? -heightField : heightField).u16le(1).u16le(unsigned(layout.bitCount));
        header.u32le(layout.compression).u32le(quint32(pixels.size())).i32le(2835).i32le(2835);
        header.u32le(layout.bitCount <= 8 ? quint32(palette.size()) : 0).u32le(0);
    }
    const bool sixteen = layout.bitCount == 16;
    const quint32 masks[] = {sixteen ? 0xf800u : redMask, sixteen ? 0x07e0u : greenMask, sixteen ? 0x001fu : blueMask,
                             hasAlphaMask(layout) ? alphaMask : 0};
    const bool bitfields = layout.compression == biBitfields || layout.compression == biAlphaBitfields;
    if (layout.headerSize > 40) {
        for (int i = 0; i < (layout.headerSize >= 56 ? 4 : 3); ++i)
            header.u32le(bitfields ? masks[i] : 0);
        header.fill(qsizetype(layout.headerSize) - header.size());
    } else if (bitfields) {
        for (int i = 0; i < (layout.compression == biAlphaBitfields ? 4 : 3); ++i)
            header.u32le(masks[i]);
    }
    for (QRgb colour : palette) {
        header.u8(qBlue(colour)).u8(qGreen(colour)).u8(qRed(colour));
        if (!core)
            header.u8(0);
    }
    // A core header's colour table has all 2^bits entries.
    if (core && layout.bitCount <= 8)
        header.fill(3 * ((1 << layout.bitCount) - qsizetype(palette.size())));
    return {header, pixels};
}

// A whole BMP file: the 14-byte file header, then the bitmap.
inline QByteArray writeBmp(const QImage& picture, const DibLayout& layout)
{
    const Dib dib = writeDib(picture, layout);
    const quint32 offset = 14 + quint32(dib.header.size());
    ByteBuilder file;
    file.text("BM").u32le(offset + quint32(dib.pixels.size())).u16le(0).u16le(0).u32le(offset);
    return file.bytes(dib.header).bytes(dib.pixels);
}
