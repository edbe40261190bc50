// Icon (.ico) and cursor (.cur) files: an ICONDIR (reserved 0, type 1 for
// icons and 2 for cursors, entry count), then 16-byte directory entries, each
// pointing at an image stored as a PNG or as a packed device-independent
// bitmap whose height counts its colour rows and its 1-bit AND mask.
#include "slides/probe/byte_reader.h"
#include "slides/probe/decoders.h"
#include "slides/probe/dib.h"
#include "slides/probe/png_peek.h"

#include <algorithm>
#include <tuple>

namespace {

// The size the probe looks for, for icons and cursors alike: the standard
// icon and cursor size where the system gives none.
constexpr int standardSide = 32;

struct IconKind {
    QString invalidHeader;
    DibMessages image;
};

struct Entry {
    int width = 0;
    int height = 0;
    int depth = 0;
    Input image; // the part of the file the entry points at, cut at the file's end
};

// The depth the image declares itself: in a cursor's directory the planes and
// bit count fields hold the hot spot, and icon writers often leave them 0.
int depthOf(const Input& image)
{
    if (const auto png = peekPngHeader(image))
        return png->bitsPerPixel;
    return peekDibBitCount(image).value_or(0);
}

// Closest to standardSide x standardSide: smallest width difference, then
// height difference, then difference to the screen's depth; the first entry
// wins a tie.
auto distance(const Entry& entry, int screenDepth)
{
    return std::make_tuple(std::abs(entry.width - standardSide), std::abs(entry.height - standardSide),
                           std::abs(entry.depth - screenDepth));
}

Picture decodeImage(const Entry& entry, const IconKind& kind)
{
    if (entry.image.empty())
        throw Error(kind.image.invalid);
    // A PNG image's size is its own header's: the directory's bytes cannot say more than 255.
    if (hasPngSignature(entry.image))
        return decodePng(entry.image);
    // A bitmap's size is its own header's too, whatever the directory says:
    // its header is what lays out the rows.
    DibHeader header = readDibHeader(entry.image, 0, kind.image);
    if (header.compression != DibCompression::none && header.compression != DibCompression::bitfields)
        throw Error(kind.image.unsupported);
    header.height /= 2;
    const quint64 maskStart = header.end + quint64(header.height) * dibRowBytes(header.width, header.bitCount);
    // 32-bit images carry their own alpha in the byte a BMP leaves unused;
    // lower depths take their transparency from the AND mask.
    if (header.bitCount == 32) {
        if (header.compression == DibCompression::none)
            header.masks[3] = 0xff000000;
        return decodeDibPicture(entry.image, header.end, header);
    }
    return decodeDibPicture(entry.image, header.end, header, maskStart);
}

// The type field only says how to read each entry's planes and bit count
// fields, which the choice does not use, so an icon named .cur or a cursor
// named .ico decodes the same: it is not refused over its label. The
// directory is read entry by entry, only the closest one kept.
Picture decodeIconFile(const Input& file, const IconKind& kind, int screenDepth)
{
    ByteReader in(file, kind.invalidHeader);
    const quint16 reserved = in.u16le(), type = in.u16le(), count = in.u16le();
    if (reserved != 0 || (type != 1 && type != 2))
        in.fail();
    if (count == 0)
        return {};
    Entry chosen{0, 0, 0, file};
    for (int i = 0; i < count; ++i) {
        Entry entry{0, 0, 0, file};
        // A width or height byte of 0 stands for 256.
        entry.width = in.u8();
        entry.height = in.u8();
        entry.width = entry.width ? entry.width : 256;
        entry.height = entry.height ? entry.height : 256;
        in.skip(6); // colour count, reserved, planes or hot spot x, bit count or hot spot y
        const quint32 size = in.u32le();
        entry.image = file.part(in.u32le(), size);
        entry.depth = depthOf(entry.image);
        if (i == 0 || distance(entry, screenDepth) < distance(chosen, screenDepth))
            chosen = entry;
    }
    return decodeImage(chosen, kind);
}

} // namespace

Picture decodeIco(const Input& file, int screenDepth)
{
    static const IconKind icon{QStringLiteral("Invalid icon header"),
                               {QStringLiteral("Invalid icon image"), QStringLiteral("Unsupported icon image")}};
    return decodeIconFile(file, icon, screenDepth);
}

Picture decodeCur(const Input& file, int screenDepth)
{
    static const IconKind cursor{QStringLiteral("Invalid cursor header"),
                                 {QStringLiteral("Invalid cursor image"), QStringLiteral("Unsupported cursor image")}};
    return decodeIconFile(file, cursor, screenDepth);
}
